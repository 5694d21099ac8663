#pragma once

// The kept files in a real directory, through the system's side of the seam:
// read and judged, or replaced whole, as a run does.

#include "core/effects.h"

namespace tickwise::testing {

inline constexpr const char* STATE_FILE = file_row(FileId::State).name;
inline constexpr const char* NEW_STATE_FILE = file_row(FileId::State).new_name;
inline constexpr const char* CLOCKS_FILE = file_row(FileId::Clocks).name;
inline constexpr const char* READINGS_FILE = file_row(FileId::Readings).name;
inline constexpr const char* NEW_READINGS_FILE = file_row(FileId::Readings).new_name;

template <class Codec>
typename Codec::Load load_in(int dir_fd) {
    SystemEffects system(dir_fd);
    FileContent found;
    system.read_file(Codec::ID, found);
    return judge_file<Codec>(found);
}

template <class Codec>
SaveResult save_in(int dir_fd, const typename Codec::Record& record) {
    SystemEffects system(dir_fd);
    FileChange change;
    replacing<Codec>(change, record);
    return system.replace_file(Codec::ID, change.bytes.data(), change.size);
}

}  // namespace tickwise::testing
