#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Core.hpp"
#include "core/Json.hpp"

using namespace korvane;

namespace {
Signal sig(Severity s, const std::string& title, const std::string& detail = "d") { return Signal(s, title, detail); }
std::vector<std::string> titles(const std::vector<Signal>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.title());
    return out;
}
}  // namespace

TEST(Severity, OrderLabelsAndRawValues) {
    EXPECT_LT(Severity::info, Severity::caution);
    EXPECT_LT(Severity::caution, Severity::danger);
    EXPECT_GE(Severity::danger, Severity::info);
    EXPECT_EQ(severity::label(Severity::info), "Info");
    EXPECT_EQ(severity::label(Severity::caution), "Caution");
    EXPECT_EQ(severity::label(Severity::danger), "Danger");
    EXPECT_EQ(std::size(severity::allCases), 3u);
    EXPECT_EQ(severity::allCases[0], Severity::info);
    EXPECT_EQ(severity::allCases[2], Severity::danger);
    for (std::int64_t raw : {-1, 3, 100}) EXPECT_FALSE(severity::fromRaw(raw)) << raw;
    EXPECT_EQ(severity::fromRaw(1), Severity::caution);
}

TEST(Signal, PrefixedAndWithSeverity) {
    Signal s(Severity::caution, "Beta", "detail");
    Signal p = s.prefixed("Alpha");
    EXPECT_EQ(p.title(), "Alpha: Beta");
    EXPECT_EQ(p.severity(), Severity::caution);
    EXPECT_EQ(p.detail(), "detail");
    Signal d = s.withSeverity(Severity::danger);
    EXPECT_EQ(d, Signal(Severity::danger, "Beta", "detail"));
}

TEST(Assessment, EmptyAssessment) {
    Assessment a;
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.severity(), Severity::info);
    EXPECT_TRUE(a.warnings().empty());
    EXPECT_TRUE(a.sorted().empty());
}

TEST(Assessment, FirstSignalOfATitleStays) {
    Assessment a;
    a.add(sig(Severity::caution, "X", "first"));
    a.add(sig(Severity::danger, "X", "second"));
    a.add(sig(Severity::info, "x"));
    ASSERT_EQ(a.signals().size(), 2u);
    EXPECT_EQ(a.signals()[0].severity(), Severity::caution);
    EXPECT_EQ(a.signals()[0].detail(), "first");
    EXPECT_EQ(a.signals()[1].title(), "x");
    EXPECT_EQ(a.severity(), Severity::caution);
}

