#include "core/SecretDetector.hpp"

#include <openssl/evp.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/Json.hpp"
#include "core/data/Bip39English.hpp"

namespace korvane {

// ---------------------------------------------------------------------------------------------
// SecretFinding

namespace secretKind {

std::string_view rawValue(SecretFinding::Kind kind) {
    switch (kind) {
        case SecretFinding::Kind::recoveryPhrase: return "recoveryPhrase";
        case SecretFinding::Kind::possibleRecoveryPhrase: return "possibleRecoveryPhrase";
        case SecretFinding::Kind::bitcoinWIF: return "bitcoinWIF";
        case SecretFinding::Kind::extendedPrivateKey: return "extendedPrivateKey";
        case SecretFinding::Kind::hexPrivateKey: return "hexPrivateKey";
        case SecretFinding::Kind::solanaPrivateKey: return "solanaPrivateKey";
    }
    return "recoveryPhrase";
}

std::optional<SecretFinding::Kind> fromRaw(std::string_view text) {
    for (SecretFinding::Kind kind : allCases)
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

}  // namespace secretKind

Signal SecretFinding::signal() const {
    const bool phrase = kind == Kind::recoveryPhrase || kind == Kind::possibleRecoveryPhrase;
    return Signal(severity, summary,
                  phrase ? "Anyone who reads this phrase controls the wallet. Infostealers search files, screenshots "
                           "and the clipboard for exactly this. Move the funds to a new wallet if this file was ever "
                           "synced, shared or exposed, then delete it."
                         : "A private key in plain text gives full control over the funds. Remove it from this "
                           "location and consider moving the funds to a fresh key.");
}

nlohmann::json toJson(const SecretFinding& finding) {
    nlohmann::json j = {{"kind", secretKind::rawValue(finding.kind)},
                        {"severity", severity::rawValue(finding.severity)},
                        {"summary", finding.summary}};
    if (finding.wordCount) j["wordCount"] = *finding.wordCount;
    return j;
}

SecretFinding secretFindingFromJson(const nlohmann::json& j) {
    Json::requireObject(j, "secret finding");
    SecretFinding f;
    const std::string kind = Json::requireString(j, "kind");
    auto parsed = secretKind::fromRaw(kind);
    if (!parsed) throw DecodeError("unknown secret kind \"" + kind + "\"");
    f.kind = *parsed;
    f.severity = severityFromJson(Json::require(j, "severity"));
    f.summary = Json::requireString(j, "summary");
    if (auto count = Json::optionalInt64(j, "wordCount")) {
        if (*count < 0 || *count > 1'000'000) throw DecodeError("wordCount out of range");
        f.wordCount = static_cast<int>(*count);
    }
    return f;
}

namespace SecretDetector {

namespace {

// ---------------------------------------------------------------------------------------------
// The word list and its index: an open-addressing table of words packed into 64-bit keys (every
// list word has 3 to 8 letters), small enough to stay in the cache during a long scan.

constexpr std::size_t kSlots = 4096;

std::uint64_t pack(std::string_view word) {
    if (word.empty() || word.size() > 8) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A zero byte would pack like a shorter word ("zoo\0" like "zoo"); no list word has one.
        if (word[i] == '\0') return 0;
        key |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    }
    return key;
}

std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 52);
}

struct WordTable {
    std::vector<std::string_view> words;
    std::array<std::uint64_t, kSlots> keys{};
    std::array<std::uint16_t, kSlots> positions{};

    WordTable() {
        std::string_view text = data::bip39English();
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\r') ++j;
            if (j > i) words.push_back(text.substr(i, j - i));
            i = j;
        }
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::uint64_t key = pack(words[w]);
            std::size_t slot = slotOf(key);
            while (keys[slot] != 0) slot = (slot + 1) % kSlots;
            keys[slot] = key;
            positions[slot] = static_cast<std::uint16_t>(w);
        }
    }

    int find(std::string_view word) const { return findKey(pack(word)); }

    int findKey(std::uint64_t key) const {
        if (key == 0) return -1;
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) % kSlots) {
            if (keys[slot] == key) return positions[slot];
            if (keys[slot] == 0) return -1;
        }
    }
};

