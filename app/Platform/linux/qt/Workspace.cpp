// Trash, reveal and open on a freedesktop desktop: QFile::moveToTrash follows the freedesktop
// Trash specification; reveal asks the file manager over D-Bus (FileManager1.ShowItems) and
// opens the containing folder when no file manager answers.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

QString toQt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

void openFolderOf(const std::filesystem::path& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQt(path.parent_path())));
}

class FreedesktopWorkspace final : public Workspace {
public:
    bool moveToTrash(const std::filesystem::path& path) override { return QFile::moveToTrash(toQt(path)); }

    void reveal(const std::filesystem::path& path) override {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openFolderOf(path);
            return;
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(toQt(path)).toString()} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* w) {
            if (w->isError()) openFolderOf(path);
            w->deleteLater();
        });
    }

    bool open(const std::string& url) override {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

}  // namespace

Workspace& workspace() {
    static FreedesktopWorkspace instance;
    return instance;
}

}  // namespace korvane::Platform
