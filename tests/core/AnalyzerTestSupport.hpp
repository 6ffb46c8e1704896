// Small helpers shared by the analyzer test suites: signals as (severity, title) rows, signature
// builders and a fixture that installs a threat list for one test.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Core.hpp"
#include "core/SignatureInfo.hpp"
#include "core/ThreatIntel.hpp"

namespace korvane::testing {

using Row = std::pair<Severity, std::string>;
using Rows = std::vector<Row>;

inline Rows rowsOf(const std::vector<Signal>& signals) {
    Rows rows;
    for (const Signal& s : signals) rows.emplace_back(s.severity(), s.title());
    return rows;
}
inline Rows rowsOf(const Assessment& a) { return rowsOf(a.signals()); }

inline constexpr Severity I = Severity::info;
inline constexpr Severity C = Severity::caution;
inline constexpr Severity D = Severity::danger;

// Signed with a developer certificate.
inline SignatureInfo developer(std::optional<std::string> team, std::optional<std::string> authority,
                               std::optional<bool> gatekeeper = true) {
    SignatureInfo s;
    s.isSigned = true;
    s.gatekeeperAccepted = gatekeeper;
    s.notarized = gatekeeper;
    s.teamID = std::move(team);
    s.authority = std::move(authority);
    return s;
}

inline SignatureInfo adHoc() {
    SignatureInfo s;
    s.isSigned = true;
    s.isAdHoc = true;
    return s;
}

inline ThreatList::Entry entry(std::string value, std::optional<std::string> brand = std::nullopt) {
    ThreatList::Entry e;
    e.value = std::move(value);
    e.brand = std::move(brand);
    return e;
}

// Every test starts and ends with an empty threat list.
class WithThreatList : public ::testing::Test {
protected:
    void SetUp() override { ThreatIntel::shared().install(ThreatList::empty()); }
    void TearDown() override { ThreatIntel::shared().install(ThreatList::empty()); }
    static void install(ThreatList list) { ThreatIntel::shared().install(std::move(list)); }
};

}  // namespace korvane::testing

namespace korvane {
inline std::ostream& operator<<(std::ostream& out, Severity s) { return out << severity::label(s); }
}  // namespace korvane
