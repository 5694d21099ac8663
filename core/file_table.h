#pragma once

// The files a run keeps in its directory, one row each: names, how much of
// each is read, the lines its failures get; what a read of one found, and
// the change a plan makes to one. A new file is a codec and a row here.

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/clocks_file.h"
#include "core/kept_file.h"
#include "core/readings_file.h"
#include "core/state_file.h"
#include "report/catalog.h"

namespace tickwise {

struct FileRow {
    FileId id;
    const char* name;
    // A save writes the new file under this name, then renames it over `name`.
    const char* new_name;
    std::size_t read_size;     // bytes read from its start
    DiagnosticKey cannot_read;  // followed by the errno's text
    DiagnosticKey cannot_save;  // its one value the file's full path, followed by the errno's text
};

// In the order a run saves them: the state file first, so that a run that
// dies mid-save loses a correction, never repeats one.
inline constexpr std::array<FileRow, FILE_COUNT> FILES = {{
    {FileId::State, "duvavud.dat", "duvavud.dat.new", StateCodec::READ_SIZE, DIAG_CANNOT_READ_STATE,
     DIAG_CANNOT_SAVE_STATE},
    {FileId::Clocks, "duvavud.clocks", "duvavud.clocks.new", ClocksCodec::READ_SIZE, DIAG_CANNOT_READ_CLOCKS,
     DIAG_CANNOT_SAVE_CLOCKS},
    {FileId::Readings, "duvavud.readings", "duvavud.readings.new", ReadingsCodec::READ_SIZE,
     DIAG_CANNOT_READ_READINGS, DIAG_CANNOT_SAVE_READINGS},
}};

constexpr const FileRow& file_row(FileId id) { return FILES[static_cast<std::size_t>(id)]; }

consteval bool table_in_order() {
    for (std::size_t i = 0; i < FILES.size(); ++i)
        if (static_cast<std::size_t>(FILES[i].id) != i) return false;
    for (const FileRow& row : FILES)
        if (DIAGNOSTIC_VALUES[row.cannot_read] != 0 || DIAGNOSTIC_VALUES[row.cannot_save] != 1) return false;
    return true;
}
static_assert(table_in_order(), "one row per file, by id; a read's line takes only the errno's text, a save's the file too");

inline constexpr std::size_t FILE_MAX_SIZE =
    std::max({StateCodec::READ_SIZE, ClocksCodec::READ_SIZE, ReadingsCodec::READ_SIZE});

// What reading a file found: Ok (read, not yet judged), Missing, Refused or
// Failed; its first bytes when read.
struct FileContent {
    bool read = false;  // the run looked: a file it never read is never put back
    FileStatus status = FileStatus::Missing;
    FileRefusal refused = FileRefusal::None;
    int error = 0;
    std::size_t size = 0;
    std::array<unsigned char, FILE_MAX_SIZE> bytes;  // the first `size` of them
};

// The file as its codec judges it.
template <class Codec>
typename Codec::Load judge_file(const FileContent& found) {
    if (found.status == FileStatus::Ok) return Codec::judge(found.bytes.data(), found.size);
    typename Codec::Load load;
    load.status = found.status;
    load.refused = found.refused;
    load.error = found.error;
    return load;
}

// A change a plan makes to one file: replaced whole with `bytes`, or removed.
// A failure gets the line `failed`, naming the file, followed by the errno's text.
struct FileChange {
    FileId id = FileId::State;
    bool remove = false;
    DiagnosticKey failed = DIAG_CANNOT_SAVE_STATE;
    std::size_t size = 0;
    std::array<unsigned char, FILE_MAX_SIZE> bytes;  // the first `size` of them
};

template <class Codec>
void replacing(FileChange& change, const typename Codec::Record& record) {
    change.id = Codec::ID;
    change.remove = false;
    change.failed = file_row(Codec::ID).cannot_save;
    change.size = Codec::encode(record, change.bytes.data());
}

}  // namespace tickwise
