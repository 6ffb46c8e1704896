#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/RtfText.hpp"
#include "core/SecretDetector.hpp"

using namespace korvane;

namespace {

const std::string kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";

// Binary mode passes the file's bytes, line ends included, to the parser unchanged.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_FIXTURES) + "/rtf/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(RtfText, DocumentsWrittenByRealWriters) {
    // LibreOffice (soffice --convert-to rtf) and pandoc, from the same note: the phrase under a
    // heading of list words, accents, curly quotes, CJK and an emoji (a surrogate pair).
    for (const std::string name : {"libreoffice-note.rtf", "pandoc-note.rtf"}) {
        const auto text = RtfText::plainText(fixture(name));
        ASSERT_TRUE(text) << name;
        EXPECT_NE(text->find(kLegal), std::string::npos) << name;
        EXPECT_NE(text->find("Caf\u00E9 notes \u2014 \u201Cquoted\u201D text, na\u00EFve r\u00E9sum\u00E9, "
                             "\u65E5\u672C\u8A9E and \U0001F600 emoji."),
                  std::string::npos)
            << name << "\n"
            << *text;
        // These names live only in header groups, so finding one would mean a font table, style
        // sheet or info group leaked into the text.
        for (std::string_view hidden : {"Times New Roman", "Helvetica", "LibreOffice", "Default Page Style", "Normal;"})
            EXPECT_EQ(text->find(hidden), std::string::npos) << name << ": " << hidden;
        // The heading's list words next to the phrase must not add a second finding.
        const auto findings = SecretDetector::scan(*text);
        ASSERT_EQ(findings.size(), 1u) << name;
        EXPECT_EQ(findings[0].summary, "Recovery phrase (12 words, valid checksum)");
    }
    const auto libreoffice = RtfText::plainText(fixture("libreoffice-note.rtf"));
    EXPECT_NE(libreoffice->find("Wallet backup, keep it safe\n" + kLegal + "\n"), std::string::npos);
    EXPECT_NE(libreoffice->find("Second paragraph\twith a tab."), std::string::npos);
}

TEST(RtfText, Syntax) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({\rtf1 Hello\par World})", "Hello\nWorld"},
        {R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        {R"({\rtf1 \{braces\} and \\ backslash})", "{braces} and \\ backslash"},
        {R"({\rtf1\ansi caf\'e9 \'93q\'94})", "caf\u00E9 \u201Cq\u201D"},              // Windows-1252
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "\u041F\u0440\u0438"},           // Cyrillic page
        {R"({\rtf1 \u233?t\u233?})", "\u00E9t\u00E9"},                                // fallback skipped
        {R"({\rtf1 \uc2 \u233xyz})", "\u00E9z"},                                      // two stand-ins
        {R"({\rtf1 \uc0 \u233 x})", "\u00E9x"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},                               // negative, paired
        {R"({\rtf1 \u233\'e9 x})", "\u00E9 x"},                                       // escape as stand-in
        {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0;}{\*\unknown hidden}{\info{\title T}}shown})", "shown"},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {"{\\rtf1 a\\bin3 }{}b}", "ab"},                                             // binary skipped whole
        {"{\\rtf1 line\r\nbreaks\nignored}", "linebreaksignored"},
        {R"({\rtf1 cut \u)", "cut "},
        {R"({\rtf1 unclosed {group)", "unclosed group"},
        {R"({\rtf1 extra}}} braces})", "extra braces"},
        {R"({\rtf1 \'zz bad hex})", "zz bad hex"},
        {R"({\rtf1 \emdash\~\_})", "\u2014\u00A0-"},
        {"\xEF\xBB\xBF  {\\rtf1 bom}", "bom"},
    };
    for (const auto& [rtf, expected] : cases) EXPECT_EQ(RtfText::plainText(rtf), expected) << rtf;
    // Empty input, plain text, a cut header and a header without its backslash give no result.
    for (std::string_view notRtf : {"", "plain text", "{\\rt", "{rtf1 x}"}) EXPECT_FALSE(RtfText::plainText(notRtf));
}

TEST(RtfText, EscapesInMultiByteCodePages) {
    // A character's two bytes arrive as two escapes, or as an escape and a plain character; the
    // page comes from \ansicpg or from the current font's \fcharset (or \cpg), and a font set in
    // a group ends with the group.
    const std::string gbkFonts = R"({\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset134 SimSun;}})";
    // A lead byte waits for its trail, which may be a plain letter or an escaped backslash. \deff1
    // makes font 1 the default, which \plain returns to, and \cpg wins over \fcharset on the same
    // font. A lead byte cut off by \par or by a group boundary, even an empty {}, becomes U+FFFD.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({\rtf1\ansi\ansicpg932 \'82\'a0\'93\'fa\'96\'7b})", "\u3042\u65E5\u672C"},         // Shift-JIS
        {R"({\rtf1\ansi\ansicpg932 \'83\'5c\'95\'5c!})", "\u30BD\u8868!"},                      // trails 0x5C
        {R"({\rtf1\ansi\ansicpg950 \'a7A\'a6n})", "\u4F60\u597D"},                                 // plain trails
        {R"({\rtf1\ansi\ansicpg949 \'be\'c8\'b3\'e7})", "\uC548\uB155"},
        {"{\\rtf1\\ansi" + gbkFonts + R"(\f0 caf\'e9 {\f1 \'c4\'e3\'ba\'c3} \'e9})", "caf\u00E9 \u4F60\u597D \u00E9"},
        {"{\\rtf1\\ansi\\deff1" + gbkFonts + R"(\'d6\'d0\f0\'e9\plain\'ce\'c4})", "\u4E2D\u00E9\u6587"},
        {R"({\rtf1{\fonttbl{\f0\fcharset128\cpg950 X;}{\f1\fcharset129 Y;}}\f0\'a7A\f1\'be\'c8})", "\u4F60\uC548"},
        {R"({\rtf1{\fonttbl{\f0\fcharset204 Cyr;}}\f0\'cf\'f0\'e8})", "\u041F\u0440\u0438"},   // one byte
        {R"({\rtf1\ansicpg932\uc2 \u12354\'82\'a0 x})", "\u3042 x"},                             // stand-ins
        {R"({\rtf1\ansicpg932 \'82\par x\'82})", "\uFFFD\nx\uFFFD"},                             // cut short
        {R"({\rtf1\ansicpg936 \'c4\'e3{}\'ba})", "\u4F60\uFFFD"},
    };
    for (const auto& [rtf, expected] : cases) EXPECT_EQ(RtfText::plainText(rtf), expected) << rtf;
}

TEST(RtfText, DeepNestingAndLongInput) {
    // A hundred thousand nested groups around one letter still give the text, with every brace
    // dropped.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100'000; ++i) deep += '{';
    deep += "x";
    for (int i = 0; i < 100'000; ++i) deep += '}';
    deep += "y}";
    EXPECT_EQ(RtfText::plainText(deep), "xy");
    // The same depth inside the font table is skipped whole, and text resumes after the brace that
    // closes that table.
    const std::string skippedDeep = "{\\rtf1 {\\fonttbl" + std::string(100'000, '{') + "x" + std::string(100'000, '}') +
                                    "}shown}";
    EXPECT_EQ(RtfText::plainText(skippedDeep), "shown");
}
