// The verdict model every analyzer answers with, and the small regular-expression and text
// helpers the analyzers share. Pure values; nothing here does I/O or fails at run time.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
class UnicodeString;
U_NAMESPACE_END

namespace korvane {

// ---------------------------------------------------------------------------------------------
// Severity, Signal, Assessment

enum class Severity : int { info = 0, caution = 1, danger = 2 };

namespace severity {
inline constexpr Severity allCases[] = {Severity::info, Severity::caution, Severity::danger};
// "Info", "Caution" or "Danger".
std::string_view label(Severity s);
constexpr int rawValue(Severity s) { return static_cast<int>(s); }
// Nothing for any integer other than 0, 1 or 2.
std::optional<Severity> fromRaw(std::int64_t value);
}  // namespace severity

inline std::strong_ordering operator<=>(Severity a, Severity b) {
    return static_cast<int>(a) <=> static_cast<int>(b);
}

class Signal {
public:
    Signal(Severity severity, std::string title, std::string detail)
        : severity_(severity), title_(std::move(title)), detail_(std::move(detail)) {}

    Severity severity() const { return severity_; }
    const std::string& title() const { return title_; }
    const std::string& detail() const { return detail_; }

    // Title becomes "<prefix>: <title>"; severity and detail unchanged.
    Signal prefixed(std::string_view prefix) const;
    Signal withSeverity(Severity severity) const;

    bool operator==(const Signal&) const = default;

private:
    Severity severity_;
    std::string title_;
    std::string detail_;
};

class Assessment {
public:
    Assessment() = default;
    explicit Assessment(const std::vector<Signal>& signals) { add(signals); }
    Assessment(std::initializer_list<Signal> signals) { add(std::vector<Signal>(signals)); }

    // Appends unless a signal with an equal title is already present (that one stays).
    void add(const Signal& signal);
    void add(const std::vector<Signal>& signals);  // add(contentsOf:)

    const std::vector<Signal>& signals() const { return signals_; }
    bool isEmpty() const { return signals_.empty(); }
    Severity severity() const;            // highest severity; info when empty
    std::vector<Signal> warnings() const;  // caution and danger signals, insertion order
    std::vector<Signal> sorted() const;    // stable sort by severity, danger first

    bool operator==(const Assessment&) const = default;

    // Decoding keeps the stored list as is (duplicates included).
    static Assessment fromStoredSignals(std::vector<Signal> signals);

private:
    std::vector<Signal> signals_;
};

// JSON forms. Decoding is strict and throws DecodeError (Json.hpp).
nlohmann::json toJson(Severity s);
nlohmann::json toJson(const Signal& s);
nlohmann::json toJson(const Assessment& a);
Severity severityFromJson(const nlohmann::json& j);
Signal signalFromJson(const nlohmann::json& j);
Assessment assessmentFromJson(const nlohmann::json& j);

// ---------------------------------------------------------------------------------------------
// Rx: compiled ICU regular expressions over UTF-8 text.

namespace Rx {

// An immutable compiled expression, shareable across threads.
class Regex {
public:
    explicit Regex(std::unique_ptr<icu::RegexPattern> pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    const icu::RegexPattern& pattern() const { return *pattern_; }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

// A byte range [begin, end) within the UTF-8 text.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Range&) const = default;
};

// A text prepared once for several searches: its UTF-16 form and the way back to UTF-8 offsets.
class Subject {
public:
    explicit Subject(std::string_view utf8);
    ~Subject();
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    const icu::UnicodeString& utf16() const { return *utf16_; }
    std::string_view utf8() const { return utf8_; }
    // UTF-8 offset of a UTF-16 index; nothing when the index splits a character.
    std::optional<std::size_t> utf8Offset(std::int32_t utf16Index) const;

private:
    std::string utf8_;
    std::unique_ptr<icu::UnicodeString> utf16_;
    std::vector<std::uint32_t> offsets_;  // UTF-16 index -> UTF-8 offset; npos-like marks splits
    bool ascii_ = false;
};

// Compiles a constant pattern; a pattern that does not compile stops the program.
Regex make(std::string_view pattern, bool caseInsensitive = false);

bool test(const Regex& regex, std::string_view text);
bool test(const Regex& regex, const Subject& text);
std::vector<std::string> matches(const Regex& regex, std::string_view text);
std::vector<std::string> matches(const Regex& regex, const Subject& text);
std::vector<Range> matchRanges(const Regex& regex, std::string_view text);
std::vector<Range> matchRanges(const Regex& regex, const Subject& text);

}  // namespace Rx

// ---------------------------------------------------------------------------------------------
// Text: grapheme-aware helpers. "Characters" are user-perceived characters (grapheme clusters).

namespace Text {

// Byte ranges of the grapheme clusters of a UTF-8 text.
std::vector<std::string_view> characters(std::string_view text);
// Number of grapheme clusters.
std::size_t length(std::string_view text);
// The first n characters (the whole text when it is shorter).
std::string_view prefix(std::string_view text, std::size_t n);
// The last n characters.
std::string_view suffix(std::string_view text, std::size_t n);

// Locale-independent full Unicode lower-casing.
std::string lowercased(std::string_view text);
// Locale-independent full Unicode upper-casing.
std::string uppercased(std::string_view text);
// Removes Unicode white space and line breaks from both ends.
std::string_view trimmed(std::string_view text);
// True for a Unicode White_Space code point.
bool isWhitespace(char32_t c);

// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string validUTF8(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
// Every occurrence, left to right, non-overlapping.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

// Edit distance over grapheme clusters, unit costs.
std::size_t levenshtein(std::string_view a, std::string_view b);
// Look-alike fold: lower-case, rn->m, vv->w, digits to letters, i->l, no hyphens, runs collapsed.
std::string skeleton(std::string_view text);

}  // namespace Text

}  // namespace korvane