const WordTable& table() {
    static const WordTable t;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Character classes of the token pattern. Under case-insensitive matching ICU closes [a-z] over
// case, which adds A-Z, U+017F (long s) and U+212A (Kelvin sign); [^a-z0-9\s] is everything else
// except ASCII digits and White_Space.

enum CharClass : std::uint8_t { kTail = 0, kLetter = 1, kSkip = 2, kOther = 3 /* not ASCII: decode */ };

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
    std::array<std::uint8_t, 256> c{};
    for (int i = 'a'; i <= 'z'; ++i) c[static_cast<std::size_t>(i)] = kLetter;
    for (int i = 'A'; i <= 'Z'; ++i) c[static_cast<std::size_t>(i)] = kLetter;
    for (int i = '0'; i <= '9'; ++i) c[static_cast<std::size_t>(i)] = kSkip;
    for (int i = 0x09; i <= 0x0D; ++i) c[static_cast<std::size_t>(i)] = kSkip;
    c[' '] = kSkip;
    for (int i = 0x80; i <= 0xFF; ++i) c[static_cast<std::size_t>(i)] = kOther;
    return c;
}
constexpr auto kByteClasses = makeByteClasses();

constexpr std::array<bool, 256> makeBreaks() {
    std::array<bool, 256> b{};
    for (char c : std::string_view(".;:!?()[]{}\"")) b[static_cast<unsigned char>(c)] = true;
    return b;
}
constexpr auto kAsciiBreaks = makeBreaks();

// The character starting at p (not ASCII; ill-formed bytes count as U+FFFD): its class, its
// length in bytes, and whether it is one of the quotation marks that end a sentence.
inline CharClass decodeClass(const unsigned char* p, const unsigned char* end, std::size_t& length, bool& isBreak) {
    std::int32_t k = 0;
    UChar32 c = 0;
    U8_NEXT(p, k, static_cast<std::int32_t>(std::min<std::ptrdiff_t>(end - p, 8)), c);
    length = static_cast<std::size_t>(k);
    isBreak = c == 0x2019 || c == 0x201C || c == 0x201D;
    if (c == 0x017F || c == 0x212A) return kLetter;
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return kSkip;
    return kTail;
}

// One token: its ranges, its word packed in lower case (0 when it cannot be a list word) and
// whether its tail ends a sentence.
struct ScannedToken {
    Token token;
    std::uint64_t key = 0;
    bool endsSentence = false;
};

