#pragma once

// A side file beside duvavud.dat read as the state file is: never through a
// link, nothing but a plain file of its own, what was read judged by its own
// format.

#include <cstddef>

#include "platform/files.h"

namespace tickwise {

// Load has `status` (an enum with Missing and Refused), `error`; judge(size)
// gives the Load of the `size` bytes read into `bytes`.
template <class Load, class Judge>
Load load_side_file(int dir_fd, const char* name, unsigned char* bytes, std::size_t size, Judge judge) {
    FileStart found;
    Load load;
    if (const int error = read_file_start(dir_fd, name, bytes, size, found); error != 0) {
        load.error = error;
        return load;
    }
    switch (found.kind) {
    case FileStart::Missing: load.status = decltype(load.status)::Missing; return load;
    case FileStart::Read: return judge(found.size);
    case FileStart::SymbolicLink:
    case FileStart::NotRegular:
    case FileStart::HardLinks: break;
    }
    load.status = decltype(load.status)::Refused;
    return load;
}

}  // namespace tickwise
