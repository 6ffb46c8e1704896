// A store on a fresh support folder whose panels, notifications, trash, reveal and clipboard
// clearing are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AppTest.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Model/KorvaneStore.hpp"
#include "app/Model/Settings.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane::test {

// Records trash, reveal and open requests in the shared events list instead of acting on them.
// trashSucceeds lets a test make the trash fail.
struct RecordingWorkspace final : Platform::Workspace {
    bool moveToTrash(const std::filesystem::path& path) override {
        events.push_back("trash " + path.string());
        return trashSucceeds;
    }
    void reveal(const std::filesystem::path& path) override { events.push_back("reveal " + path.string()); }
    bool open(const std::string& url) override {
        events.push_back("open " + url);
        // Opening always reports success, so nothing falls back to a second way of opening.
        return true;
    }
    // A reference to the fixture's events, which must outlive this object.
    std::vector<std::string>& events;
    bool trashSucceeds = true;
    explicit RecordingWorkspace(std::vector<std::string>& log) : events(log) {}
};

// A clipboard that never changes: its count stays 0, it has no types or text, and the change
// handler is dropped. Only clear is recorded.
struct RecordingPasteboard final : Platform::Pasteboard {
    void clear() override { events.push_back("clear clipboard"); }
    std::int64_t changeCount() override { return 0; }
    std::vector<std::string> types() override { return {}; }
    std::optional<std::string> text() override { return std::nullopt; }
    void setChangeHandler(std::function<void()>) override {}
    std::vector<std::string>& events;
    explicit RecordingPasteboard(std::vector<std::string>& log) : events(log) {}
};

class StoreTest : public ::testing::Test {
protected:
    // The atomic counter gives each test its own folder, such as support-0 and then support-1, and
    // the folder is created so that the store has somewhere to write.
    void SetUp() override {
        static std::atomic<int> counter{0};
        support = testHome() / ("support-" + std::to_string(counter++));
        std::filesystem::create_directories(support);
    }

    // Panels are kept whole in panels and listed by title in events, so their order is visible
    // next to notifications and workspace actions.
    KorvaneStore::Outlets outlets() {
        KorvaneStore::Outlets o;
        o.showPanel = [this](const WarningModel& model) {
            panels.push_back(model);
            events.push_back("panel " + model.title);
        };
        o.notify = [this](const std::string& title, const std::string& body) {
            events.push_back("notify " + title + " / " + body);
        };
        o.workspace = &workspace;
        o.pasteboard = &pasteboard;
        return o;
    }

    // Settings in the test's own file (nothing written until a value changes).
    Settings& makeSettings() {
        if (!settings)
            settings = std::make_unique<Settings>(std::make_unique<QSettings>(
                QString::fromStdString((support / "Korvane.conf").string()), QSettings::IniFormat));
        return *settings;
    }

    KorvaneStore& makeStore() {
        // A second call replaces the store, but the settings stay the same.
        store = std::make_unique<KorvaneStore>(support, makeSettings(), outlets());
        return *store;
    }

    std::filesystem::path logFile() const { return support / "findings.json"; }
    // A missing log file reads as <absent> instead of an empty optional.
    std::string fileText() const { return StateFile::read(logFile()).value_or("<absent>"); }
    std::vector<Finding> fileFindings() const { return FindingLog::decode(fileText()); }

    std::filesystem::path support;
    // Declared before workspace and pasteboard, which bind to it in their initializers, so it is
    // constructed first.
    std::vector<std::string> events;
    std::vector<WarningModel> panels;
    RecordingWorkspace workspace{events};
    RecordingPasteboard pasteboard{events};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KorvaneStore> store;
};

// The subtitle is derived from the title, so a title such as first gives first subtitle. The
// source defaults to download and the path to none.
inline Finding finding(Severity severity, const std::string& title = "T",
                       FindingSource source = FindingSource::download,
                       std::optional<std::string> path = std::nullopt) {
    return Finding(source, severity, title, title + " subtitle", {}, std::move(path));
}

}  // namespace korvane::test
