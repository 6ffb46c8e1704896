// Runs the prompt watcher on this machine's real process list for a number of seconds, at its
// normal pace (first poll at once, then one a second), and prints the CPU time this process spent
// from the start of the first poll to the end as JSON: {"seconds": …, "polls": …, "cpu": …}.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/Guards/PromptWatcher.hpp"

namespace {
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    std::atomic<int> polls{0};
    double start = 0;
    {
        korvane::PromptWatcher::Settings settings;
        settings.firstDelay = std::chrono::milliseconds(0);
        settings.listProcesses = [&polls] {
            ++polls;
            return korvane::Platform::processList().list();
        };
        korvane::PromptWatcher watcher(settings);
        start = cpuSeconds();
        watcher.start();
        QTimer::singleShot(seconds * 1000 - 500, &app, &QCoreApplication::quit);
        app.exec();
        watcher.stop();
    }
    std::printf("{\"seconds\": %d, \"polls\": %d, \"cpu\": %.6f}\n", seconds, polls.load(), cpuSeconds() - start);
    return 0;
}
