// The report's lines and formats, and the diagnostics' lines.

#include "report/report.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/io.h"
#include "report/decimal.h"

namespace tickwise {

// No throwing substr here: it would bring the C++ runtime's exceptions into
// the binary.

namespace {


// Appends to a fixed buffer, dropping what does not fit, whatever length holds.
void append(char* buffer, std::size_t capacity, std::size_t& length, std::string_view s) {
    if (length >= capacity) return;
    const std::size_t n = std::min(s.size(), capacity - length);
    std::memcpy(buffer + length, s.data(), n);
    length += n;
}

// Hands a catalogue text to out in the encoding: runs of ASCII as they are,
// each other byte as its letter (two bytes in UTF-8, one in Latin-1).
template <class Out>
void encode(std::string_view s, Encoding encoding, Out out) {
    if (encoding == Encoding::Cp850) return out(s);
    while (!s.empty()) {
        std::size_t ascii = 0;
        while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
        if (ascii > 0) out({s.data(), ascii});
        if (ascii == s.size()) return;
        const char32_t letter = cp850_letter(static_cast<unsigned char>(s[ascii]));
        s.remove_prefix(ascii + 1);
        if (letter == 0) continue;  // none in a catalogue: its build checks
        if (encoding == Encoding::Latin1) {
            const char byte = static_cast<char>(letter);
            out({&byte, 1});
        } else {
            const char bytes[2] = {static_cast<char>(0xC0 | letter >> 6), static_cast<char>(0x80 | (letter & 0x3F))};
            out({bytes, 2});
        }
    }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The encoding a locale name, language[_territory][.codeset][@modifier], asks for.
Encoding locale_encoding(std::string_view locale) {
    std::string_view modifier;
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = {locale.data() + at + 1, locale.size() - at - 1};
        locale = {locale.data(), at};
    }
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return modifier == "euro" ? Encoding::Latin1 : Encoding::Cp850;
    // As the C library compares codesets: "ISO-8859-1", "ISO8859-1" and "iso88591" are one.
    char normal[16];
    std::size_t n = 0;
    for (char c : std::string_view{locale.data() + dot + 1, locale.size() - dot - 1}) {
        if (!letter_or_digit(c)) continue;
        if (n == sizeof normal) return Encoding::Cp850;
        normal[n++] = lower(c);
    }
    const std::string_view codeset{normal, n};
    if (codeset == "utf8") return Encoding::Utf8;
    if (codeset == "iso88591" || codeset == "iso885915") return Encoding::Latin1;
    return Encoding::Cp850;
}

}  // namespace

Encoding choose_encoding(bool journal, const char* lc_all, const char* lc_ctype, const char* lang) {
    if (journal) return Encoding::Utf8;
    for (const char* locale : {lc_all, lc_ctype, lang})
        if (locale != nullptr && *locale != '\0') return locale_encoding(locale);
    return Encoding::Cp850;
}

std::size_t format_fixed6(float value, char* out) { return format_exact(value, 6, '.', out); }

std::size_t calendar_text(std::int64_t time, char* out) {
    if (time < 0) return 0;
    const std::time_t t = time;
    std::tm local;
    if (localtime_r(&t, &local) == nullptr) return 0;
    return std::strftime(out, CALENDAR_MAX + 1, "%a %b %e %H:%M:%S %Y\n", &local);
}

namespace {

std::size_t format_date(const std::tm& fields, char* out) { return std::strftime(out, DATE_MAX, "%Y-%m-%d %H:%M:%S", &fields); }

}  // namespace

std::size_t date_text(std::int64_t time, char* out) {
    const std::time_t t = time;
    std::tm local;
    if (localtime_r(&t, &local) == nullptr) return 0;
    return format_date(local, out);
}

std::size_t date_text(const DATETIME& t, char* out) {
    std::tm fields{};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hours;
    fields.tm_min = t.minutes;
    fields.tm_sec = t.seconds;
    return format_date(fields, out);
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
        put_bytes({field, n});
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
    encode(s, encoding_, [this](std::string_view bytes) { put_bytes(bytes); });
}

void Report::end_line() {
    if (last_ != '\n') put_bytes("\n");
}

void Report::put_bytes(std::string_view s) {
    if (!s.empty()) last_ = s.back();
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

// Room is kept for the line end, so a line cut short still ends; a line
// that would hold nothing but its end is dropped.
bool Diagnostics::begin_line() { return room() > 0; }

void Diagnostics::end_line() {
    if (length_ < CAPACITY) buffer_[length_++] = '\n';
}

void Diagnostics::put_line(DiagnosticKey key, std::span<const Value> values) {
    if (!begin_line()) return;
    put_text(catalog_.program);
    put_text(": ");
    put(catalog_.diagnostics[key], values);
    end_line();
}

void Diagnostics::put_plain(DiagnosticKey key, std::span<const Value> values) {
    if (!begin_line()) return;
    put(catalog_.diagnostics[key], values);
    end_line();
}

void Diagnostics::put_error(DiagnosticKey key, int error, const char* file, bool as_root) {
    if (!begin_line()) return;
    put_text(catalog_.program);
    put_text(": ");
    // A key with one value takes the file, or else the directory.
    const Value named[] = {file != nullptr ? Value::file(file) : Value(directory())};
    put(catalog_.diagnostics[key], std::span<const Value>(named, DIAGNOSTIC_VALUES[key] == 1 ? 1 : 0));
    put_text(": ");
    put_value(Value::error(error));
    if (as_root && (error == EACCES || error == EPERM)) put_text(catalog_.diagnostics[DIAG_RUN_AS_ROOT]);
    end_line();
}

void Diagnostics::set_directory(std::string_view directory) {
    directory_length_ = std::min(directory.size(), sizeof directory_);
    std::memcpy(directory_, directory.data(), directory_length_);
}

// The directory's path, a slash, the name: the name alone when the
// directory is not known.
void Diagnostics::put_file(std::string_view name) {
    if (directory_length_ > 0) {
        put_bytes(directory());
        if (directory_[directory_length_ - 1] != '/') put_bytes("/");
    }
    put_bytes(name);
}

void Diagnostics::try_help() {
    if (!begin_line()) return;
    put_text(catalog_.try_help);
    end_line();
}

// Each key's number of values is checked at compile time by line<key>.
void Diagnostics::put(std::string_view format, std::span<const Value> values) {
    auto value = values.begin();
    for (std::size_t at; (at = format.find("%s")) != std::string_view::npos; format.remove_prefix(at + 2)) {
        put_text({format.data(), at});
        if (value != values.end()) put_value(*value++);
    }
    put_text(format);
}

void Diagnostics::put_value(const Value& value) {
    switch (value.kind_) {
    case Value::Text: return put_bytes(value.text_);
    case Value::Echo:
        if (value.text_.size() <= ECHO_MAX) return put_bytes(value.text_);
        put_bytes({value.text_.data(), ECHO_MAX});
        return put_bytes("...");
    case Value::Key: {
        const std::string_view text = catalog_.diagnostics[static_cast<std::size_t>(value.number_)];
        if (value.text_.empty()) return put_text(text);
        const Value named[] = {Value::file(value.text_.data())};
        return put(text, named);
    }
    case Value::File: return put_file(value.text_);
    case Value::Number: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.number_).ptr;
        return put_bytes({digits, static_cast<std::size_t>(end - digits)});
    }
    case Value::Error: break;
    }
    const int error = static_cast<int>(value.number_);
    if (catalog_.errors.empty()) return put_text(std::strerror(error));
    for (const ErrorText& e : catalog_.errors)
        if (e.error == error) return put_text(e.text);
    const Value number[] = {Value::number(error)};
    put(catalog_.diagnostics[DIAG_UNKNOWN_ERROR], number);
}

// A catalogue text, in the encoding; what does not fit is dropped, never
// half a letter.
void Diagnostics::put_text(std::string_view s) {
    encode(s, encoding_, [&](std::string_view bytes) {
        const bool letter = encoding_ == Encoding::Utf8 && static_cast<unsigned char>(bytes[0]) > 0x7F;
        if (letter && bytes.size() > room()) length_ = std::max(length_, CAPACITY - 1);
        put_bytes(bytes);
    });
}

// Bytes as they are, up to the room left before the line end.
void Diagnostics::put_bytes(std::string_view s) { append(buffer_, CAPACITY - 1, length_, s); }

int Diagnostics::flush(int fd) {
    const int error = write_all(fd, buffer_, length_);
    length_ = 0;
    return error;
}

}  // namespace tickwise
