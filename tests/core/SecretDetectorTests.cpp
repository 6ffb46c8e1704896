/*
 * Exercises SecretDetector::scan and the helpers it is built on: the BIP-39 English word list,
 * phrase checksums and window search, Base58 decoding with its checksum, and the rules that turn
 * WIF, extended, Solana and hex keys into findings. Most cases go through findingsOf, which checks
 * that each finding is graded danger and reduces it to kind, summary and word count so whole
 * result lists compare at once. Further tests pin the JSON form and warning text, show that no
 * finding repeats the secret, and call scan from several threads. The last part feeds fixed,
 * random and every-code-point texts to the linear scanners and the regular expressions they
 * replace, which must agree exactly.
 */
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "core/Crypto.hpp"
#include "core/Json.hpp"
#include "core/SecretDetector.hpp"
#include "core/data/Bip39English.hpp"

using namespace korvane;
namespace SD = korvane::SecretDetector;
using Kind = SecretFinding::Kind;

namespace {

// Joins times copies of word with separator between them; repeat("zoo", 3) gives "zoo zoo zoo" and
// a count of zero gives an empty string.
std::string repeat(std::string_view word, int times, std::string_view separator = " ") {
    std::string out;
    for (int i = 0; i < times; ++i) {
        if (i) out += separator;
        out += word;
    }
    return out;
}

const std::string kAbout = repeat("abandon", 11) + " about";  // valid, 12 words
const std::string kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";
const std::string kArt = repeat("abandon", 23) + " art";  // valid, 24 words
const std::string kInvalid12 = repeat("abandon", 12);     // checksum does not hold

// Real keys (the private key 0C28FCA3… of the Bitcoin wiki in its four WIF forms) and the master
// keys of BIP-32 test vector 1.
const std::string kWifMain = "5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ";
const std::string kWifMainCompressed = "KwdMAjGmerYanjeui5SHS7JkmpZvVipYvB2LJGU1ZxJwYvP98617";
const std::string kWifTest = "91gGn1HgSap6CbU12F6z3pJri26xzp7Ay1VW6NHCoEayNXwRpu2";
const std::string kWifTestCompressed = "cMzLdeGd5vEqxB8B6VFQoRopQ3sLAAvEzDAoQgvX54xwofSWj1fx";
const std::string kXprv =
    "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi";
const std::string kXpub =
    "xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TMg7usUDFdp6W1EGMcet8";
// 64 random bytes in Base58.
const std::string kSolanaKey =
    "3Kw5S4YMLGVfiQ7w2w6kPDdhTv1qNn7u12MK7kfvk6fRE5fbkJ8UkoNRZTR8PkRVM8iL7JdrCWUbNdJpe219NkMt";
// 64 hex digits, used both with and without a key word nearby.
const std::string kHex = "4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318";

// Plain prose used to surround phrases and keys so the detector meets them inside a longer
// document.
const std::string kProse =
    "The committee met on Tuesday to review the budget. After a long discussion about the schedule, the members "
    "agreed that the new library should open in the spring, and that the old building would be sold at auction.";

// A finding without its severity, compared field by field; PrintTo lets gtest show it by kind name
// in failure messages.
struct Expected {
    Kind kind;
    std::string summary;
    std::optional<int> wordCount;
    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << secretKind::rawValue(e.kind) << " \"" << e.summary << "\"";
    if (e.wordCount) *os << " " << *e.wordCount;
}

// Keeps the order scan returns, so each expected list also fixes the order of findings.
std::vector<Expected> findingsOf(std::string_view text) {
    std::vector<Expected> out;
    for (const SecretFinding& f : SD::scan(text)) {
        EXPECT_EQ(f.severity, Severity::danger);
        out.push_back({f.kind, f.summary, f.wordCount});
    }
    return out;
}

// Summary of a phrase whose checksum holds; phrase(12) reads "Recovery phrase (12 words, valid
// checksum)".
Expected phrase(int n) {
    return {Kind::recoveryPhrase, "Recovery phrase (" + std::to_string(n) + " words, valid checksum)", n};
}
// Summary of a run of list words reported without a valid checksum.
Expected likely(int n) {
    return {Kind::possibleRecoveryPhrase, "Likely recovery phrase (" + std::to_string(n) + " wallet words in a row)",
            n};
}
const Expected kWif{Kind::bitcoinWIF, "Bitcoin private key in plain text (WIF)", std::nullopt};
const Expected kHexFinding{Kind::hexPrivateKey, "Private key in plain text (hex)", std::nullopt};
const Expected kSolana{Kind::solanaPrivateKey, "Possible Solana private key in plain text", std::nullopt};
Expected master(std::string prefix) {
    return {Kind::extendedPrivateKey, "Wallet master private key in plain text (" + prefix + ")", std::nullopt};
}

// Writes each word on its own line behind its number and the style, so numbered("legal winner", ".
// ") gives "1. legal\n2. winner\n".
std::string numbered(std::string_view phrase, std::string_view style) {
    std::string out;
    int n = 0;
    std::size_t i = 0;
    while (i < phrase.size()) {
        std::size_t j = phrase.find(' ', i);
        if (j == std::string_view::npos) j = phrase.size();
        out += std::to_string(++n) + std::string(style) + std::string(phrase.substr(i, j - i)) + "\n";
        i = j + 1;
    }
    return out;
}

// Puts a at position, or b if a is already there, so the key differs from the original in exactly
// that one place.
std::string withChangedCharacter(std::string key, std::size_t position) {
    key[position] = key[position] == 'a' ? 'b' : 'a';
    return key;
}

}  // namespace

