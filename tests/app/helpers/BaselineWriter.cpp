// korvane-baseline-writer FOLDER: runs a persistence monitor over FOLDER/home (many launch items)
// with FOLDER/launch-baseline.json as its state, polling every few milliseconds while this
// process keeps rewriting one item after another, so the state file is written over and over.
// The crash test kills it mid-way.
#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Guards/PersistenceMonitor.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QCoreApplication app(argc, argv);
    const fs::path folder = argv[1];
    const fs::path agents = folder / "home/Library/LaunchAgents";
    fs::create_directories(agents);
    constexpr int kItems = 400;
    const auto rewrite = [&](int item, int round) {
        std::ofstream(agents / ("com.example.item" + std::to_string(item) + ".plist"))
            << "<plist><dict><key>Label</key><string>com.example.item" << item << "." << round
            << "</string></dict></plist>";
    };
    for (int i = 0; i < kItems; ++i) rewrite(i, 0);

    korvane::PersistenceMonitor::Settings settings;
    settings.home = folder / "home";
    settings.stateFile = folder / "launch-baseline.json";
    settings.pollInterval = std::chrono::milliseconds(2);
    korvane::PersistenceMonitor monitor(settings);
    monitor.start();

    int round = 0;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&] {
        ++round;
        rewrite(round % kItems, round);
    });
    edits.start(1);
    return app.exec();
}
