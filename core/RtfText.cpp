#include "core/RtfText.hpp"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::RtfText {
namespace {

// Groups deeper than this are read as if they were this deep; no real document comes near it.
constexpr std::size_t kMaxDepth = 4096;

// Destinations whose text is not part of the body.
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",     "colortbl",      "stylesheet",  "info",        "pict",           "object",
    "header",      "headerl",       "headerr",     "headerf",     "footer",         "footerl",
    "footerr",     "footerf",       "listtable",   "listoverridetable", "revtbl",   "rsidtbl",
    "generator",   "xmlnstbl",      "themedata",   "colorschememapping", "datastore", "latentstyles",
    "pgdsctbl",    "fldinst",       "filetbl",     "mmathPr",     "objdata",        "bkmkstart",
    "bkmkend",     "private",       "userprops",   "nonshppict",  "shppict",        "title",
    "author",      "operator",      "subject",     "keywords",    "comment",        "doccomm",
};

bool isSkipped(std::string_view word) {
    for (std::string_view d : kSkippedDestinations)
        if (d == word) return true;
    return false;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Byte -> character of a single-byte code page. Windows-1252 unless ICU knows the page given;
// a page with several bytes per character keeps 1252 (its escapes are rare in body text).
using CodePage = std::array<std::uint32_t, 256>;

CodePage windows1252() {
    static constexpr std::uint16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    CodePage page{};
    for (std::uint32_t b = 0; b < 256; ++b) page[b] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    return page;
}

CodePage codePage(long number) {
    if (number == 1252 || number <= 0 || number > 65535) return windows1252();
    const std::string name = "windows-" + std::to_string(number);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status) || converter == nullptr) {
        status = U_ZERO_ERROR;
        converter = ucnv_open(("cp" + std::to_string(number)).c_str(), &status);
    }
    if (U_FAILURE(status) || converter == nullptr) return windows1252();
    CodePage page = windows1252();
    if (ucnv_getMaxCharSize(converter) == 1) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            UChar buffer[4];
            status = U_ZERO_ERROR;
            ucnv_reset(converter);
            const int32_t n = ucnv_toUChars(converter, buffer, 4, &byte, 1, &status);
            page[b] = U_SUCCESS(status) && n == 1 ? buffer[0] : 0xFFFD;
        }
    }
    ucnv_close(converter);
    return page;
}

struct GroupState {
    bool skip = false;    // inside a destination left out
    int fallback = 1;     // characters that follow \uN as its stand-in (\ucN)
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(std::string_view rtf) : in_(rtf), page_(windows1252()) {}