// The matches of tokenWithPunctRegex, in order. ASCII letters of either case count as lower case,
// which lower-cased text makes no difference to and which lets ASCII text be scanned as it is.
template <typename Visit>
void forEachToken(std::string_view s, Visit&& visit) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = begin + s.size();
    const auto* p = begin;
    std::size_t length = 0;
    bool isBreak = false;
    while (p < end) {
        // Find the first letter.
        std::uint8_t cls = kByteClasses[*p];
        if (cls != kLetter) {
            if (cls == kOther && decodeClass(p, end, length, isBreak) == kLetter) {
                // a non-ASCII letter starts the token; handled below
            } else {
                p += cls == kOther ? length : 1;
                continue;
            }
        }
        ScannedToken t;
        t.token.begin = static_cast<std::size_t>(p - begin);
        std::size_t letters = 0;
        bool packable = true;
        while (p < end) {
            const unsigned char c = *p;
            cls = kByteClasses[c];
            if (cls == kLetter) {
                if (letters < 8) t.key |= std::uint64_t{static_cast<unsigned char>(c | 0x20)} << (8 * letters);
                ++letters;
                ++p;
            } else if (cls == kOther && decodeClass(p, end, length, isBreak) == kLetter) {
                packable = false;
                p += length;
            } else {
                break;
            }
        }
        if (!packable || letters > 8) t.key = 0;
        t.token.wordEnd = static_cast<std::size_t>(p - begin);
        while (p < end) {
            cls = kByteClasses[*p];
            if (cls == kTail) {
                t.endsSentence |= kAsciiBreaks[*p];
                ++p;
            } else if (cls == kOther && decodeClass(p, end, length, isBreak) == kTail) {
                t.endsSentence |= isBreak;
                p += length;
            } else {
                break;
            }
        }
        t.token.end = static_cast<std::size_t>(p - begin);
        visit(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Checksums

std::array<unsigned char, 32> sha256(const void* data, std::size_t size) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

bool isPhraseLength(std::size_t n) {
    return n >= 12 && n <= 24 && n % 3 == 0;
}

bool checksumOfIndices(std::span<const std::uint16_t> indices) {
    const std::size_t n = indices.size();
    if (!isPhraseLength(n)) return false;
    std::array<unsigned char, 33> bits{};
    std::size_t position = 0;
    for (std::uint16_t index : indices) {
        for (int b = 10; b >= 0; --b, ++position)
            if ((index >> b) & 1) bits[position / 8] |= static_cast<unsigned char>(0x80 >> (position % 8));
    }
    const std::size_t checksumBits = n / 3;
    const std::size_t entropyBytes = (11 * n - checksumBits) / 8;
    const auto digest = sha256(bits.data(), entropyBytes);
    const unsigned shift = static_cast<unsigned>(8 - checksumBits);
    return (bits[entropyBytes] >> shift) == (digest[0] >> shift);
}

std::optional<std::vector<std::uint16_t>> indicesOf(std::span<const std::string_view> words) {
    std::vector<std::uint16_t> out;
    out.reserve(words.size());
    for (std::string_view w : words) {
        const int index = table().find(w);
        if (index < 0) return std::nullopt;
        out.push_back(static_cast<std::uint16_t>(index));
    }
    return out;
}

std::optional<int> validLengthOfIndices(std::span<const std::uint16_t> run) {
    for (std::size_t k : {24u, 21u, 18u, 15u, 12u}) {
        if (k > run.size()) continue;
        for (std::size_t start = 0; start + k <= run.size(); ++start)
            if (checksumOfIndices(run.subspan(start, k))) return static_cast<int>(k);
    }
    return std::nullopt;
}

SecretFinding phraseFinding(bool valid, int count) {
    SecretFinding f;
    f.kind = valid ? SecretFinding::Kind::recoveryPhrase : SecretFinding::Kind::possibleRecoveryPhrase;
    f.severity = Severity::danger;
    f.summary = valid ? "Recovery phrase (" + std::to_string(count) + " words, valid checksum)"
                      : "Likely recovery phrase (" + std::to_string(count) + " wallet words in a row)";
    f.wordCount = count;
    return f;
}

SecretFinding keyFinding(SecretFinding::Kind kind, std::string summary) {
    SecretFinding f;
    f.kind = kind;
    f.severity = Severity::danger;
    f.summary = std::move(summary);
    return f;
}

void appendOnce(std::vector<SecretFinding>& answer, SecretFinding finding) {
    if (std::find(answer.begin(), answer.end(), finding) == answer.end()) answer.push_back(std::move(finding));
}

// ---------------------------------------------------------------------------------------------
// Linear scanners for the key patterns. In ASCII text a match of "\b<class>{m,n}\b" is exactly a
// maximal run of word characters ([A-Za-z0-9_]) of the right length made only of the class; in
// other text the pattern runs, but only after a cheap test shows that a match is possible.

constexpr std::array<std::int8_t, 256> makeBase58Map() {
    std::array<std::int8_t, 256> m{};
    for (auto& v : m) v = -1;
    for (std::size_t i = 0; i < base58Alphabet.size(); ++i)
        m[static_cast<unsigned char>(base58Alphabet[i])] = static_cast<std::int8_t>(i);
    return m;
}
constexpr auto kBase58Map = makeBase58Map();

bool isASCII(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

inline bool isAsciiWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool isBase58(char c) {
    return kBase58Map[static_cast<unsigned char>(c)] >= 0;
}
inline bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Calls visit(begin, end) for every maximal run of at least `minimum` bytes of the class. Looks at
// one byte in `minimum` where the text has no long run, so ordinary text costs little.
template <typename Pred, typename Visit>
void forEachLongRun(std::string_view s, std::size_t minimum, Pred&& inRun, Visit&& visit) {
    const std::size_t n = s.size();
    std::size_t i = 0;  // i is 0 or follows a byte outside the class
    while (minimum > 0 && i + minimum <= n) {
        const std::size_t probe = i + minimum - 1;
        if (!inRun(s[probe])) {
            i = probe + 1;
            continue;
        }
        std::size_t b = probe;
        while (b > i && inRun(s[b - 1])) --b;
        std::size_t e = probe + 1;
        while (e < n && inRun(s[e])) ++e;
        if (e - b >= minimum) visit(b, e);
        i = e + 1;
    }
}

template <typename Pred>
bool hasRun(std::string_view s, std::size_t minimum, Pred&& inRun) {
    bool found = false;
    forEachLongRun(s, minimum, inRun, [&](std::size_t, std::size_t) { found = true; });
    return found;
}

// Text::lowercased, faster on long texts that are mostly ASCII: ASCII stretches are lowered byte by
// byte and only the words holding other characters go through ICU's UTF-8 case mapping. Words
// are cut at ASCII white space, which is neither cased nor case-ignorable, so the one
// context-dependent mapping of the root locale (final sigma) sees the same context as in the whole
// text. Ill-formed bytes become U+FFFD, as in Text::lowercased.
std::string lowercasedText(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto lowerAscii = [](std::string& out, std::string_view piece) {
        const std::size_t at = out.size();
        out.append(piece);
        for (std::size_t k = at; k < out.size(); ++k)
            if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] | 0x20);
    };
    thread_local std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> caseMap(
        [] {
            UErrorCode status = U_ZERO_ERROR;
            UCaseMap* map = ucasemap_open("", 0, &status);
            return U_SUCCESS(status) ? map : nullptr;
        }(),
        ucasemap_close);
    if (!caseMap) return Text::lowercased(s);

    std::string out;
    out.reserve(s.size() + s.size() / 8);
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && static_cast<unsigned char>(s[j]) < 0x80) ++j;
        if (j == n) {
            lowerAscii(out, s.substr(i));
            break;
        }
        std::size_t b = j;
        while (b > i && !isSpace(s[b - 1])) --b;
        lowerAscii(out, s.substr(i, b - i));
        // The word holding the character, extended over following words while more such
        // characters come soon (text in another script is mapped in long pieces).
        std::size_t e = j;
        for (;;) {
            while (e < n && !isSpace(s[e])) ++e;
            std::size_t k = e;
            while (k < n && k < e + 64 && static_cast<unsigned char>(s[k]) < 0x80) ++k;
            if (k >= n || k >= e + 64) break;
            e = k;
        }
        std::string piece(s.substr(b, e - b));
        if (!Text::isValidUTF8(piece)) piece = Text::validUTF8(piece);
        const std::size_t at = out.size();
        out.resize(at + piece.size() * 3 + 16);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucasemap_utf8ToLower(caseMap.get(), out.data() + at, static_cast<int32_t>(out.size() - at), piece.data(),
                                 static_cast<int32_t>(piece.size()), &status);
        if (U_FAILURE(status)) {
            out.resize(at);
            out += Text::lowercased(piece);
        } else {
            out.resize(at + static_cast<std::size_t>(length));
        }
        i = e;
    }
    return out;
}

