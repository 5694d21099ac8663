// File-descriptor output over write(2).

#include "platform/io.h"

#include <cerrno>
#include <unistd.h>

namespace tickwise {

int write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = write(fd, p, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        size -= static_cast<std::size_t>(w);
    }
    return 0;
}

}  // namespace tickwise
