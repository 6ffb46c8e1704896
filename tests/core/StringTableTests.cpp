#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringTable.hpp"

using korvane::StringTable;

TEST(StringTable, RepeatsAndMisses) {
    StringTable first, last;
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"a", "1"}, {"b", "2"}, {"a", "3"}, {"", "empty key"}, {"c", ""}, {"a", "4"}};
    for (const auto& [k, v] : entries) {
        first.add(k, v);
        last.add(k, v);
    }
    first.build(StringTable::Repeats::keepFirst);
    last.build(StringTable::Repeats::keepLast);
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first.find("a"), "1");
    EXPECT_EQ(last.find("a"), "4");
    EXPECT_EQ(first.find(""), "empty key");
    EXPECT_EQ(first.find("c"), "");
    EXPECT_TRUE(first.contains("c"));
    EXPECT_FALSE(first.find("d"));
    EXPECT_FALSE(first.find("A"));

    StringTable none;
    none.build(StringTable::Repeats::keepFirst);
    EXPECT_FALSE(none.contains(""));
    EXPECT_FALSE(StringTable().contains("x"));
}

TEST(StringTable, EveryKeyOfALargeTableIsFound) {
    std::vector<std::string> keys;
    for (int i = 0; i < 50000; ++i) keys.push_back("key-" + std::to_string(i * 7919));
    StringTable table;
    for (const auto& k : keys) table.add(k, k);
    table.build(StringTable::Repeats::keepFirst);
    ASSERT_EQ(table.size(), keys.size());
    for (const auto& k : keys) ASSERT_EQ(table.find(k), k);
    for (int i = 0; i < 50000; ++i) ASSERT_FALSE(table.contains("other-" + std::to_string(i)));
    std::string kept(table.keep("stored text"));
    EXPECT_EQ(kept, "stored text");
}
