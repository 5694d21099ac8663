#pragma once

// Plain file-descriptor output shared by the report and the state file.

#include <cstddef>

namespace tickwise {

// Writes all of a buffer to fd, retrying short and interrupted writes.
// Returns 0 or an errno value.
int write_all(int fd, const void* data, std::size_t size);

}  // namespace tickwise