TEST(SecretDetector, WordList) {
    // The hash pins the embedded word list, so an edited or reordered list fails here before any
    // phrase test.
    EXPECT_EQ(Crypto::sha256Hex(data::bip39English()),
              "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
    ASSERT_EQ(SD::words().size(), SD::wordlistCount);
    EXPECT_EQ(SD::words().front(), "abandon");
    EXPECT_EQ(SD::words().back(), "zoo");
    // wordIndex maps every word back to its own position, a round trip over the whole list.
    for (std::size_t i = 0; i < SD::words().size(); ++i) ASSERT_EQ(SD::wordIndex(SD::words()[i]), static_cast<int>(i));
    // isWord accepts only exact lower-case words: a capital, a prefix, a longer word, two joined
    // words, a trailing blank and an embedded NUL all fail.
    for (std::string_view w : {std::string_view("Abandon"), std::string_view("abando"), std::string_view("abandons"),
                               std::string_view(""), std::string_view("zoo "), std::string_view("abandonabandon"),
                               std::string_view("zo"), std::string_view("zoo\0", 4), std::string_view("abandon\0", 8)})
        EXPECT_FALSE(SD::isWord(w)) << w;
}

TEST(SecretDetector, RecoveryPhrases) {
    const std::string eleven = repeat("abandon", 11);
    // A full stop after the sixth word splits the twelve into two runs of six, too short to
    // report.
    const std::string splitAtSix = repeat("abandon", 5) + " abandon. " + repeat("abandon", 5) + " about";
    std::string upper = kAbout;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string longText = kProse + " " + kProse + " " + kLegal + ". " + kProse;
    const std::string run25 = kArt + " zoo";
    const std::string run27 = repeat("zoo", 27);

    // Commas, dashes, numbering and curly quotes around the phrase keep the run together, while a
    // colon or an apostrophe inside it breaks it. A run whose checksum fails is reported as likely
    // only when little other text surrounds it. A 25-word run holding a valid 24-word window
    // reports that window from either end, and 26 words with no valid window are still likely.
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {kAbout, {phrase(12)}},
        {kLegal, {phrase(12)}},
        {kArt, {phrase(24)}},
        {longText, {phrase(12)}},
        {upper, {phrase(12)}},
        {repeat("abandon", 11, ", ") + ", about", {phrase(12)}},
        {repeat("abandon", 11, " - ") + " - about", {phrase(12)}},
        {numbered(kAbout, ". "), {phrase(12)}},
        {numbered(kAbout, ") "), {phrase(12)}},
        {"Seed: \u201C" + kLegal + "\u201D", {phrase(12)}},
        {splitAtSix, {}},
        {repeat("abandon", 11) + ": about", {}},
        {repeat("abandon", 11) + "\u2019 about", {}},
        {kInvalid12, {likely(12)}},
        {"my words: " + kInvalid12 + " ok", {likely(12)}},
        {kProse + " " + kInvalid12, {}},  // more than 20 tokens around the run
        {eleven, {}},
        {run25, {phrase(24)}},
        {"zoo " + kArt, {phrase(24)}},
        {repeat("abandon", 26), {likely(26)}},
        {run27, {}},
        {kAbout + ".\n\n" + kLegal, {phrase(12), phrase(12)}},
        {"", {}},
        {"123 456 ... !!!", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(findingsOf(text), expected) << text;
    // validPhraseLength on 27 copies of zoo gives no length, matching the empty result for run27
    // above.
    EXPECT_FALSE(SD::validPhraseLength(std::vector<std::string_view>(27, "zoo")));
}

TEST(SecretDetector, RunOfTwentyFourWithValidTwelve) {
    // A run of 24 whose checksum fails holds valid windows of 15 (at the start) and 12 words (at
    // positions 0, 2 and 12): when the text is little more than the run the longest one is reported.
    const std::string run = kAbout + " " + kLegal;
    // kAbout followed by kLegal: the first 15 words form the longest valid window, so one 15-word
    // phrase is reported instead of the 12-word ones.
    EXPECT_EQ(findingsOf(run), (std::vector<Expected>{phrase(15)}));
    std::vector<std::string> words;
    // Splits on single blanks into the same words scan sees.
    for (std::size_t i = 0, j; i < run.size(); i = j + 1) {
        j = run.find(' ', i);
        if (j == std::string::npos) j = run.size();
        words.push_back(run.substr(i, j - i));
    }
    // The 24 words taken whole fail the checksum, so the 15 must come from the window search.
    EXPECT_FALSE(SD::checksumValid(words));
    std::vector<std::string_view> views(words.begin(), words.end());
    EXPECT_EQ(SD::validPhraseLength(views), 15);
    views.erase(views.begin());  // the 15-word window is gone, three 12-word ones remain
    EXPECT_EQ(SD::validPhraseLength(views), 12);
    // Inside a long document the windows are searched as well.
    EXPECT_EQ(findingsOf(kProse + " " + kProse + ". " + run), (std::vector<Expected>{phrase(15)}));
}

TEST(SecretDetector, PhraseBesideListWordsInALongDocument) {
    // Notes as people write them: a heading whose last words are list words ("safe", "wallet",
    // "seed", "phrase") runs into the phrase, so the run is longer than the phrase itself.
    const std::string page = kProse + "\n" + kProse + "\n" + kProse + "\n";
    // A heading whose last words are on the list still lets the phrase be found, and so does a
    // list word after it. The same heading beside an invalid run, or forty repeats of one word,
    // gives no finding in a long page.
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {page + "Wallet backup, keep it safe\n" + kLegal + "\n" + page, {phrase(12)}},
        {page + "My Ledger wallet seed\n" + kLegal + "\n" + page, {phrase(12)}},
        {page + "seed phrase\n" + kArt + " zoo\n" + page, {phrase(24)}},
        {page + kLegal + " then " + page, {phrase(12)}},  // a list word after the phrase
        // Twelve list words with a bad checksum beside list words in prose stay quiet.
        {page + "Wallet backup, keep it safe\n" + kInvalid12 + "\n" + page, {}},
        {page + repeat("zoo", 40) + "\n" + page, {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(findingsOf(text), expected) << text;
}

TEST(SecretDetector, ChecksumValid) {
    // Splits on blanks and drops empty pieces, so the empty text yields no words at all.
    auto split = [](std::string_view text) {
        std::vector<std::string> out;
        for (std::size_t i = 0, j; i <= text.size(); i = j + 1) {
            j = text.find(' ', i);
            if (j == std::string_view::npos) j = text.size();
            if (j > i) out.emplace_back(text.substr(i, j - i));
        }
        return out;
    };
    // 11- and 14-word inputs fail on length and 15 abandon fails its checksum; twelve zoo fails
    // while eleven zoo and wrong passes, and a capital, an extra letter or a trailing NUL breaks
    // the last word.
    const std::vector<std::pair<std::string, bool>> cases = {
        {kAbout, true},
        {kLegal, true},
        {kArt, true},
        {repeat("abandon", 14) + " abandon", false},
        {repeat("zoo", 11) + " wrong", true},  // BIP-39 vector: entropy of all ones
        {repeat("zoo", 12), false},
        {repeat("abandon", 11) + " About", false},
        {repeat("abandon", 11) + " aboutt", false},
        {repeat("abandon", 11) + std::string(" about\0", 7), false},
        {repeat("abandon", 10) + " about", false},
        {repeat("abandon", 13) + " about", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(SD::checksumValid(split(text)), valid) << text;
}

// Keys count only as whole words: a trailing digit or a leading underscore hides them. One finding
// is made per kind, so a repeated key, both forms of the same WIF key or two different hex keys
// give a single finding. An extended public key is never reported, and the 64-byte Base58 key and
// the hex key are reported only with a key word near them.
TEST(SecretDetector, PrivateKeys) {
    // The distance from the start of the key word to the hex key is counted in characters and may
    // be at most 60: seven letters and 53 blanks pass, 54 do not. A CR LF pair and a letter with
    // its combining accent each count as one, so priv, the line break and 55 blanks make exactly
    // 60.
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {kWifMain, {kWif}},
        {kWifMainCompressed, {kWif}},
        {"testnet: " + kWifTest, {kWif}},
        {"(" + kWifTestCompressed + ")", {kWif}},
        {withChangedCharacter(kWifMain, 20), {}},
        {withChangedCharacter(kWifMainCompressed, 51), {}},
        {kWifMain + " and again " + kWifMain, {kWif}},
        {kWifMain + " " + kWifMainCompressed, {kWif}},
        {kWifMain + "0", {}},  // no word boundary after the key
        {"_" + kWifMain, {}},
        {kXprv, {master("xprv")}},
        {withChangedCharacter(kXprv, 60), {}},
        {kXpub, {}},
        {"wallet export: " + kSolanaKey, {kSolana}},
        {kSolanaKey, {}},
        {kSolanaKey + " from my Phantom", {kSolana}},
        {"private key: " + kHex, {kHexFinding}},
        {"PRIVATE KEY = 0x" + kHex, {kHexFinding}},
        {"private key: " + kHex + "\nprivate key: " + kHex.substr(1) + "a", {kHexFinding}},
        {"private" + std::string(54, ' ') + kHex, {}},  // the key word starts 61 characters before
        {"private" + std::string(53, ' ') + kHex, {kHexFinding}},
        {"priv\r\n" + std::string(55, ' ') + kHex, {kHexFinding}},  // CR LF is one character
        {"priv\r\n" + std::string(56, ' ') + kHex, {}},
        {"prive\u0301" + std::string(55, ' ') + kHex, {kHexFinding}},  // e and its accent are one character
        {"prive\u0301" + std::string(56, ' ') + kHex, {}},
        {"seed " + kHex + "00", {}},
        {kHex, {}},
        {"transaction hash " + kHex + ", wallet elsewhere", {}},
        {kLegal + "\n" + kWifMain + "\nprivate: " + kHex, {phrase(12), kWif, kHexFinding}},
        {"private key: " + kHex + " " + kXprv + " " + kWifMain, {master("xprv"), kWif, kHexFinding}},
    };
    // In both mixed inputs the findings follow the kind, phrase then extended key, WIF and hex,
    // whatever order the text has.
    for (const auto& [text, expected] : cases) EXPECT_EQ(findingsOf(text), expected) << text;
}

TEST(SecretDetector, Base58) {
    // Each leading 1 becomes a zero byte and the rest is read as a base-58 number: 5 is digit 4
    // and Q digit 23, so 5Q is 4*58+23 = 255.
    EXPECT_EQ(SD::base58Decode(""), std::string());
    EXPECT_EQ(SD::base58Decode("1"), std::string(1, '\0'));
    EXPECT_EQ(SD::base58Decode("111"), std::string(3, '\0'));
    EXPECT_EQ(SD::base58Decode("2"), std::string(1, '\1'));
    EXPECT_EQ(SD::base58Decode("z"), std::string(1, '\x39'));
    EXPECT_EQ(SD::base58Decode("9"), std::string(1, '\x08'));
    EXPECT_EQ(SD::base58Decode("5Q"), std::string(1, '\xff'));
    EXPECT_EQ(SD::base58Decode("1LUv"), std::string("\0\xff\xff", 3));
    EXPECT_EQ(SD::base58Decode("JxF12TrwUP45BMd"), std::string("Hello World"));
    // Characters outside the alphabet, non-ASCII bytes and blanks make the decode fail.
    for (std::string_view bad : {"0", "O", "I", "l", "abc0", "+", "\xC3\xA9", "a b"})
        EXPECT_FALSE(SD::base58Decode(bad)) << bad;
    // 44 z digits make a number just below 58^44, which needs 33 bytes.
    EXPECT_EQ(SD::base58Decode(std::string(44, 'z'))->size(), 33u);

    const std::string wif = *SD::base58Decode(kWifMain);
    // checksumOK checks the last four bytes against the rest: one flipped bit fails, and so do
    // four bytes with nothing before them and an empty input.
    EXPECT_TRUE(SD::checksumOK(wif));
    std::string broken = wif;
    broken[10] ^= 1;
    EXPECT_FALSE(SD::checksumOK(broken));
    EXPECT_FALSE(SD::checksumOK(wif.substr(wif.size() - 4)));
    EXPECT_FALSE(SD::checksumOK(""));
}

// Each finding's JSON, title and detail must not contain the secret or any 12-character slice of
// it taken every six characters; for a 51-character WIF key those are the slices starting at 0, 6
// and so on up to 36.
TEST(SecretDetector, FindingsNeverHoldTheSecret) {
    const std::vector<std::pair<std::string, std::string>> secrets = {
        {kLegal, kLegal},
        {kInvalid12, kInvalid12},
        {kWifMain, kWifMain},
        {kXprv, kXprv},
        {"phantom " + kSolanaKey, kSolanaKey},
        {"private key " + kHex, kHex},
    };
    for (const auto& [text, secret] : secrets) {
        const auto findings = SD::scan(text);
        ASSERT_EQ(findings.size(), 1u) << text;
        const Signal s = findings[0].signal();
        for (const std::string& shown : {Json::dump(toJson(findings[0])), s.title(), s.detail()}) {
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
            for (std::size_t i = 0; i + 12 <= secret.size(); i += 6)
                EXPECT_EQ(shown.find(secret.substr(i, 12)), std::string::npos) << shown;
        }
    }
}

TEST(SecretDetector, FindingJsonAndSignal) {
    const SecretFinding phraseFinding = SD::scan(kAbout).at(0);
    // A phrase finding stores its kind by name, danger as 2 and the word count; a key finding
    // leaves wordCount out, and both decode back to equal findings.
    EXPECT_EQ(toJson(phraseFinding), (nlohmann::json{{"kind", "recoveryPhrase"},
                                                     {"severity", 2},
                                                     {"summary", "Recovery phrase (12 words, valid checksum)"},
                                                     {"wordCount", 12}}));
    EXPECT_EQ(secretFindingFromJson(toJson(phraseFinding)), phraseFinding);
    const SecretFinding key = SD::scan(kWifMain).at(0);
    EXPECT_FALSE(toJson(key).contains("wordCount"));
    EXPECT_EQ(secretFindingFromJson(toJson(key)), key);
    // The findings from the two forms of one WIF key hash alike.
    EXPECT_EQ(std::hash<SecretFinding>()(key), std::hash<SecretFinding>()(SD::scan(kWifMainCompressed).at(0)));

    EXPECT_EQ(phraseFinding.signal(),
              Signal(Severity::danger, "Recovery phrase (12 words, valid checksum)",
                     "Anyone who reads this phrase controls the wallet. Infostealers search files, screenshots and the "
                     "clipboard for exactly this. Move the funds to a new wallet if this file was ever synced, shared "
                     "or exposed, then delete it."));
    EXPECT_EQ(key.signal().detail(),
              "A private key in plain text gives full control over the funds. Remove it from this location and "
              "consider moving the funds to a fresh key.");
    // A likely phrase carries the same warning detail as a phrase with a valid checksum.
    EXPECT_EQ(SD::scan(kInvalid12).at(0).signal().detail(), phraseFinding.signal().detail());

    // An unknown kind, a severity out of range, a missing severity, a word count given as a string
    // and a non-object all throw DecodeError.
    for (const char* bad :
         {R"({"kind":"seed","severity":2,"summary":"x"})", R"({"kind":"bitcoinWIF","severity":3,"summary":"x"})",
          R"({"kind":"bitcoinWIF","summary":"x"})",
          R"({"kind":"bitcoinWIF","severity":2,"summary":"x","wordCount":"12"})", R"([])"})
        EXPECT_THROW(secretFindingFromJson(nlohmann::json::parse(bad)), DecodeError) << bad;
}

TEST(SecretDetector, CallableFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> counts(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                counts[static_cast<std::size_t>(t)] += static_cast<int>(SD::scan(kLegal + " " + kWifMain).size());
        });
    for (auto& t : threads) t.join();
    for (int c : counts) EXPECT_EQ(c, 100);
}

// ---------------------------------------------------------------------------------------------
// The linear scanners stand for the patterns: they must give exactly the same answers.

namespace {

// Rebuilds the token list from the regular expressions: each match of the token pattern gives its
// start, the end of the first run of letters inside it (or the start again when there is none) and
// its end.
std::vector<SD::Token> tokensByPattern(std::string_view lower) {
    std::vector<SD::Token> out;
    const Rx::Regex letters = Rx::make("[a-z]+", true);
    for (const Rx::Range& r : Rx::matchRanges(SD::tokenWithPunctRegex(), lower)) {
        const auto word = Rx::matchRanges(letters, lower.substr(r.begin, r.end - r.begin));
        out.push_back({r.begin, r.begin + (word.empty() ? 0 : word[0].end), r.end});
    }
    return out;
}

// Compares each linear scanner with its pattern: lower-casing, tokens, key context, Base58 runs
// and hex keys. Base58 runs are searched in the original text, where case matters, the others in
// the lower-cased copy.
void expectScannersAgree(const std::string& text) {
    const std::string lower = Text::lowercased(text);
    ASSERT_EQ(SD::lowercased(text), lower) << text;
    ASSERT_EQ(SD::tokens(lower), tokensByPattern(lower)) << text;
    ASSERT_EQ(SD::hasKeyContext(lower), Rx::test(SD::keyContextRegex(), lower)) << text;
    ASSERT_EQ(SD::base58Matches(text), Rx::matchRanges(SD::base58Regex(), text)) << text;
    ASSERT_EQ(SD::hexKeyMatches(lower), Rx::matchRanges(SD::hexKeyRegex(), lower)) << text;
}

// Pieces that exercise every class boundary: letters, the two non-ASCII letters of the
// case-insensitive class, digits, ASCII and Unicode white space, sentence breaks, combining marks,
// characters outside the Basic Multilingual Plane, ill-formed bytes and key material.
const std::vector<std::string> kPieces = {"abandon",
                                          "Zoo",
                                          "a",
                                          "x",
                                          "q",
                                          "0",
                                          "7",
                                          "0x",
                                          "_",
                                          " ",
                                          "\t",
                                          "\n",
                                          "\r\n",
                                          "\u00A0",
                                          "\u2028",
                                          "\u3000",
                                          ".",
                                          ",",
                                          "-",
                                          ";",
                                          "(",
                                          "\"",
                                          "\u2019",
                                          "\u201C",
                                          "\u201D",
                                          "\u017F",
                                          "\u212A",
                                          "\u00DF",
                                          "\u0130",
                                          "\u0131",
                                          "\u00E9",
                                          "e\u0301",
                                          "\u0301",
                                          "\u0600",
                                          "\U0001F600",
                                          "\U0001D400",
                                          "\xFF",
                                          "\xC3",
                                          "\xE2\x80",
                                          "priv",
                                          "\u017Fecret",
                                          "S\u212Aeed",
                                          "METAMASK",
                                          "wallet",
                                          kHex.substr(0, 16),
                                          kHex,
                                          "5Hue",
                                          kWifMain,
                                          kSolanaKey.substr(0, 40),
                                          "\u0660",
                                          "\uFF21",
                                          "\u00AA",
                                          "\u02B0",
                                          "\u1E9E",
                                          "\uFB06",
                                          "\u03A3",
                                          "\u0130",
                                          "\u0345",
                                          "\u00AD"};

}  // namespace

TEST(SecretDetectorScanners, SingleCodePointClassesMatchThePattern) {
    // Every code point, alone and between letters, is classified as the pattern classifies it.
    std::string text;
    // Writes every code point except surrogates as a, the point, b, the point, and compares the
    // two tokenizers whenever the batch passes 60000 bytes or the last code point is reached, so
    // the whole range is covered in bounded pieces.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        icu::UnicodeString u(static_cast<UChar32>(c));
        std::string utf8;
        u.toUTF8String(utf8);
        text += "a" + utf8 + "b" + utf8;
        if (text.size() > 60000 || c == 0x10FFFF) {
            ASSERT_EQ(SD::tokens(text), tokensByPattern(text)) << "near U+" << std::hex << static_cast<unsigned>(c);
            text.clear();
        }
    }
}

TEST(SecretDetectorScanners, RandomTextsMatchThePatterns) {
    // A fixed seed makes every run build the same texts.
    std::mt19937 random(20260101);
    // 3000 texts of up to 39 pieces, chosen to land on class boundaries and key material.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 40);
        for (int i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
        expectScannersAgree(text);
    }
    // Random bytes.
    for (int round = 0; round < 500; ++round) {
        // Then 500 strings of up to 199 arbitrary bytes, which may be ill-formed UTF-8.
        std::string text(random() % 200, '\0');
        for (char& c : text) c = static_cast<char>(random() % 256);
        expectScannersAgree(text);
    }
}

TEST(SecretDetectorScanners, RealTextsMatchThePatterns) {
    // Realistic texts: prose, a numbered backup note, several scripts and languages, Markdown, an
    // environment file with keys, Greek sigma and dotted I, folded letters and joiners, and the
    // word list itself.
    const std::vector<std::string> texts = {
        kProse,
        "Backup your wallet! Write down: 1. legal 2. winner 3. thank \u2014 \u201Cnever\u201D share them (really).",
        "Stra\u00DFe, \u00C4rger und \u00FCberm\u00E4\u00DFig \u2013 \u00ABGr\u00FC\u00DFe\u00BB aus K\u00F6ln; "
        "\u0130stanbul ve \u0131\u015F\u0131k. \u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! "
        "\u3053\u3093\u306B\u3061\u306F\u4E16\u754C\u3002 \u0645\u0631\u062D\u0628\u0627 \u0661\u0662\u0663.",
        "# Title\n\n- item one\n- item_two `code()` [link](https://example.com/a?b=c)\n\n```\nint x = 0x1f;\n```\n",
        "export PRIVATE_KEY=" + kHex + "\nSOL=" + kSolanaKey + "\nWIF=" + kWifMainCompressed + "\n",
        "\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3. A\u03A3 b \u03A3\u0391 A \u03A3 x\u03A3\u0301y I\u0307 "
        "\u0130I",
        "caf\u00E9 na\u00EFve r\u00E9sum\u00E9 \u017Fecret K\u212Aeypair \uFB06op \U0001F600 wallet\u200Dseed",
        std::string(SD::words().front()) + " " + std::string(data::bip39English().substr(0, 4000)),
    };
    for (const std::string& t : texts) expectScannersAgree(t);
}
