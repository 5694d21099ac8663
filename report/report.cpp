#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace tickwise {

namespace {

// Enough to hold any float's exact decimal expansion: 39 integer digits and
// 149 fractional ones.
constexpr int EXACT_DECIMALS = 149;
constexpr std::size_t EXACT_MAX = 40 + 1 + EXACT_DECIMALS;

int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

}  // namespace

std::size_t format_fixed6(float value, char* out) {
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (std::isnan(value) || std::isinf(value)) {
        const std::string_view word = std::isnan(value) ? "nan" : "infinity";
        std::memcpy(p, word.data(), word.size());
        return static_cast<std::size_t>(p - out) + word.size();
    }
    char exact[EXACT_MAX];
    const auto res = std::to_chars(exact, exact + sizeof exact, double{std::fabs(value)},
                                   std::chars_format::fixed, EXACT_DECIMALS);
    const std::size_t point = static_cast<std::size_t>(std::find(exact, res.ptr, '.') - exact);
    const std::size_t keep = point + 7;  // through the sixth decimal
    // The expansion is exact, so a seventh decimal of 5 or more is at least half.
    bool carry = exact[keep] >= '5';
    for (std::size_t i = keep; carry && i-- > 0;) {
        if (exact[i] == '.') continue;
        carry = exact[i] == '9';
        exact[i] = carry ? '0' : static_cast<char>(exact[i] + 1);
    }
    if (carry) *p++ = '1';
    std::memcpy(p, exact, keep);
    return static_cast<std::size_t>(p - out) + keep;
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
        put(text.substr(start, i - start));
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
    put(text.substr(start));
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