TEST(Assessment, SortedIsStableDescendingAndWarningsKeepOrder) {
    Assessment a({sig(Severity::caution, "A"), sig(Severity::danger, "B"), sig(Severity::caution, "C"),
                  sig(Severity::info, "D"), sig(Severity::danger, "A")});
    EXPECT_EQ(titles(a.sorted()), (std::vector<std::string>{"B", "A", "C", "D"}));
    EXPECT_EQ(titles(a.warnings()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a.severity(), Severity::danger);

    Assessment b;
    b.add(std::vector<Signal>{sig(Severity::info, "Q"), sig(Severity::danger, "Q")});
    EXPECT_EQ(b.signals().size(), 1u);
}

TEST(AssessmentJson, RoundTripAndForm) {
    Assessment a({sig(Severity::danger, "Pipe to shell", "Runs code."), sig(Severity::info, "Note", "é ✓")});
    json j = toJson(a);
    EXPECT_EQ(j["signals"][0]["severity"], 2);
    EXPECT_EQ(j["signals"][0]["title"], "Pipe to shell");
    EXPECT_EQ(j["signals"][1]["detail"], "é ✓");
    EXPECT_EQ(assessmentFromJson(json::parse(j.dump())), a);
}

TEST(AssessmentJson, DecodingKeepsDuplicates) {
    auto a = assessmentFromJson(json::parse(
        R"({"signals":[{"severity":1,"title":"T","detail":"a"},{"detail":"b","title":"T","severity":2}]})"));
    ASSERT_EQ(a.signals().size(), 2u);
    EXPECT_EQ(a.signals()[1].severity(), Severity::danger);
}

TEST(AssessmentJson, DecodingErrors) {
    const char* bad[] = {
        R"({"severity":3,"title":"t","detail":"d"})",
        R"({"severity":-1,"title":"t","detail":"d"})",
        R"({"severity":1.5,"title":"t","detail":"d"})",
        R"({"severity":"1","title":"t","detail":"d"})",
        R"({"severity":1,"title":"t"})",
        R"({"severity":1,"detail":"d"})",
        R"({"title":"t","detail":"d"})",
        R"({"severity":1,"title":5,"detail":"d"})",
        R"({"severity":1,"title":"t","detail":null})",
        R"([1,"t","d"])",
    };
    for (const char* text : bad) EXPECT_THROW(signalFromJson(json::parse(text)), DecodeError) << text;
    const char* badAssessments[] = {R"({})", R"({"signals":null})", R"({"signals":{}})", R"({"signals":[1]})",
                                    R"([])"};
    for (const char* text : badAssessments) EXPECT_THROW(assessmentFromJson(json::parse(text)), DecodeError) << text;
    EXPECT_NO_THROW(assessmentFromJson(json::parse(R"({"signals":[],"extra":1})")));
}

TEST(Rx, TestMatchesAndRanges) {
    static const Rx::Regex word = Rx::make("[a-z]+");
    static const Rx::Regex caseless = Rx::make("curl", true);
    EXPECT_FALSE(Rx::test(word, ""));
    EXPECT_TRUE(Rx::matches(word, "123 456").empty());
    EXPECT_EQ(Rx::matches(word, "ab 12 cd"), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(Rx::test(caseless, "CURL -s x"));
    EXPECT_FALSE(Rx::test(Rx::make("curl"), "CURL"));
    // Ranges are byte offsets in the UTF-8 text, also after characters outside the BMP.
    const std::string text = "é😀 ab ü cd";
    auto ranges = Rx::matchRanges(word, text);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(text.substr(ranges[0].begin, ranges[0].end - ranges[0].begin), "ab");
    EXPECT_EQ(text.substr(ranges[1].begin, ranges[1].end - ranges[1].begin), "cd");
    EXPECT_EQ(Rx::matches(Rx::make("\\p{So}"), "a😀b"), (std::vector<std::string>{"😀"}));
    // Matching is on UTF-16: "." takes one whole code point.
    EXPECT_EQ(Rx::matches(Rx::make("^.$"), "😀"), (std::vector<std::string>{"😀"}));
}

TEST(Rx, SubjectMapsOffsetsAndRejectsSplits) {
    Rx::Subject s("a😀b");
    EXPECT_EQ(s.utf8Offset(0), 0u);
    EXPECT_EQ(s.utf8Offset(1), 1u);
    EXPECT_FALSE(s.utf8Offset(2));  // inside the surrogate pair
    EXPECT_EQ(s.utf8Offset(3), 5u);
    EXPECT_EQ(s.utf8Offset(4), 6u);
    EXPECT_FALSE(s.utf8Offset(5));
    // A pattern that matches a lone low surrogate would split the character: skipped.
    EXPECT_TRUE(Rx::matches(Rx::make("\\x{DE00}"), "a😀b").empty());
}

TEST(Rx, InvalidUTF8IsSearchedAsReplacementCharacters) {
    const std::string text = "ab\xff" "cd";
    EXPECT_EQ(Rx::matches(Rx::make("[a-z]+"), text), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(Rx::test(Rx::make("\\x{FFFD}"), text));
}

TEST(RxDeathTest, PatternThatDoesNotCompileStops) {
    EXPECT_DEATH(Rx::make("(unclosed"), "does not compile");
}

struct DistanceCase {
    const char* a;
    const char* b;
    std::size_t distance;
};

TEST(Text, Levenshtein) {
    const DistanceCase cases[] = {
        {"", "abc", 3}, {"abc", "", 3}, {"flaw", "lawn", 2}, {"abc", "abd", 1}, {"same", "same", 0},
        {"", "", 0},    {"café", "cafe", 1},  // é (precomposed) is one character
        {"cafe\xCC\x81", "café", 1},          // e + combining acute is one character, different from é
        {"👍🏽x", "x", 1},                      // emoji with skin tone modifier: one cluster
        {"kitten", "sitting", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::levenshtein(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(Text, Skeleton) {
    const std::pair<const char*, const char*> cases[] = {
        {"PayPa1-Login", "paypalogln"}, {"rnetamask", "metamask"}, {"vvallet", "walet"},
        {"b1tc0in", "bltcoln"},         {"", ""},                  {"2fa6", "2fa6"},
        {"LEDGER", "ledger"},            {"ooo-oo", "o"},           {"ÉTÉ", "été"},
        {"c0inbase", "colnbase"},       {"3574", "esta"},          {"8ig9", "blg"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Text::skeleton(in), out) << in;
}

TEST(Text, CharactersLengthAndPrefix) {
    EXPECT_EQ(Text::length(""), 0u);
    EXPECT_EQ(Text::length("abc"), 3u);
    EXPECT_EQ(Text::length("a\r\nb"), 3u);
    EXPECT_EQ(Text::length("e\xCC\x81"), 1u);
    EXPECT_EQ(Text::length("🇩🇪🇫🇷"), 2u);
    EXPECT_EQ(Text::length("👨‍👩‍👧"), 1u);
    EXPECT_EQ(Text::prefix("abcdef", 3), "abc");
    EXPECT_EQ(Text::prefix("ab", 5), "ab");
    EXPECT_EQ(Text::prefix("abc", 0), "");
    EXPECT_EQ(Text::prefix("🇩🇪🇫🇷x", 1), "🇩🇪");
    EXPECT_EQ(Text::prefix("e\xCC\x81z", 1), "e\xCC\x81");
    EXPECT_EQ(Text::suffix("abcdef", 2), "ef");
    EXPECT_EQ(Text::suffix("x🇩🇪", 1), "🇩🇪");
    EXPECT_EQ(Text::characters("a😀").size(), 2u);
    // Ill-formed bytes count as one character each and are never split off from their text.
    EXPECT_EQ(Text::length("a\xff\xfe b\xe2\x82"), 6u);
    EXPECT_EQ(Text::prefix("a\xff\xfe b", 2), "a\xff");
}

TEST(Text, CaseTrimAndUTF8) {
    EXPECT_EQ(Text::lowercased("MetaMask ÄÖ İ"), "metamask äö i̇");
    EXPECT_EQ(Text::uppercased("straße"), "STRASSE");
    EXPECT_EQ(Text::trimmed(" \t\n\u00A0x y\u2028\r\n"), "x y");
    EXPECT_EQ(Text::trimmed("   "), "");
    EXPECT_TRUE(Text::isValidUTF8("héllo"));
    EXPECT_FALSE(Text::isValidUTF8("a\xC3"));
    EXPECT_FALSE(Text::isValidUTF8("\xED\xA0\x80"));  // encoded surrogate
    EXPECT_EQ(Text::validUTF8("a\xff" "b\xC3"), "a\uFFFD" "b\uFFFD");
    EXPECT_EQ(Text::replacingAll("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(Text::replacingAll("abc", "", "x"), "abc");
}
