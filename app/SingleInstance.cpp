#include "app/SingleInstance.hpp"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace korvane {

namespace {

// Asks the running instance to show its menu; a few short tries while it may still be starting.
bool tellRunning(const QString& socketPath) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500)) {
            const char message = static_cast<char>(SingleInstance::Message::showMenu);
            socket.write(&message, 1);
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(200);
    }
    return false;
}

}  // namespace

QString SingleInstance::defaultRuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& runtimeFolder) {
    QDir().mkpath(runtimeFolder);
    const QString socketPath = runtimeFolder + QStringLiteral("/korvane.socket");
    auto lock = std::make_unique<QLockFile>(runtimeFolder + QStringLiteral("/korvane.lock"));
    // The lock of a process that died is taken over (QLockFile checks that its owner still lives).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(200)) {
        tellRunning(socketPath);
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(lock), socketPath));
    if (!instance->listen()) return instance;  // still the one instance, only unreachable for others
    return instance;
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock, QString socketPath)
    : lock_(std::move(lock)), socketPath_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray bytes = socket->readAll();
                for (const char byte : bytes)
                    if (byte == static_cast<char>(Message::showMenu)) Q_EMIT showMenuRequested();
            });
        }
    });
}

SingleInstance::~SingleInstance() { server_.close(); }

bool SingleInstance::listen() {
    // We hold the lock, so a socket file left here belongs to a process that is gone.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

}  // namespace korvane
