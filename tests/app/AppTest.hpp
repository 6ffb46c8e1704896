// Helpers shared by the application tests.
#pragma once

#include <QCoreApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QPalette>
#include <filesystem>
#include <functional>

// The temporary HOME of this test process (XDG folders below it).
const std::filesystem::path& testHome();

// A folder for programs and launch items the guards must take as the user's own, so outside every
// temporary folder, where they would count as dropped: the build tree, or, when that lies in one
// (a checkout under /tmp), a folder in the account's own home directory.
const std::filesystem::path& fixtureRoot();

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

// The dark theme the windows' screenshots and colour tests use.
inline QPalette darkThemePalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 32));
    p.setColor(QPalette::WindowText, QColor(235, 235, 240));
    p.setColor(QPalette::Base, QColor(40, 40, 44));
    p.setColor(QPalette::Text, QColor(235, 235, 240));
    p.setColor(QPalette::Button, QColor(50, 50, 54));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    return p;
}