// Start of the up to `count` characters (grapheme clusters) of text that end at its end.
std::size_t startOfLastCharacters(std::string_view text, std::size_t count) {
    if (isASCII(text)) {
        std::size_t j = text.size();
        for (std::size_t k = 0; k < count && j > 0; ++k)
            j -= (j >= 2 && text[j - 1] == '\n' && text[j - 2] == '\r') ? 2 : 1;
        return j;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        return 0;
    }
    it->setText(ut, status);
    std::int32_t j = it->last();
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t p = it->previous();
        if (p == icu::BreakIterator::DONE) break;
        j = p;
    }
    it.reset();
    utext_close(ut);
    return static_cast<std::size_t>(std::max(j, 0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables and patterns

const std::vector<std::string_view>& words() {
    return table().words;
}

std::optional<int> wordIndex(std::string_view word) {
    const int index = table().find(word);
    if (index < 0) return std::nullopt;
    return index;
}

bool isWord(std::string_view word) {
    return table().find(word) >= 0;
}

const Rx::Regex& tokenWithPunctRegex() {
    static const Rx::Regex r = Rx::make(R"([a-z]+[^a-z0-9\s]*)", true);
    return r;
}
const Rx::Regex& hexKeyRegex() {
    static const Rx::Regex r = Rx::make(R"(\b(0x)?[0-9a-f]{64}\b)", true);
    return r;
}
const Rx::Regex& base58Regex() {
    static const Rx::Regex r = Rx::make(R"(\b[1-9A-HJ-NP-Za-km-z]{50,120}\b)");
    return r;
}
const Rx::Regex& keyContextRegex() {
    static const Rx::Regex r = Rx::make("(private|priv|secret|wallet|export|phantom|metamask|keypair|seed)", true);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Scanners

std::string lowercased(std::string_view text) {
    return lowercasedText(text);
}

std::vector<Token> tokens(std::string_view lower) {
    std::vector<Token> out;
    forEachToken(lower, [&](const ScannedToken& t) { out.push_back(t.token); });
    return out;
}

bool hasKeyContext(std::string_view lower) {
    // The only characters outside ASCII that match a letter of these words case-insensitively.
    if (lower.find("\xC5\xBF") != std::string_view::npos || lower.find("\xE2\x84\xAA") != std::string_view::npos)
        return Rx::test(keyContextRegex(), lower);
    static constexpr std::string_view kWords[] = {"priv",    "secret",   "wallet",  "export",
                                                  "phantom", "metamask", "keypair", "seed"};
    const std::size_t n = lower.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(lower[i] | 0x20);
        if (c != 'p' && c != 's' && c != 'w' && c != 'e' && c != 'm' && c != 'k') continue;
        for (std::string_view w : kWords) {
            if (w[0] != c || n - i < w.size()) continue;
            bool equal = true;
            for (std::size_t k = 1; k < w.size() && equal; ++k) {
                const char d = lower[i + k];
                equal = d == w[k] || (d >= 'A' && d <= 'Z' && static_cast<char>(d | 0x20) == w[k]);
            }
            if (equal) return true;
        }
    }
    return false;
}

std::vector<Rx::Range> base58Matches(std::string_view text) {
    std::vector<Rx::Range> out;
    if (!isASCII(text)) {
        if (hasRun(text, 50, isBase58)) return Rx::matchRanges(base58Regex(), text);
        return out;
    }
    forEachLongRun(text, 50, isAsciiWord, [&](std::size_t b, std::size_t e) {
        if (e - b <= 120 && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(b),
                                        text.begin() + static_cast<std::ptrdiff_t>(e), isBase58))
            out.push_back({b, e});
    });
    return out;
}

std::vector<Rx::Range> hexKeyMatches(std::string_view lower) {
    std::vector<Rx::Range> out;
    if (!isASCII(lower)) {
        if (hasRun(lower, 64, isHex)) return Rx::matchRanges(hexKeyRegex(), lower);
        return out;
    }
    forEachLongRun(lower, 64, isAsciiWord, [&](std::size_t b, std::size_t e) {
        std::string_view digits = lower.substr(b, e - b);
        if (digits.size() == 66 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
        if (digits.size() == 64 && std::all_of(digits.begin(), digits.end(), isHex)) out.push_back({b, e});
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Checksums and decoding

bool checksumValid(std::span<const std::string_view> words) {
    if (!isPhraseLength(words.size())) return false;
    auto indices = indicesOf(words);
    return indices && checksumOfIndices(*indices);
}

bool checksumValid(const std::vector<std::string>& words) {
    std::vector<std::string_view> views(words.begin(), words.end());
    return checksumValid(std::span<const std::string_view>(views));
}

std::optional<int> validPhraseLength(std::span<const std::string_view> run) {
    auto indices = indicesOf(run);
    if (!indices) {
        // A word outside the list can only sit outside every valid window; try the pieces between.
        std::optional<int> best;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= run.size(); ++i) {
            if (i < run.size() && isWord(run[i])) continue;
            if (i > start) {
                auto piece = indicesOf(run.subspan(start, i - start));
                if (auto k = validLengthOfIndices(*piece); k && (!best || *k > *best)) best = k;
            }
            start = i + 1;
        }
        return best;
    }
    return validLengthOfIndices(*indices);
}

std::optional<std::string> base58Decode(std::string_view text) {
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '1') ++zeros;
    std::vector<unsigned char> value;  // little-endian
    value.reserve(text.size());
    for (char ch : text) {
        const int digit = kBase58Map[static_cast<unsigned char>(ch)];
        if (digit < 0) return std::nullopt;
        unsigned carry = static_cast<unsigned>(digit);
        for (unsigned char& byte : value) {
            carry += static_cast<unsigned>(byte) * 58u;
            byte = static_cast<unsigned char>(carry & 0xFF);
            carry >>= 8;
        }
        while (carry > 0) {
            value.push_back(static_cast<unsigned char>(carry & 0xFF));
            carry >>= 8;
        }
    }
    std::string out(zeros, '\0');
    out.append(value.rbegin(), value.rend());
    return out;
}

bool checksumOK(std::string_view bytes) {
    if (bytes.size() < 5) return false;
    const std::size_t body = bytes.size() - 4;
    const auto once = sha256(bytes.data(), body);
    const auto twice = sha256(once.data(), once.size());
    return std::memcmp(twice.data(), bytes.data() + body, 4) == 0;
}

// ---------------------------------------------------------------------------------------------
// Scan

std::vector<SecretFinding> findRecoveryPhrases(std::string_view lower) {
    std::vector<std::vector<std::uint16_t>> candidates;
    std::vector<std::uint16_t> run;
    std::size_t tokenCount = 0;
    auto endRun = [&] {
        if (run.size() >= 12) candidates.push_back(run);
        run.clear();
    };
    const WordTable& t = table();
    forEachToken(lower, [&](const ScannedToken& token) {
        ++tokenCount;
        const int index = t.findKey(token.key);
        if (index < 0) {
            endRun();
            return;
        }
        run.push_back(static_cast<std::uint16_t>(index));
        if (token.endsSentence) endRun();
    });
    endRun();

    std::vector<SecretFinding> out;
    for (const auto& candidate : candidates) {
        const std::size_t w = candidate.size();
        if (isPhraseLength(w) && checksumOfIndices(candidate)) {
            out.push_back(phraseFinding(true, static_cast<int>(w)));
            continue;
        }
        // A run longer than a phrase may hold one beside list words of the surrounding text
        // ("wallet seed" before it, "done" after it): its windows are searched in any document,
        // at most five checksums per word. Only the weaker possible-phrase finding needs the text
        // to be little more than the run, or prose would raise it on every long run of list words.
        if (w > 12) {
            if (auto k = validLengthOfIndices(candidate)) {
                out.push_back(phraseFinding(true, *k));
                continue;
            }
        }
        if (tokenCount <= w + 8 && w <= 26) out.push_back(phraseFinding(false, static_cast<int>(w)));
    }
    return out;
}

std::vector<SecretFinding> scan(std::string_view text) {
    // ASCII text is scanned as it is (every scanner treats ASCII letters of both cases alike);
    // other text is lower-cased first, which may change its length.
    const bool ascii = isASCII(text);
    const std::string lowered = ascii ? std::string() : lowercasedText(text);
    const std::string_view lower = ascii ? text : std::string_view(lowered);
    std::vector<SecretFinding> answer = findRecoveryPhrases(lower);

    // Key context is only needed for a 64-byte Base58 key or a hexadecimal key; prose has neither.
    std::optional<bool> keyContext;
    auto hasContext = [&] {
        if (!keyContext) keyContext = hasKeyContext(lower);
        return *keyContext;
    };

    for (const Rx::Range& r : base58Matches(text)) {
        const std::string_view match = text.substr(r.begin, r.end - r.begin);
        const auto bytes = base58Decode(match);
        if (!bytes) continue;
        const std::size_t n = bytes->size();
        const auto first = static_cast<unsigned char>(n > 0 ? (*bytes)[0] : 0);
        if ((n == 37 || n == 38) && (first == 0x80 || first == 0xEF) && checksumOK(*bytes)) {
            appendOnce(answer, keyFinding(SecretFinding::Kind::bitcoinWIF, "Bitcoin private key in plain text (WIF)"));
        } else if (n == 82 && checksumOK(*bytes) &&
                   std::find(std::begin(extendedKeyPrefixes), std::end(extendedKeyPrefixes), match.substr(0, 4)) !=
                       std::end(extendedKeyPrefixes)) {
            appendOnce(answer,
                       keyFinding(SecretFinding::Kind::extendedPrivateKey,
                                  "Wallet master private key in plain text (" + std::string(match.substr(0, 4)) + ")"));
        } else if (n == 64 && hasContext()) {
            appendOnce(answer,
                       keyFinding(SecretFinding::Kind::solanaPrivateKey, "Possible Solana private key in plain text"));
        }
    }

    for (const Rx::Range& r : hexKeyMatches(lower)) {
        if (!hasContext()) break;
        const std::string_view before = lower.substr(0, r.begin);
        const std::string_view window = before.substr(startOfLastCharacters(before, 60));
        if (hasKeyContext(window)) {
            appendOnce(answer, keyFinding(SecretFinding::Kind::hexPrivateKey, "Private key in plain text (hex)"));
            break;
        }
    }
    return answer;
}

}  // namespace SecretDetector
}  // namespace korvane

std::size_t std::hash<korvane::SecretFinding>::operator()(const korvane::SecretFinding& f) const noexcept {
    std::size_t h = std::hash<std::string>()(f.summary);
    h = h * 31 + static_cast<std::size_t>(f.kind);
    h = h * 31 + static_cast<std::size_t>(f.severity);
    h = h * 31 + static_cast<std::size_t>(f.wordCount.value_or(-1));
    return h;
}
