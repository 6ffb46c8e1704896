#include <QSignalSpy>

#include "StoreFixture.hpp"
#include "core/Json.hpp"

using namespace korvane;
using namespace korvane::test;

using Store = StoreTest;

TEST_F(Store, ReportsNewestFirstAndKeepsTheNewest200) {
    auto& s = makeStore();
    for (int i = 0; i <= 200; ++i) s.report(finding(Severity::caution, "F" + std::to_string(i)), Presentation::silent);
    ASSERT_EQ(s.findings().size(), 200u);
    EXPECT_EQ(s.findings().front().title, "F200");
    EXPECT_EQ(s.findings().back().title, "F1");
    s.waitForWrites();
    EXPECT_EQ(fileFindings(), s.findings());
}

TEST_F(Store, InfoIsAcknowledgedOnArrivalAndCountsFollowAcknowledgement) {
    auto& s = makeStore();
    s.report(finding(Severity::info), Presentation::notify);
    EXPECT_TRUE(s.findings().front().acknowledged);
    EXPECT_EQ(s.unacknowledgedCount(), 0);
    EXPECT_FALSE(s.unacknowledgedDanger());

    s.report(finding(Severity::caution), Presentation::silent);
    s.report(finding(Severity::danger), Presentation::silent);
    EXPECT_FALSE(s.findings().front().acknowledged);
    EXPECT_EQ(s.unacknowledgedCount(), 2);
    EXPECT_TRUE(s.unacknowledgedDanger());

    s.acknowledge(s.findings().front().id);
    EXPECT_EQ(s.unacknowledgedCount(), 1);
    EXPECT_FALSE(s.unacknowledgedDanger());

    s.acknowledgeAll();
    EXPECT_EQ(s.unacknowledgedCount(), 0);
    s.waitForWrites();
    for (const auto& f : fileFindings()) EXPECT_TRUE(f.acknowledged);
}

TEST_F(Store, AcknowledgingAnUnknownIdWritesNothing) {
    // An indented file: any write would replace it with compact JSON.
    std::vector<Finding> stored{finding(Severity::caution)};
    const std::string original = Json::pretty(json::parse(FindingLog::encode(stored)));
    ASSERT_TRUE(StateFile::writeAtomically(logFile(), original));

    auto& s = makeStore();
    QSignalSpy changed(&s, &KorvaneStore::findingsChanged);
    s.acknowledge("00000000-0000-4000-8000-000000000000");
    s.waitForWrites();
    EXPECT_EQ(fileText(), original);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(s.findings().front().acknowledged);

    s.acknowledge(stored.front().id);
    s.waitForWrites();
    EXPECT_NE(fileText(), original);
    EXPECT_TRUE(fileFindings().front().acknowledged);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Store, UnreadableLogLoadsEmptyAndIsReplacedAtTheNextReport) {
    json log = json::parse(FindingLog::encode({finding(Severity::danger, "good"), finding(Severity::caution, "bad")}));
    log[1]["source"] = "bluetooth";
    const std::string original = log.dump();
    ASSERT_TRUE(StateFile::writeAtomically(logFile(), original));

    auto& s = makeStore();
    EXPECT_TRUE(s.findings().empty());
    s.waitForWrites();
    EXPECT_EQ(fileText(), original);  // left alone until something is written

    s.report(finding(Severity::caution, "new"), Presentation::silent);
    s.waitForWrites();
    const auto now = fileFindings();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].title, "new");
}

TEST_F(Store, LoadsAnExistingLogAndStartsEmptyWithoutOne) {
    EXPECT_TRUE(makeStore().findings().empty());
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    store->report(finding(Severity::danger, "kept", FindingSource::scan, "/x"), Presentation::silent);
    store.reset();  // waits for its writes
    auto& again = makeStore();
    ASSERT_EQ(again.findings().size(), 1u);
    EXPECT_EQ(again.findings()[0].title, "kept");
    EXPECT_EQ(again.findings()[0].path, "/x");
}

TEST_F(Store, PresentationDecidesPanelAndNotification) {
    auto& s = makeStore();
    QSignalSpy changed(&s, &KorvaneStore::findingsChanged);

    s.report(finding(Severity::danger, "quiet"), Presentation::silent);
    s.waitForWrites();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(fileFindings().size(), 1u);
    EXPECT_EQ(changed.count(), 1);

    s.report(finding(Severity::caution, "told"), Presentation::notify);
    EXPECT_EQ(events, (std::vector<std::string>{"notify told / told subtitle"}));

    events.clear();
    s.report(finding(Severity::danger, "loud"), Presentation::panel);
    // The panel first, then the notification.
    EXPECT_EQ(events, (std::vector<std::string>{"panel loud", "notify loud / loud subtitle"}));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].findingID, s.findings().front().id);
}

TEST_F(Store, AcknowledgeAllAndClearWriteEvenAnEmptyLog) {
    auto& s = makeStore();
    s.acknowledgeAll();
    s.waitForWrites();
    EXPECT_EQ(fileText(), "[]");

    s.report(finding(Severity::danger), Presentation::silent);
    s.clear();
    s.waitForWrites();
    EXPECT_TRUE(s.findings().empty());
    EXPECT_EQ(fileText(), "[]");
}

TEST_F(Store, WritesLandInRequestOrder) {
    auto& s = makeStore();
    for (int i = 0; i < 50; ++i) {
        s.report(finding(Severity::caution, "F" + std::to_string(i)), Presentation::silent);
        if (i % 7 == 0) s.acknowledgeAll();
    }
    s.waitForWrites();
    EXPECT_EQ(fileFindings(), s.findings());
}
