// User folders from the XDG base and user directories, through QStandardPaths.
#include <QDir>
#include <QStandardPaths>
#include <mutex>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

std::filesystem::path fromQt(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Every location except root is asked of Qt afresh on each call; root is the only stored state, so
// it alone needs the mutex.
class XdgFolders final : public Folders {
public:
    std::filesystem::path applicationSupport() const override {
        // GenericDataLocation is the shared XDG data folder, not one named for this application.
        // When Qt cannot determine a location it gives an empty string, which becomes an empty
        // path here.
        return fromQt(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    std::filesystem::path home() const override { return fromQt(QDir::homePath()); }
    std::filesystem::path downloads() const override {
        return fromQt(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    }
    std::filesystem::path desktop() const override {
        return fromQt(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    }
    std::filesystem::path temporary() const override { return fromQt(QDir::tempPath()); }
    std::filesystem::path documents() const override {
        return fromQt(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    std::filesystem::path pictures() const override {
        return fromQt(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    }

    std::filesystem::path root() const override {
        // Returned by value, so the caller's copy cannot change under a concurrent setRoot.
        std::lock_guard lock(mutex_);
        return root_;
    }
    void setRoot(std::filesystem::path root) override {
        std::lock_guard lock(mutex_);
        root_ = std::move(root);
    }

private:
    mutable std::mutex mutex_;
    // Stays the file-system root until setRoot is called.
    std::filesystem::path root_ = "/";
};

}  // namespace

Folders& folders() {
    // A function-local static, built on the first call with thread-safe initialisation.
    static XdgFolders instance;
    return instance;
}

}  // namespace korvane::Platform
