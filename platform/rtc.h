#pragma once

// The Linux hardware clock (RTC) device and /etc/adjtime: thin calls, each
// returning 0 or an errno value, printing nothing and deciding nothing.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "platform/datetime.h"

namespace tickwise {

// Tried in order: the udev link to the clock the kernel reads at boot, then the first RTC.
inline constexpr const char* RTC_DEVICES[] = {"/dev/rtc", "/dev/rtc0"};

// Opens an RTC device read-only: setting it needs CAP_SYS_TIME, not a writable fd.
int rtc_open(const char* path, int& fd);
void rtc_close(int fd);

// The device's sysfs name, such as "rtc_cmos 00:05" (driver, then device),
// without its line end; cut to size - 1 bytes (size at least 1), empty on
// failure. ENODEV when fd is no character device.
int rtc_driver_name(int fd, char* name, std::size_t size);
// The same from a character device's numbers: the file
// SYSFS_ROOT/dev/char/MAJOR:MINOR/name (rtc_driver_name's root is /sys).
int rtc_driver_name_at(const char* sysfs_root, dev_t device, char* name, std::size_t size);

// Whether the RTC keeps local time: the third line of /etc/adjtime says LOCAL.
// A missing file or line means UTC. The file is only read.
int rtc_keeps_local_time(bool& local);

// Reads the RTC's date and time into a record (no hundredths).
int rtc_read_time(int fd, DATETIME& time);

// Sets the RTC to the date and time of a record (its hundredths are not kept).
int rtc_set_time(int fd, const DATETIME& time);

}  // namespace tickwise
