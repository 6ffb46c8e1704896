#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/System/PropertyList.hpp"

using namespace korvane;

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_FIXTURES) + "/plist/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary property list from raw objects (each a marker and its bytes); references one byte wide
// unless refSize says otherwise, offsets four bytes wide.
std::string binaryPlist(const std::vector<std::string>& objects, std::uint64_t top = 0, int refSize = 1) {
    std::string out = "bplist00";
    std::vector<std::uint32_t> offsets;
    for (const std::string& o : objects) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out += o;
    }
    const std::uint64_t table = out.size();
    for (std::uint32_t o : offsets)
        for (int k = 3; k >= 0; --k) out += static_cast<char>((o >> (8 * k)) & 0xFF);
    out += std::string(6, '\0');
    out += static_cast<char>(4);
    out += static_cast<char>(refSize);
    for (std::uint64_t v : {static_cast<std::uint64_t>(objects.size()), top, table})
        for (int k = 7; k >= 0; --k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    return out;
}

std::string ref(std::uint64_t index, int size = 1) {
    std::string out;
    for (int k = size - 1; k >= 0; --k) out += static_cast<char>((index >> (8 * k)) & 0xFF);
    return out;
}

// Arrays nested depth deep, in binary form (four-byte references so any depth fits).
std::string deepBinary(std::size_t depth) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < depth; ++i) objects.push_back("\xA1" + ref(i + 1, 4));
    objects.push_back("\xA0");
    return binaryPlist(objects, 0, 4);
}

std::string deepXml(std::size_t depth) {
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>";
}

}  // namespace

TEST(PropertyList, XmlAndBinaryGiveTheSameValue) {
    const auto xml = PropertyList::decode(fixture("sample.xml"));
    const auto binary = PropertyList::decode(fixture("sample.bin"));
    ASSERT_TRUE(xml);
    ASSERT_TRUE(binary);
    EXPECT_EQ(*xml, *binary);

    const PlistValue& v = *xml;
    EXPECT_EQ(*v.find("Label")->asString(), "com.example.agent");
    const auto* args = v.find("ProgramArguments")->asArray();
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 3u);
    EXPECT_EQ(*(*args)[2].asString(), "echo hi");
    EXPECT_EQ(*v.find("RunAtLoad")->asBoolean(), true);
    EXPECT_EQ(*v.find("KeepAlive")->find("SuccessfulExit")->asBoolean(), false);
    EXPECT_EQ(v.find("Count")->asInteger(), -42);
    EXPECT_EQ(v.find("Big")->asUnsignedInteger(), UINT64_MAX);
    EXPECT_EQ(v.find("Big")->asInteger(), std::nullopt);
    EXPECT_EQ(*v.find("Ratio")->asReal(), 0.25);
    EXPECT_EQ(v.find("When")->asDate()->internetDateTime(), "2026-01-02T03:04:05Z");
    EXPECT_EQ(*v.find("Blob")->asData(), (PlistValue::Data{0x00, 0x01, 0xFE}));
    EXPECT_EQ(*v.find("Name")->asString(), "Zo\xC3\xA9 \xE2\x9C\x93");
    EXPECT_TRUE(v.find("Empty")->asArray()->empty());
}

