// The report's lines and formats, and the diagnostics' lines.

#include "report/report.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/io.h"

namespace tickwise {

namespace {

constexpr std::uint64_t MILLION = 1000000;

// Appends to a fixed buffer, dropping what does not fit.
void append(char* buffer, std::size_t capacity, std::size_t& length, std::string_view s) {
    const std::size_t n = std::min(s.size(), capacity - length);
    std::memcpy(buffer + length, s.data(), n);
    length += n;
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
    // |value| = mantissa * 2^exponent exactly; the millionths are worked out
    // on integers, so the rounding sees the exact value.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFFu;
    const std::uint64_t mantissa = biased == 0 ? bits & 0x7FFFFFu : (bits & 0x7FFFFFu) | 0x800000u;
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    // The whole part, below 2^128, in four 32-bit limbs, least significant first.
    std::uint32_t whole[4] = {};
    std::uint64_t micros = 0;  // millionths below the whole
    if (exponent >= 0) {
        const int limb = exponent / 32;
        const std::uint64_t shifted = mantissa << (exponent % 32);  // below 2^56
        whole[limb] = static_cast<std::uint32_t>(shifted);
        if (limb < 3) whole[limb + 1] = static_cast<std::uint32_t>(shifted >> 32);
    } else if (exponent > -64) {
        const int shift = -exponent;
        const std::uint64_t scaled = mantissa * MILLION;  // below 2^44
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const std::uint64_t rest = scaled & ((half << 1) - 1);
        // Halfway cases away from zero.
        const std::uint64_t millionths = (scaled >> shift) + (rest >= half ? 1 : 0);
        whole[0] = static_cast<std::uint32_t>(millionths / MILLION);  // below 2^24
        micros = millionths % MILLION;
    }  // else below 2^-40: far under half a millionth
    // The digits, last first, by long division by ten.
    char digits[40];
    std::size_t n = 0;
    do {
        std::uint64_t rest = 0;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t part = rest << 32 | whole[i];
            whole[i] = static_cast<std::uint32_t>(part / 10);
            rest = part % 10;
        }
        digits[n++] = static_cast<char>('0' + rest);
    } while ((whole[0] | whole[1] | whole[2] | whole[3]) != 0);
    while (n > 0) *p++ = digits[--n];
    *p++ = '.';
    for (std::uint64_t unit = MILLION / 10; unit != 0; unit /= 10) *p++ = static_cast<char>('0' + micros / unit % 10);
    return static_cast<std::size_t>(p - out);
}

std::size_t calendar_text(std::int64_t time, char* out) {
    if (time < 0) return 0;
    const std::time_t t = time;
    std::tm local;
    if (localtime_r(&t, &local) == nullptr) return 0;
    return std::strftime(out, CALENDAR_MAX + 1, "%a %b %e %H:%M:%S %Y\n", &local);
}

// One value for a conversion: %f takes a float, %d an integer, %s a calendar time.
struct Report::Value {
    enum Kind { Fixed, Integer, Calendar } kind;
    float fixed = 0.0f;
    std::int64_t integer = 0;  // also the calendar time, seconds since 1970

    static Value f(float v) { return {Fixed, v, 0}; }
    static Value d(int v) { return {Integer, 0.0f, v}; }
    static Value s(std::int64_t t) { return {Calendar, 0.0f, t}; }
};

void Report::message(MessageKey key, std::initializer_list<Value> values) {
    const std::string_view text = catalog_.texts[key];
    auto value = values.begin();
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%' || std::string_view("fds").find(text[i + 1]) == std::string_view::npos) continue;
        put({text.data() + start, i - start});
        start = i + 2;
        ++i;
        if (value == values.end()) continue;
        char field[FIXED6_MAX + CALENDAR_MAX];
        std::size_t n = 0;
        switch (value->kind) {
        case Value::Fixed: n = format_fixed6(value->fixed, field); break;
        case Value::Integer:
            n = static_cast<std::size_t>(std::to_chars(field, field + sizeof field, value->integer).ptr - field);
            break;
        case Value::Calendar: n = calendar_text(value->integer, field); break;
        }
        put({field, n});
        ++value;
    }
    put({text.data() + start, text.size() - start});
}

void Report::measurement(const Measurement& m) {
    message(MSG_HEADING_1);
    message(MSG_HEADING_2);
    message(MSG_LAST_UPDATE, {Value::s(m.last_update)});
    message(MSG_NOW_STAMP, {Value::s(m.now)});
    message(MSG_DIFFERENCE, {Value::f(m.elapsed)});
    message(MSG_DELAY_LINE, {Value::f(m.accrued)});
    message(MSG_DELAY, {Value::f(m.accrued)});
    message(MSG_DELAYED, {Value::f(m.carried_in)});
}

void Report::total(float total) { message(MSG_ACCUMULATED, {Value::f(total)}); }

void Report::line_break() { message(MSG_BREAK); }

void Report::clock_before(const ClockFields& c) {
    message(MSG_BEFORE, {Value::d(c.hours), Value::d(c.minutes), Value::d(c.seconds), Value::d(c.hundredths)});
}

void Report::clock_after(const ClockFields& c) {
    message(MSG_AFTER, {Value::d(c.hours), Value::d(c.minutes), Value::d(c.seconds), Value::d(c.hundredths)});
}

void Report::put(std::string_view s) {
    while (!s.empty()) {
        if (length_ == sizeof buffer_) {
            if (error_ == 0) error_ = write_all(fd_, buffer_, length_);
            length_ = 0;
        }
        const std::size_t before = length_;
        append(buffer_, sizeof buffer_, length_, s);
        s.remove_prefix(length_ - before);
    }
}

int Report::flush() {
    if (error_ == 0) error_ = write_all(fd_, buffer_, length_);
    length_ = 0;
    return error_;
}

void Diagnostics::line(std::initializer_list<std::string_view> parts) {
    // Room is kept for the line end, so a line cut short still ends.
    const std::size_t capacity = sizeof buffer_ - 1;
    if (length_ >= capacity) return;
    append(buffer_, capacity, length_, program_);
    append(buffer_, capacity, length_, ": ");
    for (std::string_view part : parts) append(buffer_, capacity, length_, part);
    buffer_[length_++] = '\n';
}

void Diagnostics::error(std::string_view what, int error) { line({what, ": ", std::strerror(error)}); }

int Diagnostics::flush(int fd) {
    const int error = write_all(fd, buffer_, length_);
    length_ = 0;
    return error;
}

}  // namespace tickwise
