// Helpers shared by the application tests.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>
#include <functional>

// The temporary HOME of this test process (XDG folders below it).
const std::filesystem::path& testHome();

// Runs the event loop until `done` holds or the time is up; the final value of `done`.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for a while.
inline void spin(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
