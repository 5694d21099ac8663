#include "report/report.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace tickwise {

namespace {

constexpr std::uint64_t MILLION = 1000000;

__extension__ typedef unsigned __int128 Uint128;

}  // namespace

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

std::size_t format_fixed6(float value, char* out) {
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (std::isnan(value) || std::isinf(value)) {
        const std::string_view word = std::isnan(value) ? "nan" : "infinity";
        std::memcpy(p, word.data(), word.size());
        return static_cast<std::size_t>(p - out) + word.size();
    }
    // |value| = mantissa * 2^exponent exactly; the millionths are worked out
    // on integers, so the rounding sees the exact value.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFFu;
    const std::uint64_t mantissa = biased == 0 ? bits & 0x7FFFFFu : (bits & 0x7FFFFFu) | 0x800000u;
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    Uint128 whole = 0;
    std::uint64_t micros = 0;  // millionths below the whole
    if (exponent >= 0) {
        whole = Uint128{mantissa} << exponent;  // an integer below 2^128
    } else if (exponent > -64) {
        const int shift = -exponent;
        const std::uint64_t scaled = mantissa * MILLION;  // below 2^44
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const std::uint64_t rest = scaled & ((half << 1) - 1);
        // Halfway cases away from zero.
        const std::uint64_t millionths = (scaled >> shift) + (rest >= half ? 1 : 0);
        whole = millionths / MILLION;
        micros = millionths % MILLION;
    }  // else below 2^-40: far under half a millionth
    char digits[40];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(whole % 10));
        whole /= 10;
    } while (whole != 0);
    while (n > 0) *p++ = digits[--n];
    *p++ = '.';
    for (std::uint64_t unit = MILLION / 10; unit != 0; unit /= 10) *p++ = static_cast<char>('0' + micros / unit % 10);
    return static_cast<std::size_t>(p - out);
}

std::size_t calendar_text(std::int32_t time, char* out) {
    if (time < 0) return 0;
    const std::time_t t = time;
    std::tm local;
    if (localtime_r(&t, &local) == nullptr) return 0;
    return std::strftime(out, CALENDAR_MAX + 1, "%a %b %e %H:%M:%S %Y\n", &local);
}

void Report::print(MessageKey key, std::initializer_list<double> values) {
    const std::string_view text = catalog_.texts[key];
    auto value = values.begin();
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char conversion = text[i + 1];
        if (conversion != 'f' && conversion != 'd' && conversion != 's') continue;
        put({text.data() + start, i - start});
        start = i + 2;
        const double v = value != values.end() ? *value++ : 0.0;
        char field[FIXED6_MAX + CALENDAR_MAX];
        std::size_t n = 0;
        if (conversion == 'f') {
            n = format_fixed6(static_cast<float>(v), field);
        } else if (conversion == 'd') {
            n = static_cast<std::size_t>(
                std::to_chars(field, field + sizeof field, static_cast<long long>(v)).ptr - field);
        } else {
            n = calendar_text(static_cast<std::int32_t>(v), field);
        }
        put({field, n});
        ++i;
    }
    put({text.data() + start, text.size() - start});
}

void Report::put(std::string_view s) {
    while (!s.empty()) {
        if (length_ == sizeof buffer_) {
            if (error_ == 0) error_ = write_all(fd_, buffer_, length_);
            length_ = 0;
        }
        const std::size_t n = std::min(s.size(), sizeof buffer_ - length_);
        std::memcpy(buffer_ + length_, s.data(), n);
        length_ += n;
        s.remove_prefix(n);
    }
}

int Report::flush() {
    if (error_ == 0) error_ = write_all(fd_, buffer_, length_);
    length_ = 0;
    return error_;
}

}  // namespace tickwise
