// The incident window before, during and after a real check, and the result view for chosen
// results: tiles, the report row, the order of findings, the "Show" buttons and the duration.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <fstream>

#include "AppTest.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/IncidentView.hpp"
#include "core/Uuid.hpp"

namespace fs = std::filesystem;
namespace DS = korvane::DesignSystem;

namespace korvane {
namespace {

struct FakeWorkspace : Platform::Workspace {
    bool moveToTrash(const fs::path&) override { return false; }
    void reveal(const fs::path& path) override { revealed.push_back(path.string()); }
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> revealed, opened;
};

// Saves the widget in the light theme and again in the dark one.
void screenshots(QWidget& widget, const std::string& name) {
    const auto folder = fs::path(KORVANE_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    widget.resize(widget.size().expandedTo(QSize(720, 640)));
    widget.grab().save(QString::fromStdString((folder / (name + "-light.png")).string()));
    const QPalette light = widget.palette();
    DS::setDarkTheme(true);
    widget.setPalette(darkThemePalette());
    widget.grab().save(QString::fromStdString((folder / (name + "-dark.png")).string()));
    DS::setDarkTheme(std::nullopt);
    widget.setPalette(light);
}

std::vector<QString> texts(const QWidget& root) {
    std::vector<QString> out;
    for (const auto* t : root.findChildren<DS::Text*>())
        if (t->isVisibleTo(&root)) out.push_back(t->plainText());
    return out;
}

bool hasText(const QWidget& root, const QString& text) {
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

QPushButton* button(const QWidget& root, const QString& text) {
    for (auto* b : root.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

IncidentResponder::Item item(Severity severity, const std::string& title, std::optional<std::string> path = std::nullopt) {
    return {Uuid::random(), severity, title, "detail of " + title, std::move(path)};
}

TEST(IncidentResultView, TilesOrderOfFindingsAndShowButtons) {
    const fs::path folder = testHome() / ("result-" + Uuid::random());
    fs::create_directories(folder);
    std::ofstream(folder / "present.plist") << "x";
    IncidentResponder::Result r;
    r.items = {item(Severity::caution, "Review me", (folder / "gone.plist").string()),
               item(Severity::danger, "First danger", (folder / "present.plist").string()),
               item(Severity::danger, "Second danger")};
    r.reportPath = (folder / "Korvane-Incident-2025-12-13-0426.md").string();
    r.reportSaved = true;
    r.stoppedItems = {"com.evil.agent.plist"};
    r.duration = 12.6;
    FakeWorkspace workspace;
    IncidentResultView view(r, workspace);
    view.resize(700, 900);
    view.show();

    const auto tiles = view.findChildren<DS::ScoreTile*>();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(std::make_tuple(tiles[0]->label(), tiles[0]->value(), tiles[0]->severity()),
              std::make_tuple(QString("Problems found"), 2, Severity::danger));
    EXPECT_EQ(std::make_tuple(tiles[1]->label(), tiles[1]->value(), tiles[1]->severity()),
              std::make_tuple(QString("Items to review"), 1, Severity::caution));
    EXPECT_EQ(std::make_tuple(tiles[2]->label(), tiles[2]->value(), tiles[2]->severity()),
              std::make_tuple(QString("Background items stopped"), 1, Severity::info));

    // Dangers first, in their order; then the caution item.
    std::vector<QString> rows;
    for (const auto* row : view.findChildren<QWidget*>("IncidentItem")) rows.push_back(row->findChildren<DS::Text*>().front()->plainText());
    EXPECT_EQ(rows, (std::vector<QString>{"First danger", "Second danger", "Review me"}));

    EXPECT_TRUE(hasText(view, "Report saved: Korvane-Incident-2025-12-13-0426.md"));
    EXPECT_TRUE(hasText(view, "Checked in 12 seconds."));
    EXPECT_TRUE(hasText(view, "Findings"));
    EXPECT_TRUE(hasText(view, QString::fromStdString(IncidentResponder::checklist()[8])));
    EXPECT_FALSE(hasText(view, "Nothing suspicious found. That is good news, but not a guarantee. If you ran a pasted "
                               "command or installed an app you did not fully trust, still follow the checklist below."));

    // Only the item whose file is still there has "Show".
    const auto shows = [&] {
        int n = 0;
        for (auto* b : view.findChildren<QPushButton*>()) n += b->text() == "Show";
        return n;
    };
    EXPECT_EQ(shows(), 1);
    button(view, "Show")->click();
    button(view, "Show report")->click();
    button(view, "Open")->click();
    EXPECT_EQ(workspace.revealed, (std::vector<std::string>{(folder / "present.plist").string(), r.reportPath}));
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{"file://" + r.reportPath}));
    screenshots(view, "incident-result-items");
}

TEST(IncidentResultView, EmptyResultAndWholeSeconds) {
    FakeWorkspace workspace;
    for (const auto& [duration, shown] : {std::pair{0.9, "Checked in 0 seconds."}, std::pair{1.0, "Checked in 1 seconds."}}) {
        IncidentResponder::Result r;
        r.reportPath = "/nowhere/Korvane-Incident-2025-12-13-0426.md";  // a report that could not be written
        r.duration = duration;
        IncidentResultView view(r, workspace);
        EXPECT_TRUE(hasText(view, shown));
        EXPECT_TRUE(hasText(view, "Report could not be saved"));
        EXPECT_FALSE(hasText(view, "Report saved: Korvane-Incident-2025-12-13-0426.md"));
        EXPECT_EQ(button(view, "Show report"), nullptr);
        EXPECT_EQ(button(view, "Open"), nullptr);
        EXPECT_TRUE(hasText(view, "Nothing suspicious found. That is good news, but not a guarantee. If you ran a pasted "
                                  "command or installed an app you did not fully trust, still follow the checklist below."));
        EXPECT_FALSE(hasText(view, "Findings"));
        for (const auto* tile : view.findChildren<DS::ScoreTile*>()) {
            EXPECT_EQ(tile->value(), 0);
            EXPECT_EQ(tile->severity(), Severity::info);
        }
        if (duration < 1) screenshots(view, "incident-result-empty");
    }
}

// The window around a real check whose process list waits for a go-ahead file, so the running
// state can be seen.
TEST(IncidentView, BeforeDuringAndAfterARun) {
    const fs::path base = testHome() / ("view-" + Uuid::random());
    fs::create_directories(base / "home/Desktop");
    const fs::path go = base / "go";
    const fs::path ps = base / "ps";
    std::ofstream(ps) << "#!/bin/sh\ni=0\nwhile [ ! -e '" << go.string() << "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n";
    fs::permissions(ps, fs::perms::owner_all);
    std::vector<bool> stopFlags;
    IncidentResponder responder(
        [&] {
            IncidentResponder::Sources s;
            s.home = base / "home";
            s.root = base / "root";
            s.reportFolder = base / "home/Desktop";
            s.ps = ps.string();
            s.lsof = s.sqlite3 = "/nonexistent";
            s.stopAndRemove = [](const fs::path&) {};
            return s;
        },
        nullptr);
    FakeWorkspace workspace;
    IncidentView view(responder, workspace);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const QString note = "Do this before you reinstall the operating system. Once the computer is wiped, nobody can tell "
                         "what happened or what was taken.";

    EXPECT_EQ(view.runButton()->text(), "Run incident check");
    EXPECT_TRUE(view.runButton()->isEnabled());
    EXPECT_TRUE(view.stopSuspicious());
    EXPECT_TRUE(hasText(view, note));
    EXPECT_TRUE(hasText(view, "I think this computer is infected"));
    screenshots(view, "incident-before");

    view.findChild<QCheckBox*>()->setChecked(false);
    QTest::keyClick(&view, Qt::Key_Return);  // the default action
    ASSERT_TRUE(responder.isRunning());
    EXPECT_FALSE(view.runButton()->isEnabled());
    EXPECT_FALSE(hasText(view, note));
    EXPECT_TRUE(hasText(view, "Collecting evidence"));
    EXPECT_FALSE(view.findChild<QScrollArea*>()->isVisibleTo(&view));
    screenshots(view, "incident-during");

    std::ofstream(go) << "";
    ASSERT_TRUE(waitFor([&] { return !responder.isRunning(); }, 30000));
    EXPECT_EQ(view.runButton()->text(), "Run again");
    EXPECT_TRUE(view.runButton()->isEnabled());
    EXPECT_FALSE(hasText(view, "Collecting evidence"));
    EXPECT_FALSE(hasText(view, note));
    EXPECT_TRUE(view.findChild<QScrollArea*>()->isVisibleTo(&view));
    EXPECT_FALSE(view.stopSuspicious()) << "the choice stays";
    // The home has no shell history: one caution item, no dangers.
    EXPECT_TRUE(hasText(view, "Shell history is missing"));
    EXPECT_TRUE(fs::exists(responder.result()->reportPath));
    screenshots(view, "incident-after");
}

}  // namespace
}  // namespace korvane
