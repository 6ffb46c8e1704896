// Feeds arbitrary bytes to the secret detector and checks the promises callers rely on: no crash,
// findings of danger with a word count exactly for phrases and a JSON form that reads back, the
// linear scanners giving exactly the matches of the patterns they stand for, and Base58 decoding
// that encodes back to the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Json.hpp"
#include "core/SecretDetector.hpp"
#include "fuzz/FuzzCheck.hpp"

namespace {
using korvane::fuzzing::require;

std::string base58Encode(std::string_view bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == '\0') ++zeros;
    std::string digits;  // little-endian base-58 digits
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = static_cast<unsigned char>(bytes[i]);
        for (char& d : digits) {
            carry += static_cast<unsigned>(static_cast<unsigned char>(d)) * 256u;
            d = static_cast<char>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<char>(carry % 58));
            carry /= 58;
        }
    }
    std::string out(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out += korvane::SecretDetector::base58Alphabet[static_cast<unsigned char>(*it)];
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const SecretFinding& f : SecretDetector::scan(text)) {
        require(f.severity == Severity::danger);
        const bool phrase =
            f.kind == SecretFinding::Kind::recoveryPhrase || f.kind == SecretFinding::Kind::possibleRecoveryPhrase;
        require(phrase == f.wordCount.has_value());
        if (phrase) require(*f.wordCount >= 12 && *f.wordCount <= 26);
        require(secretFindingFromJson(Json::parse(Json::dump(toJson(f)))) == f);
        require(f.signal().title() == f.summary);
    }

    if (size <= 4096) {
        const std::string lower = Text::lowercased(text);
        require(SecretDetector::lowercased(text) == lower);
        const auto byPattern = Rx::matchRanges(SecretDetector::tokenWithPunctRegex(), lower);
        const auto tokens = SecretDetector::tokens(lower);
        require(byPattern.size() == tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i)
            require(tokens[i].begin == byPattern[i].begin && tokens[i].end == byPattern[i].end &&
                    tokens[i].begin < tokens[i].wordEnd && tokens[i].wordEnd <= tokens[i].end);
        require(SecretDetector::hasKeyContext(lower) == Rx::test(SecretDetector::keyContextRegex(), lower));
        require(SecretDetector::base58Matches(text) == Rx::matchRanges(SecretDetector::base58Regex(), text));
        require(SecretDetector::hexKeyMatches(lower) == Rx::matchRanges(SecretDetector::hexKeyRegex(), lower));
    }

    if (size <= 256) {
        if (auto bytes = SecretDetector::base58Decode(text)) require(base58Encode(*bytes) == text);
    }
    return 0;
}
