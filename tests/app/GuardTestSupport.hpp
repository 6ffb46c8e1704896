// What the guard tests share: a recorder of findings (on the main thread, where the store gets
// them), a system log that keeps its lines, and small file helpers.
#pragma once

#include <QObject>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AppTest.hpp"
#include "app/Guards/Finding.hpp"
#include "app/Platform/Platform.hpp"

struct Reported {
    korvane::Finding finding;
    korvane::Presentation presentation;
};

class Recorder : public QObject {
public:
    template <class Guard>
    explicit Recorder(Guard& guard) {
        QObject::connect(&guard, &Guard::finding, this,
                         [this](korvane::Finding f, korvane::Presentation p) { reports.push_back({std::move(f), p}); });
    }
    // Waits until at least `count` findings arrived.
    bool waitForCount(std::size_t count, int milliseconds = 10000) {
        return waitFor([&] { return reports.size() >= count; }, milliseconds);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const Reported& r : reports) out.push_back(r.finding.title);
        return out;
    }
    std::vector<Reported> reports;
};

class LinesLog final : public korvane::Platform::SystemLog {
public:
    void write(std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back("Korvane: " + std::string(message));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes, bool append = false) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << bytes;
}

// Replaces the file in one step, so a watcher never reads it half written.
inline void replaceFile(const std::filesystem::path& path, const std::string& bytes) {
    const auto temporary = path.parent_path() / ("." + path.filename().string() + ".new");
    writeFile(temporary, bytes);
    std::filesystem::rename(temporary, path);
}

// A fresh folder below the test HOME for one test.
inline std::filesystem::path freshFolder(const std::string& name) {
    const auto folder = testHome() / "cases" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
