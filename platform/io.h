#pragma once

// Plain file-descriptor output shared by the report and the state file, and
// where the output goes.

#include <cstddef>

namespace tickwise {

inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr int STANDARD_ERROR = 2;

// Writes all of a buffer to fd, retrying short and interrupted writes.
// Returns 0 or an errno value.
int write_all(int fd, const void* data, std::size_t size);

// Whether fd writes to the journal: systemd says so to a service by setting
// JOURNAL_STREAM to "device:inode" (decimal) of the stream it connected.
bool is_journal_stream(int fd);

// Whether fd is a terminal.
bool is_terminal(int fd);

}  // namespace tickwise
