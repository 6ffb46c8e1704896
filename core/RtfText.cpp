#include "core/RtfText.hpp"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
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

// Byte -> character of a single-byte code page.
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

// The Windows code page a font's \fcharset stands for; 0 for the document's own page (ANSI,
// default, symbol and anything unknown).
long charsetPage(long charset) {
    static constexpr std::pair<long, long> kPages[] = {
        {77, 10000}, {128, 932}, {129, 949}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
    };
    for (const auto& [set, page] : kPages)
        if (set == charset) return page;
    return 0;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// One code page as the reader decodes it: a table for pages of one byte per character, ICU's
// converter for pages where a character takes one or two bytes (Japanese, Chinese, Korean).
// A page ICU does not know reads as Windows-1252.
struct Page {
    CodePage table = windows1252();
    std::unique_ptr<UConverter, ConverterCloser> multiByte;  // set for pages of several bytes
};

std::unique_ptr<Page> openPage(long number) {
    auto page = std::make_unique<Page>();
    if (number == 1252) return page;
    UConverter* converter = nullptr;
    for (const char* prefix : {"windows-", "cp"}) {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open((prefix + std::to_string(number)).c_str(), &status);
        if (U_SUCCESS(status) && converter != nullptr) break;
        if (converter != nullptr) ucnv_close(converter);
        converter = nullptr;
    }
    if (converter == nullptr) return page;
    if (ucnv_getMaxCharSize(converter) > 1) {
        page->multiByte.reset(converter);
        return page;
    }
    for (std::uint32_t b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar buffer[4];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t n = ucnv_toUChars(converter, buffer, 4, &byte, 1, &status);
        page->table[b] = U_SUCCESS(status) && n == 1 ? buffer[0] : 0xFFFD;
    }
    ucnv_close(converter);
    return page;
}

// Code pages of one document, each opened once however often the document switches to it.
class Pages {
public:
    const Page& get(long number) {
        if (number <= 0 || number > 65535) number = 1252;
        auto it = pages_.find(number);
        if (it == pages_.end()) it = pages_.emplace(number, openPage(number)).first;
        return *it->second;
    }

private:
    std::map<long, std::unique_ptr<Page>> pages_;
};

// What a font of the font table says about the bytes written in it.
struct Font {
    long charsetPage = 0;  // from \fcharset; 0 = the document's page
    long codePage = 0;     // from \cpg, which outranks the character set; 0 = none
};

struct GroupState {
    bool skip = false;       // inside a destination left out
    bool fontTable = false;  // inside the font table (also left out of the text)
    int fallback = 1;        // characters that follow \uN as its stand-in (\ucN)
    long font = -1;          // the current font (\fN); -1 = the document's default font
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
    explicit Reader(std::string_view rtf) : in_(rtf) {}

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
        flush();
        return std::move(out_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void openGroup() {
        flush();
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(stack_.back());
        groupStart_ = true;
    }

    void closeGroup() {
        flush();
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

    // A byte of text in the current font's code page. In a page of one or two bytes per
    // character the bytes are gathered and decoded together, since a character's two bytes
    // arrive as two escapes (or an escape and a plain character).
    void emitByte(unsigned char b) {
        groupStart_ = false;
        if (state().skip) return;
        const Page& page = currentPage();
        if (page.multiByte) {
            if (!bytes_.empty() && bytesPage_ != &page) flush();
            bytesPage_ = &page;
            bytes_ += static_cast<char>(b);
            return;
        }
        flush();
        if (b < 0x80) {
            out_ += static_cast<char>(b);
        } else {
            appendUtf8(out_, page.table[b]);
        }
    }

    void emitText(std::string_view text) {
        groupStart_ = false;
        if (state().skip) return;
        flush();
        out_ += text;
    }

    void emitCode(std::uint32_t cp) {
        if (state().skip) return;
        flush();
        appendUtf8(out_, cp);
    }

    // Decodes the gathered bytes of a multi-byte page. A byte that starts no character, or a
    // character cut short, reads as U+FFFD.
    void flush() {
        if (bytes_.empty()) return;
        UConverter* converter = bytesPage_->multiByte.get();
        std::u16string wide(bytes_.size() + 1, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()), bytes_.data(),
                                  static_cast<int32_t>(bytes_.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            wide.assign(static_cast<std::size_t>(n) + 1, u'\0');
            status = U_ZERO_ERROR;
            n = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()), bytes_.data(),
                              static_cast<int32_t>(bytes_.size()), &status);
        }
        bytes_.clear();
        if (U_FAILURE(status)) {
            appendUtf8(out_, 0xFFFD);
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            std::uint32_t unit = wide[static_cast<std::size_t>(i)];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            }
            appendUtf8(out_, unit == 0x1A ? 0xFFFD : unit);  // ICU marks a cut character with SUB
        }
    }

    // The code page of the current font: its \cpg, else its character set, else the document's
    // \ansicpg. Looked up again only when the font or the tables change.
    const Page& currentPage() {
        const long font = state().font >= 0 ? state().font : defaultFont_;
        if (page_ == nullptr || font != pageFont_) {
            long number = documentPage_;
            if (auto it = fonts_.find(font); it != fonts_.end()) {
                if (it->second.codePage > 0) {
                    number = it->second.codePage;
                } else if (it->second.charsetPage > 0) {
                    number = it->second.charsetPage;
                }
            }
            page_ = &pages_.get(number);
            pageFont_ = font;
        }
        return *page_;
    }

    // Font table: the font being declared and what it says about its bytes.
    void fontTableWord(std::string_view word, bool hasParameter, long parameter) {
        if (!hasParameter) return;
        if (word == "f") {
            declaring_ = parameter;
            fonts_[parameter] = Font{};
        } else if (word == "fcharset" && declaring_ != kNoFont) {
            fonts_[declaring_].charsetPage = charsetPage(parameter);
        } else if (word == "cpg" && declaring_ != kNoFont) {
            fonts_[declaring_].codePage = parameter;
        } else {
            return;
        }
        page_ = nullptr;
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
                emitCode(full);
            } else {
                highSurrogate_ = 0;
                emitCode(cp);
            }
            pending_ = state().fallback;
            return;
        }
        if (consumeFallback()) return;
        if (state().fontTable) {
            fontTableWord(word, hasParameter, parameter);
            return;
        }
        if (word == "uc") {
            state().fallback = hasParameter && parameter >= 0 && parameter < 1000 ? static_cast<int>(parameter) : 1;
        } else if (word == "ansicpg" && hasParameter) {
            documentPage_ = parameter;
            page_ = nullptr;
        } else if (word == "deff" && hasParameter) {
            defaultFont_ = parameter;
            page_ = nullptr;
        } else if (word == "f" && hasParameter) {
            state().font = parameter;
        } else if (word == "plain") {
            state().font = -1;
        } else if (word == "fonttbl" && atGroupStart) {
            state().skip = true;
            state().fontTable = true;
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

    static constexpr long kNoFont = -1;

    std::string_view in_;
    std::size_t pos_ = 0;
    Pages pages_;
    long documentPage_ = 1252;
    long defaultFont_ = kNoFont;
    std::map<long, Font> fonts_;
    long declaring_ = kNoFont;        // the font table's entry being read
    const Page* page_ = nullptr;      // the current font's page; null when it must be looked up
    long pageFont_ = kNoFont;         // the font page_ belongs to
    std::string bytes_;               // bytes of a multi-byte page not yet decoded
    const Page* bytesPage_ = nullptr; // their page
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
