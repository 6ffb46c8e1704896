// One Korvane per user session. The first process holds a lock file and listens on a local socket,
// both in $XDG_RUNTIME_DIR (so two sessions, or two test desktops, never see each other); a second
// process finds the first through the socket, asks it to show its menu window, and exits.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace korvane {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // What one instance may ask another: a single byte on the socket.
    enum class Message : char { showMenu = 'M' };

    // The first instance of the session; null when another one runs (it was asked to show its
    // menu) or the runtime folder cannot be used.
    static std::unique_ptr<SingleInstance> claim(const QString& runtimeFolder);
    static QString defaultRuntimeFolder();

    ~SingleInstance() override;
    QString socketPath() const { return socketPath_; }

Q_SIGNALS:
    void showMenuRequested();

private:
    SingleInstance(std::unique_ptr<QLockFile> lock, QString socketPath);
    bool listen();

    std::unique_ptr<QLockFile> lock_;
    QString socketPath_;
    QLocalServer server_;
};

}  // namespace korvane
