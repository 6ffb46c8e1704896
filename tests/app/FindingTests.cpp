/*
 * Checks the Finding record and its JSON log form. A new finding gets its own 36-character
 * upper-case id, starts unacknowledged with no path, and is stamped with the current time. Source
 * names convert both ways and match case exactly. toJson and findingFromJson round-trip every
 * field, and an absent path is left out of the JSON. FindingLog writes compact text and reads it
 * strictly: one malformed entry makes the whole log fail with DecodeError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/Guards/Finding.hpp"
#include "core/Json.hpp"

using namespace korvane;

namespace {

// A well-formed entry with date 0 and severity 2. It is the base that each malformed case spoils,
// and the valid neighbour placed before the bad entry in a log.
const char* kEntry = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":0,"source":"download",)"
                     R"("severity":2,"title":"T","subtitle":"S","signals":[{"severity":1,"title":"a","detail":"b"}],)"
                     R"("path":"/tmp/x.dmg","acknowledged":false})";

// Parses the entry again on every call, so each test changes its own copy.
json entry() { return json::parse(kEntry); }

}  // namespace

TEST(Finding, DefaultsAndStoredSourceTexts) {
    Finding a(FindingSource::clipboard, Severity::caution, "T", "S");
    Finding b(FindingSource::clipboard, Severity::caution, "T", "S");
    // Both findings have the same arguments yet different ids, so the id is made fresh at each
    // construction and does not come from the contents.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36u);
    // An id that equals its own upper-cased form shows that ids are stored in upper case.
    EXPECT_EQ(a.id, Text::uppercased(a.id));
    EXPECT_FALSE(a.acknowledged);
    EXPECT_FALSE(a.path);
    // The date is set to the current time at construction, which is a positive number of seconds
    // after the reference date.
    EXPECT_GT(a.date.secondsSinceReferenceDate, 0);

    const std::pair<FindingSource, const char*> names[] = {
        {FindingSource::download, "download"},       {FindingSource::clipboard, "clipboard"},
        {FindingSource::link, "link"},               {FindingSource::persistence, "persistence"},
        {FindingSource::scan, "scan"},               {FindingSource::manual, "manual"},
    };
    // Each pair is checked in both directions, so the names and the enum values must stay one to
    // one.
    for (const auto& [source, text] : names) {
        EXPECT_EQ(findingSource::text(source), text);
        EXPECT_EQ(findingSource::fromText(text), source);
    }
    // Matching is case-sensitive, so a capitalised name gives an empty optional.
    EXPECT_FALSE(findingSource::fromText("Download"));
}

TEST(Finding, JsonFormRoundTripsAndLeavesOutAbsentPath) {
    // The second signal has an empty detail, which must also survive the round trip.
    Finding f(FindingSource::persistence, Severity::danger, "Title", "Sub",
              {Signal(Severity::danger, "x", "y"), Signal(Severity::info, "z", "")}, "/Library/LaunchAgents/a.plist");
    f.acknowledged = true;
    // A fractional date shows that seconds are kept as a floating value, not cut to whole seconds.
    f.date = Date{123.5};
    const json j = toJson(f);
    EXPECT_EQ(j["id"], f.id);
    EXPECT_EQ(j["date"], 123.5);
    EXPECT_EQ(j["source"], "persistence");
    // Severity is written as a number, and danger is 2.
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(j["path"], "/Library/LaunchAgents/a.plist");
    EXPECT_EQ(findingFromJson(j), f);

    // Once the path is reset, the key must be left out entirely, not written as null.
    f.path.reset();
    const std::string text = FindingLog::encode({f});
    EXPECT_EQ(text.find("\"path\""), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    const auto back = FindingLog::decode(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].path);
    EXPECT_EQ(back[0], f);
}

TEST(Finding, DateZeroIsTheReferenceDate) {
    // An entry with date 0 decodes to exactly the reference date. Unix time 978307200 also maps to
    // 0, so fromUnix subtracts that offset.
    const auto f = findingFromJson(entry());
    EXPECT_EQ(f.date.secondsSinceReferenceDate, 0);
    EXPECT_EQ(f.date.internetDateTime(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(Date::fromUnix(978307200).secondsSinceReferenceDate, 0);
}

TEST(Finding, ReadsLowerCaseIdsAndNullPathAsAbsent) {
    json j = entry();
    // An id in lower case is accepted and stored upper-cased, as the next check shows.
    j["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    // An explicit JSON null reads the same as a missing path.
    j["path"] = nullptr;
    const auto f = findingFromJson(j);
    EXPECT_EQ(f.id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(f.path);
}

TEST(Finding, StrictDecodingRejectsEveryMalformedEntry) {
    // Each case changes one field of a fresh copy of the good entry. The case name is printed when
    // that case fails.
    const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
        {"unknown source", [](json& j) { j["source"] = "usb"; }},
        {"source in other case", [](json& j) { j["source"] = "Download"; }},
        {"severity out of range", [](json& j) { j["severity"] = 3; }},
        {"severity negative", [](json& j) { j["severity"] = -1; }},
        {"severity as text", [](json& j) { j["severity"] = "2"; }},
        {"id not a UUID", [](json& j) { j["id"] = "not-a-uuid"; }},
        {"date as text", [](json& j) { j["date"] = "2001-01-01"; }},
        {"path a number", [](json& j) { j["path"] = 7; }},
        {"acknowledged a number", [](json& j) { j["acknowledged"] = 0; }},
        {"bad signal", [](json& j) { j["signals"][0]["severity"] = 9; }},
        {"signals not an array", [](json& j) { j["signals"] = json::object(); }},
        {"missing id", [](json& j) { j.erase("id"); }},
        {"missing date", [](json& j) { j.erase("date"); }},
        {"missing source", [](json& j) { j.erase("source"); }},
        {"missing severity", [](json& j) { j.erase("severity"); }},
        {"missing title", [](json& j) { j.erase("title"); }},
        {"missing subtitle", [](json& j) { j.erase("subtitle"); }},
        {"missing signals", [](json& j) { j.erase("signals"); }},
        {"missing acknowledged", [](json& j) { j.erase("acknowledged"); }},
    };
    for (const auto& [name, spoil] : cases) {
        json bad = entry();
        spoil(bad);
        // One bad entry makes the whole log unreadable.
        const std::string log = "[" + std::string(kEntry) + "," + bad.dump() + "]";
        EXPECT_THROW(FindingLog::decode(log), DecodeError) << name;
    }
    // A top-level object is rejected; the log must be an array.
    EXPECT_THROW(FindingLog::decode("{}"), DecodeError);
    // Truncated JSON is a DecodeError, not a partial list.
    EXPECT_THROW(FindingLog::decode("[" + std::string(kEntry)), DecodeError);
    // Empty text is an error, whereas the empty array below decodes to no findings.
    EXPECT_THROW(FindingLog::decode(""), DecodeError);
    EXPECT_EQ(FindingLog::decode("[]").size(), 0u);
    EXPECT_EQ(FindingLog::decode("[" + std::string(kEntry) + "]").size(), 1u);
}
