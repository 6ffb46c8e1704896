// Trash, reveal and open on a freedesktop desktop. The Trash is the freedesktop one in the data
// folder, done on the path's own bytes so names that are not UTF-8 go too (QFile::moveToTrash
// takes a QString and cannot name them); a file on another file system goes through Qt, which
// uses that volume's own trash folder. Reveal asks the file manager over D-Bus
// (FileManager1.ShowItems) and opens the containing folder when no file manager answers.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

QString toQt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

void openFolderOf(const std::filesystem::path& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQt(path.parent_path())));
}

// The trash info's Path: the absolute path's bytes, percent-encoded as a URL path.
std::string percentEncoded(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves the item into the home trash: reserves a name by creating its info file exclusively, then
// renames the item into files/. False (and nothing left behind) when any step fails.
bool moveToHomeTrash(const std::filesystem::path& item, bool& otherFileSystem) {
    const std::filesystem::path trash =
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "Trash";
    std::error_code ec;
    std::filesystem::create_directories(trash / "files", ec);
    std::filesystem::create_directories(trash / "info", ec);
    const std::filesystem::path absolute = std::filesystem::absolute(item, ec);
    if (ec) return false;

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + percentEncoded(absolute.lexically_normal().string()) +
                             "\nDeletionDate=" + date + "\n";

    const std::string base = absolute.lexically_normal().filename().string();
    if (base.empty() || base == "." || base == "..") return false;
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::filesystem::path infoFile = trash / "info" / (name + ".trashinfo");
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = writeAll(fd, info);
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            return false;
        }
        const std::filesystem::path target = trash / "files" / name;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
            ::unlink(infoFile.c_str());  // a leftover without its info file: try the next name
            continue;
        }
        if (::rename(absolute.c_str(), target.c_str()) == 0) return true;
        const int error = errno;
        ::unlink(infoFile.c_str());
        otherFileSystem = error == EXDEV;
        return false;
    }
    return false;
}

class FreedesktopWorkspace final : public Workspace {
public:
    bool moveToTrash(const std::filesystem::path& path) override {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
        bool otherFileSystem = false;
        if (moveToHomeTrash(path, otherFileSystem)) return true;
        if (!otherFileSystem) return false;
        // On another volume: Qt's trash knows the volume's trash folders; the name must survive
        // the trip through QString.
        const QString name = toQt(path);
        if (name.toStdString() != path.string()) return false;
        return QFile::moveToTrash(name);
    }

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
