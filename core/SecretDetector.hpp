// Finds wallet secrets in text: BIP-39 recovery phrases and private keys in their common plain-text
// encodings (WIF, extended private keys, hexadecimal and Base58 keys next to a key word). A finding
// names the kind of secret only; the secret itself is never copied into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

namespace korvane {

struct SecretFinding {
    enum class Kind {
        recoveryPhrase,          // BIP-39 words whose checksum is valid
        possibleRecoveryPhrase,  // a run of BIP-39 words without a valid checksum
        bitcoinWIF,              // Bitcoin private key in Wallet Import Format
        extendedPrivateKey,      // BIP-32 extended private key (xprv and relatives)
        hexPrivateKey,           // 64 hexadecimal digits next to a key word
        solanaPrivateKey,        // 64-byte Base58 key next to a key word
    };

    Kind kind = Kind::recoveryPhrase;
    Severity severity = Severity::danger;
    std::string summary;
    std::optional<int> wordCount;  // the two phrase kinds only

    // Severity and title of the finding, with the advice for its kind as detail.
    Signal signal() const;

    bool operator==(const SecretFinding&) const = default;
};

namespace secretKind {
inline constexpr SecretFinding::Kind allCases[] = {
    SecretFinding::Kind::recoveryPhrase, SecretFinding::Kind::possibleRecoveryPhrase,
    SecretFinding::Kind::bitcoinWIF,     SecretFinding::Kind::extendedPrivateKey,
    SecretFinding::Kind::hexPrivateKey,  SecretFinding::Kind::solanaPrivateKey};
// The JSON text of a kind, e.g. "bitcoinWIF".
std::string_view rawValue(SecretFinding::Kind kind);
std::optional<SecretFinding::Kind> fromRaw(std::string_view text);
}  // namespace secretKind

// {"kind", "severity", "summary"} plus "wordCount" when present. Decoding is strict (DecodeError).
nlohmann::json toJson(const SecretFinding& finding);
SecretFinding secretFindingFromJson(const nlohmann::json& j);

namespace SecretDetector {

inline constexpr std::size_t wordlistCount = 2048;

// Every secret in the text: phrase findings first, then Base58 keys in text order, then at most
// one hexadecimal key finding. Equal findings appear once.
std::vector<SecretFinding> scan(std::string_view text);

// True for a word of the BIP-39 English list (exact, lower case).
bool isWord(std::string_view word);
// The list position of a word; nothing when it is not in the list.
std::optional<int> wordIndex(std::string_view word);
// The word list in its standard order.
const std::vector<std::string_view>& words();

// True for a BIP-39 mnemonic of 12, 15, 18, 21 or 24 list words whose checksum is valid.
bool checksumValid(std::span<const std::string_view> words);
bool checksumValid(const std::vector<std::string>& words);

// Standard Base58 with the Bitcoin alphabet; nothing when a character is outside the alphabet.
// The bytes are returned as a byte string.
std::optional<std::string> base58Decode(std::string_view text);

inline constexpr std::string_view base58Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Characters that end a sentence when they follow a word.
inline constexpr std::string_view sentenceBreaks[] = {".", ";", ":", "!",  "?",      "(",      ")",     "[",
                                                      "]", "{", "}", "\"", "\u2019", "\u201C", "\u201D"};
// First four characters of the extended private keys that are reported.
inline constexpr std::string_view extendedKeyPrefixes[] = {"xprv", "yprv", "zprv", "tprv",
                                                           "uprv", "vprv", "Yprv", "Zprv"};

// The patterns the detector is defined by. The scan answers through linear scanners held equal
// to them (see the tests); the patterns themselves run only on texts the scanners cannot settle.
const Rx::Regex& tokenWithPunctRegex();  // "[a-z]+[^a-z0-9\s]*", case-insensitive
const Rx::Regex& hexKeyRegex();          // "\b(0x)?[0-9a-f]{64}\b", case-insensitive
const Rx::Regex& base58Regex();          // "\b[1-9A-HJ-NP-Za-km-z]{50,120}\b"
const Rx::Regex& keyContextRegex();      // "(private|priv|secret|...|seed)", case-insensitive

// A token of lower-cased text: a run of letters (the word) and the punctuation after it.
struct Token {
    std::size_t begin = 0;    // UTF-8 offset of the word
    std::size_t wordEnd = 0;  // end of the word, start of its tail
    std::size_t end = 0;      // end of the tail
    bool operator==(const Token&) const = default;
};
// The matches of tokenWithPunctRegex in order, found without the regular-expression engine.
std::vector<Token> tokens(std::string_view lower);
// True when keyContextRegex matches somewhere in the lower-cased text.
bool hasKeyContext(std::string_view lower);
// Byte ranges of the matches of base58Regex in the text (case kept).
std::vector<Rx::Range> base58Matches(std::string_view text);
// Byte ranges of the matches of hexKeyRegex in the lower-cased text.
std::vector<Rx::Range> hexKeyMatches(std::string_view lower);

// Text::lowercased of the text, computed faster for long mostly-ASCII texts.
std::string lowercased(std::string_view text);

// Phrase findings of a lower-cased text.
std::vector<SecretFinding> findRecoveryPhrases(std::string_view lower);
// The longest phrase length (24, 21, 18, 15, 12) of which some window of the run has a valid
// checksum; nothing when none has.
std::optional<int> validPhraseLength(std::span<const std::string_view> run);
// Base58Check: at least 5 bytes, the last 4 equal to the start of SHA-256(SHA-256(the rest)).
bool checksumOK(std::string_view bytes);

}  // namespace SecretDetector
}  // namespace korvane

template <>
struct std::hash<korvane::SecretFinding> {
    std::size_t operator()(const korvane::SecretFinding& f) const noexcept;
};
