#include <gtest/gtest.h>

#include "core/SecretDetector.hpp"
#include "core/TextLayout.hpp"

using namespace korvane;
using TextLayout::Word;

namespace {

// Words of one line, placed from `left` on with 8 px per letter and a 5 px space: how a line of
// 14 px interface text (20 px line box) comes out of recognition.
void line(std::vector<Word>& words, int number, int left, const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(' ', begin);
        if (end == std::string::npos) end = text.size();
        const int width = static_cast<int>(end - begin) * 8;
        words.push_back({text.substr(begin, end - begin), number, 20, left, left + width});
        left += width + 5;
        begin = end + 1;
    }
}

}  // namespace

TEST(TextLayout, ReadsColumnsSideBySideASecondTime) {
    // A sidebar beside a note whose phrase takes two lines: the rows thread sidebar items into it.
    std::vector<Word> words;
    line(words, 0, 24, "Recipes");
    line(words, 0, 320, "Wallet backup, keep it safe");
    line(words, 1, 24, "Ideas");
    line(words, 1, 320, "legal winner thank year wave sausage");
    line(words, 2, 24, "Reading list");
    line(words, 2, 320, "worth useful legal winner thank yellow");
    line(words, 3, 24, "Work");

    const std::string text = TextLayout::readings(words);
    const auto readings = TextLayout::split(text);
    ASSERT_EQ(readings.size(), 2u) << text;
    EXPECT_EQ(readings[0],
              "Recipes Wallet backup, keep it safe\nIdeas legal winner thank year wave sausage\n"
              "Reading list worth useful legal winner thank yellow\nWork");
    EXPECT_EQ(readings[1],
              "Recipes\nIdeas\nReading list\nWork\nWallet backup, keep it safe\n"
              "legal winner thank year wave sausage\nworth useful legal winner thank yellow");
    EXPECT_TRUE(SecretDetector::scan(readings[0]).empty());
    EXPECT_EQ(SecretDetector::scan(readings[1]).at(0).summary, "Recovery phrase (12 words, valid checksum)");
}

TEST(TextLayout, OneColumnIsOneReading) {
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> lines;  // left edge and text, one per line
    } cases[] = {
        {"paragraph", {{320, "The committee met on Tuesday"}, {320, "to review the budget."}}},
        // Centred lines start at different places but overlap one another.
        {"centred", {{400, "legal winner thank year wave sausage"}, {380, "worth useful legal winner thank yellow"}}},
        // A title above a sidebar and a page joins them into one column.
        {"spanning title", {{0, "Notes app with a very long title across the whole window"}, {24, "Ideas"}, {320, "Text"}}},
    };
    for (const auto& c : cases) {
        std::vector<Word> words;
        int number = 0;
        for (const auto& [left, text] : c.lines) line(words, number++, left, text);
        const std::string text = TextLayout::readings(words);
        EXPECT_EQ(TextLayout::split(text).size(), 1u) << c.name << ": " << text;
    }
    EXPECT_EQ(TextLayout::readings({}), "");
    EXPECT_EQ(TextLayout::split(""), std::vector<std::string>{""});
}

TEST(TextLayout, GridNumberedRowByRowReadsInOrderFirst) {
    // Twelve words in a grid of three columns numbered along the rows, as wallets show a phrase:
    // the first reading keeps the order; the second, column by column, does not.
    const char* phrase[] = {"legal", "winner", "thank", "year",   "wave",  "sausage",
                            "worth", "useful", "legal", "winner", "thank", "yellow"};
    std::vector<Word> words;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            const int n = row * 3 + column;
            line(words, row, 40 + column * 160, std::to_string(n + 1) + ". " + phrase[n]);
        }
    const auto readings = TextLayout::split(TextLayout::readings(words));
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(SecretDetector::scan(readings[0]).at(0).summary, "Recovery phrase (12 words, valid checksum)");
    EXPECT_EQ(readings[1].rfind("1. legal\n4. year\n7. worth\n10. winner\n2. winner", 0), 0u) << readings[1];
}