    std::string run() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                ++pos_;
                control();
            } else {
                ++pos_;
                if (c == '\r' || c == '\n') continue;
                if (consumeFallback()) continue;
                emitByte(static_cast<unsigned char>(c));
            }
        }
        return std::move(out_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void openGroup() {
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(stack_.back());
        groupStart_ = true;
    }

    void closeGroup() {
        pending_ = 0;
        groupStart_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.size() > 1) stack_.pop_back();
    }

    // A \uN stand-in still to be skipped: true when this character is one.
    bool consumeFallback() {
        if (pending_ <= 0) return false;
        --pending_;
        return true;
    }

    void emitByte(unsigned char b) {
        groupStart_ = false;
        if (state().skip) return;
        if (b < 0x80) {
            out_ += static_cast<char>(b);
        } else {
            appendUtf8(out_, page_[b]);
        }
    }

    void emitText(std::string_view text) {
        groupStart_ = false;
        if (!state().skip) out_ += text;
    }

    void control() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const std::size_t wordBegin = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - wordBegin < 32) ++pos_;
        const std::string_view word = in_.substr(wordBegin, pos_ - wordBegin);
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        std::size_t digits = 0;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            if (digits < 10) parameter = parameter * 10 + (in_[pos_] - '0');
            ++digits;
            ++pos_;
            hasParameter = true;
        }
        if (negative) parameter = -parameter;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
        controlWord(word, hasParameter, parameter);
    }

    void controlSymbol(char c) {
        const bool atGroupStart = groupStart_;
        switch (c) {
            case '*':
                // "{\*\destination ...}": a destination this reader may not know; left out.
                if (atGroupStart) state().skip = true;
                return;
            case '\'': {
                const int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
                const int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
                if (hi < 0 || lo < 0) return;
                pos_ += 2;
                if (consumeFallback()) return;
                emitByte(static_cast<unsigned char>(hi * 16 + lo));
                return;
            }
            case '\\':
            case '{':
            case '}':
                if (consumeFallback()) return;
                emitByte(static_cast<unsigned char>(c));
                return;
            case '~':
                if (consumeFallback()) return;
                emitText("\u00A0");
                return;
            case '_':
                if (consumeFallback()) return;
                emitText("-");
                return;
            case '\r':
            case '\n':  // a backslash before a line break is a paragraph break
                emitText("\n");
                return;
            default:
                // \- (optional hyphen), \: (index sub-entry) and unknown symbols give no text.
                groupStart_ = false;
                return;
        }
    }

    void controlWord(std::string_view word, bool hasParameter, long parameter) {
        const bool atGroupStart = groupStart_;
        groupStart_ = false;
        if (word == "bin") {
            // Binary data follows the word: skipped whole, never read as text.
            const std::size_t n = hasParameter && parameter > 0 ? static_cast<std::size_t>(parameter) : 0;
            pos_ = n > in_.size() - pos_ ? in_.size() : pos_ + n;
            return;
        }
        if (word == "u" && hasParameter) {
            if (consumeFallback()) return;
            long value = parameter;
            if (value < 0) value += 65536;
            std::uint32_t cp = static_cast<std::uint32_t>(value) & 0xFFFF;
            // A surrogate pair arrives as two \u words.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                highSurrogate_ = cp;
            } else if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate_ != 0) {
                const std::uint32_t full = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
                highSurrogate_ = 0;
                if (!state().skip) appendUtf8(out_, full);
            } else {
                highSurrogate_ = 0;
                if (!state().skip) appendUtf8(out_, cp);
            }
            pending_ = state().fallback;
            return;
        }
        if (consumeFallback()) return;
        if (word == "uc") {
            state().fallback = hasParameter && parameter >= 0 && parameter < 1000 ? static_cast<int>(parameter) : 1;
        } else if (word == "ansicpg" && hasParameter) {
            page_ = codePage(parameter);
        } else if (word == "par" || word == "line" || word == "sect" || word == "row" || word == "page") {
            emitText("\n");
        } else if (word == "tab" || word == "cell") {
            emitText("\t");
        } else if (word == "emdash") {
            emitText("\u2014");
        } else if (word == "endash") {
            emitText("\u2013");
        } else if (word == "lquote") {
            emitText("\u2018");
        } else if (word == "rquote") {
            emitText("\u2019");
        } else if (word == "ldblquote") {
            emitText("\u201C");
        } else if (word == "rdblquote") {
            emitText("\u201D");
        } else if (word == "bullet") {
            emitText("\u2022");
        } else if (atGroupStart && isSkipped(word)) {
            state().skip = true;
        }
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    CodePage page_;
    std::vector<GroupState> stack_{GroupState{}};
    std::size_t overflow_ = 0;  // groups opened beyond kMaxDepth and not yet closed
    int pending_ = 0;           // stand-in characters of the last \uN still to skip
    std::uint32_t highSurrogate_ = 0;
    bool groupStart_ = false;   // nothing but group openings since the last "{"
    std::string out_;
};

}  // namespace

std::optional<std::string> plainText(std::string_view rtf) {
    // A byte-order mark or white space before the first group is tolerated.
    std::size_t start = 0;
    if (rtf.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\r' || rtf[start] == '\n' || rtf[start] == '\t'))
        ++start;
    if (rtf.substr(start, 5) != "{\\rtf") return std::nullopt;
    return Reader(rtf.substr(start)).run();
}

}  // namespace korvane::RtfText
