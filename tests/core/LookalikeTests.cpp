#include <gtest/gtest.h>

#include <random>

#include <unicode/utf8.h>

#include "core/Core.hpp"
#include "core/Lookalike.hpp"

using namespace korvane;

namespace {

// Every string of up to `length` characters drawn from `alphabet`.
std::vector<std::string> allStrings(const std::vector<std::string>& alphabet, std::size_t length) {
    std::vector<std::string> out{""};
    std::vector<std::string> layer{""};
    for (std::size_t n = 0; n < length; ++n) {
        std::vector<std::string> next;
        for (const std::string& s : layer)
            for (const std::string& a : alphabet) next.push_back(s + a);
        out.insert(out.end(), next.begin(), next.end());
        layer = std::move(next);
    }
    return out;
}

void expectSameAnswers(const std::string& text, const std::vector<std::string>& names) {
    Lookalike::Candidate candidate(text);
    for (const std::string& name : names) {
        EXPECT_EQ(candidate.hasSkeleton(Text::skeleton(name)), Text::skeleton(text) == Text::skeleton(name))
            << text << " / " << name;
        EXPECT_EQ(candidate.isOneEditFrom(name), Text::levenshtein(text, name) == 1) << text << " / " << name;
    }
}

}  // namespace

// The folding letters and digits, their neighbours, case, hyphens and repeats, exhaustively.
TEST(Lookalike, AsciiSkeletonFoldsLikeTextSkeleton) {
    const std::vector<std::string> alphabet = {"r", "n", "R", "N", "v", "V", "m", "w", "i", "I", "1", "l",
                                               "0", "o", "9", "g", "-", "3", "e", "a"};
    for (const std::string& s : allStrings(alphabet, 4)) EXPECT_EQ(Lookalike::asciiSkeleton(s), Text::skeleton(s)) << s;
    EXPECT_EQ(Lookalike::asciiSkeleton("PayPa1-Login"), "paypalogln");
    EXPECT_EQ(Lookalike::asciiSkeleton("rnetamask"), "metamask");
    EXPECT_EQ(Lookalike::asciiSkeleton("vvallet"), "walet");
    EXPECT_EQ(Lookalike::asciiSkeleton("b1tc0in"), "bltcoln");
    EXPECT_FALSE(Lookalike::asciiSkeleton("a\r\nb"));
    EXPECT_FALSE(Lookalike::asciiSkeleton("caf\xC3\xA9"));
}

TEST(Lookalike, CandidateAnswersLikeTheTextHelpers) {
    const std::vector<std::string> names = {"zoom", "google", "calendly", "microsoft", "gotomeeting", "calcom"};
    // Near misses, ASCII and not, with combining marks, CR LF and ill-formed bytes.
    for (const char* text :
         {"", "zoom", "zoorn", "z00m", "zooom", "googel", "gogle", "goggle", "googlee", "calendy", "ca1endly",
          "microsofts", "rnicrosoft", "gotomeetlng", "calcorn", "ca-lcom", "z\xD0\xBE\xD0\xBEm", "g\xD0\xBEogle",
          "googl\xC3\xA9", "google\xCC\x81", "googl\xCC\x81", "e\xCC\x81\x65\xCC\x81\x65\xCC\x81\x65\xCC\x81\x65\xCC\x81",
          "\xE2\x84\xAAoom", "zoo\xE2\x84\xAA", "goo\r\ngle", "googl\r\n", "goo\xFFgle", "\xFF", "calendly\xF0\x9F\x98\x80"})
        expectSameAnswers(text, names);

    // Random texts over a small alphabet that mixes ASCII and other characters.
    const std::vector<std::string> alphabet = {"g", "o", "0", "l", "e", "z", "m", "r", "n", "c", "a", "-",
                                               "\xD0\xBE", "\xCC\x81", "\r", "\n", "\xE2\x84\xAA", "i", "1",
                                               "\xE2\x80\x8D",      // zero-width joiner
                                               "\xE1\x84\x80", "\xE1\x85\xA1",  // Hangul leading and vowel jamo
                                               "\xF0\x9F\x87\xBA",  // regional indicator
                                               "\xF0\x9F\x98\x80", "\xE0\xA4\x95", "\xE0\xA4\xBF", "\x01"};
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const std::size_t length = random() % 12;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        expectSameAnswers(text, names);
    }
}

// The candidate skips folding text whose skeleton cannot be ASCII: that holds because no character
// beyond ASCII, except the Kelvin sign, lower-cases to ASCII alone.
TEST(Lookalike, OnlyTheKelvinSignLowerCasesToASCII) {
    std::vector<UChar32> found;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        char buffer[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), length, c);
        const std::string lower = Text::lowercased(std::string_view(buffer, static_cast<std::size_t>(length)));
        bool ascii = true;
        for (char b : lower) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
        if (ascii) found.push_back(c);
    }
    EXPECT_EQ(found, std::vector<UChar32>{0x212A});
}
