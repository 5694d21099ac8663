// Diagnostics lines from any bytes, in both catalogues and every encoding:
// each key with its number of values, each value of any kind and of any
// length (up to some 64 KB, cycled from the input), lines after a full
// buffer, the old forms too. No crash, no write past the buffer, and every
// line bounded: an echoed argument never brings more than 64 bytes and "...".

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "report/report.h"

namespace {

using tickwise::DIAG_COUNT;
using tickwise::DIAGNOSTIC_VALUES;
using tickwise::DiagnosticKey;
using tickwise::Diagnostics;
using tickwise::MessageCatalog;
using Value = Diagnostics::Value;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int64_t number() {
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i) n = n << 8 | byte();
        return static_cast<std::int64_t>(n);
    }

    // A value, and the most bytes it may bring to a line.
    Value value(std::size_t& bound) {
        const std::uint8_t kind = byte();
        switch (kind % 5) {
        case 0: bound += 2 * longest_text; return Value(static_cast<DiagnosticKey>(byte() % DIAG_COUNT));
        case 1: bound += 20; return Value::number(number());
        case 2: bound += 2 * longest_text + 20; return Value::error(static_cast<int>(number()));
        default: break;
        }
        // Text or an argument: its length from two bytes, scaled by a third,
        // its bytes cycled from what follows.
        const std::size_t length = (std::size_t{byte()} << 8 | byte()) * (1 + byte() % 4);
        std::string& text = texts_.emplace_back(length, '\0');
        const std::size_t from = at_, available = size_ - std::min(size_, at_);
        for (std::size_t i = 0; i < length && available > 0; ++i) text[i] = static_cast<char>(data_[from + i % available]);
        at_ += std::min(length, available);
        if (kind % 5 == 3) {
            bound += text.size();
            return Value(std::string_view(text));
        }
        // As argv hands it: up to its first NUL.
        const std::size_t echoed = std::strlen(text.c_str());
        bound += echoed <= Diagnostics::ECHO_MAX ? echoed : Diagnostics::ECHO_MAX + 3;
        return Value::echo(text.c_str());
    }

    std::size_t longest_text = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::deque<std::string> texts_;  // what the values point into
};

// One line of a key known at compile time; returns the most it may bring.
template <std::size_t key>
std::size_t say(Diagnostics& d, Input& in, const MessageCatalog& catalog) {
    constexpr auto K = static_cast<DiagnosticKey>(key);
    std::size_t bound = 2 * (catalog.program.size() + 2 + catalog.diagnostics[K].size()) + 1;
    if constexpr (DIAGNOSTIC_VALUES[K] == 0) {
        if (in.byte() % 2 == 1) {
            d.error<K>(static_cast<int>(in.number()));
            return bound + 2 + 2 * in.longest_text + 20;
        }
    }
    [&]<std::size_t... i>(std::index_sequence<i...>) {
        // A braced list is read in order.
        const Value values[] = {Value(""), ((void)i, in.value(bound))...};
        d.line<K>(values[i + 1]...);
    }(std::make_index_sequence<DIAGNOSTIC_VALUES[K]>{});
    return bound;
}

// Each key's say<>, by its number.
constexpr auto SAY = []<std::size_t... keys>(std::index_sequence<keys...>) {
    return std::array{&say<keys>...};
}(std::make_index_sequence<DIAG_COUNT>{});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tickwise;
    Input in(data, size);
    const std::uint8_t setup = in.byte();
    const MessageCatalog& catalog = setup % 2 == 0 ? CATALOG_EN : CATALOG_ES;
    const Encoding encoding = static_cast<Encoding>(setup / 2 % 3);
    in.longest_text = catalog.try_help.size();
    for (std::string_view text : catalog.diagnostics) in.longest_text = std::max(in.longest_text, text.size());
    for (const ErrorText& e : catalog.errors) in.longest_text = std::max(in.longest_text, e.text.size());

    Diagnostics d(catalog, encoding);
    while (!in.empty()) {
        const std::size_t before = d.text().size();
        const std::uint8_t op = in.byte();
        std::size_t bound = 0;
        if (op < DIAG_COUNT) {
            bound = SAY[op](d, in, catalog);
        } else if (op == DIAG_COUNT) {
            d.try_help();
            bound = 2 * catalog.try_help.size() + 1;
        } else {
            continue;
        }
        const std::string_view text = d.text();
        if (text.size() > Diagnostics::CAPACITY) std::abort();
        if (text.size() < before || text.size() - before > bound) std::abort();
        if (text.size() > before && text.back() != '\n') std::abort();
    }

    // Any bytes through the report, which writes what it cannot hold.
    Report report(catalog, -1, encoding);
    report.put({reinterpret_cast<const char*>(data), size});
    report.end_line();
    if (!report.text().empty() && report.text().back() != '\n') std::abort();
    return 0;
}