TEST(PropertyList, TextsWithInvalidUtf8AreRepaired) {
    const auto v = PropertyList::decode(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k\xFF</key><string>a\xC0z</string></dict></plist>");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->find("k\xEF\xBF\xBD"));
    EXPECT_EQ(*v->find("k\xEF\xBF\xBD")->asString(), "a\xEF\xBF\xBDz");
}

TEST(PropertyList, AnythingElseFailsCleanly) {
    const std::string sampleBinary = fixture("sample.bin");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"plain text", "Label=com.example"},
        {"JSON", "{\"Label\": \"x\"}"},
        {"old-style text list", "{ Label = x; }"},
        {"unclosed XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
        {"XML with an unterminated comment", "<plist version=\"1.0\"><!-- <array></plist>"},
        {"binary magic only", "bplist00"},
        {"binary with a zeroed trailer", sampleBinary.substr(0, sampleBinary.size() - 32) + std::string(32, '\0')},
        {"reference out of range", binaryPlist({"\xA1\x05"})},
        {"object refers to itself", binaryPlist({"\xA1" + ref(0)})},
        {"two objects in a cycle", binaryPlist({"\xA1" + ref(1), "\xA1" + ref(0)})},
        {"array claiming 2^31 entries", binaryPlist({std::string("\xAF\x12\x7F\xFF\xFF\xFF", 6)})},
        {"dictionary claiming 2^62 entries", binaryPlist({std::string("\xDF\x13\x40\0\0\0\0\0\0\0", 10)})},
        {"top object out of range", binaryPlist({"\xA0"}, 7)},
        {"dictionary key that is a number", binaryPlist({"\xD1" + ref(1) + ref(1), "\x10\x01"})},
        {"dictionary key holding a NUL", binaryPlist({"\xD1" + ref(1) + ref(2),
                                                      std::string("\x53"
                                                                  "a\0b",
                                                                  4),
                                                      "\x10\x01"})},
        {"arrays 600 deep (binary)", deepBinary(600)},
        {"arrays 300000 deep (binary)", deepBinary(300000)},
        {"arrays 600 deep (XML)", deepXml(600)},
        {"arrays 2000000 deep (XML)", deepXml(2000000)},
        {"larger than the limit", std::string(PropertyList::maxBytes + 1, ' ')},
        {"more XML values than the limit",
         [] {
             std::string xml = "<plist version=\"1.0\"><array>";
             for (std::size_t k = 0; k < 2 * PropertyList::maxObjects; ++k) xml += "<true/>";
             return xml + "</array></plist>";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertyList::decode(c.bytes), std::nullopt);
    }
    // A small binary dictionary reads.
    const auto small = PropertyList::decode(binaryPlist({"\xD1" + ref(1) + ref(2), "\x51k", "\x10\x07"}));
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, PlistValue(PlistValue::Dictionary{{"k", PlistValue(7)}}));
    // Nesting just inside the limit still reads.
    EXPECT_TRUE(PropertyList::decode(deepXml(PropertyList::maxDepth - 1)));
    EXPECT_TRUE(PropertyList::decode(deepBinary(PropertyList::maxDepth - 1)));
}

TEST(PropertyList, EveryTruncationOfABinaryListFails) {
    const std::string bytes = fixture("sample.bin");
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(PropertyList::decode(bytes.substr(0, n)), std::nullopt) << n;
}

TEST(PropertyList, SharedObjectsCannotMultiplyWithoutBound) {
    // Each level is an array holding the next level twice: 40 levels would be 2^40 values.
    const auto doubling = [](int levels) {
        std::vector<std::string> objects;
        for (int i = 0; i < levels; ++i) objects.push_back("\xA2" + ref(i + 1) + ref(i + 1));
        objects.push_back("\x10\x01");
        return binaryPlist(objects);
    };
    EXPECT_EQ(PropertyList::decode(doubling(40)), std::nullopt);
    // A few shared levels stay well inside the limit and read in full.
    const auto v = PropertyList::decode(doubling(4));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->asArray()->size(), 2u);
    EXPECT_EQ(v->asArray()->at(1).asArray()->at(0).asArray()->at(1).asArray()->at(0), PlistValue(1));
}

TEST(PropertyList, ReadsFiles) {
    EXPECT_TRUE(PropertyList::read(std::string(KORVANE_FIXTURES) + "/plist/sample.bin"));
    EXPECT_EQ(PropertyList::read("/no/such/file.plist"), std::nullopt);
    EXPECT_EQ(PropertyList::read(KORVANE_FIXTURES), std::nullopt);  // a folder
}
