#include "app/Guards/StateFile.hpp"

#include <QFile>
#include <algorithm>
#include <cctype>

#include "app/Guards/AppPaths.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane {

namespace {
QString toQt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

std::optional<std::string> StateFile::read(const std::filesystem::path& path) {
    QFile file(toQt(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes.toStdString();
}

bool StateFile::writeAtomically(const std::filesystem::path& path, const std::string& bytes) {
    AppPaths::createPrivateFolder(path.parent_path());
    return Platform::writeFilePrivately(path, bytes);
}

bool StateFile::writePrivately(const std::filesystem::path& path, const std::string& bytes) {
    return Platform::writeFilePrivately(path, bytes);
}

void StateFile::removeLeftovers(const std::filesystem::path& path) {
    // Only the writer's own temporary names: the prefix and six letters or digits.
    const std::string stem = Platform::privateWritePrefix(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c); }))
            continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
}

// The writer needs no event loop, so it is a plain thread; joining it (rather than waiting on a
// QThread, which returns before the thread's last steps) is what lets the owner free what the
// thread used the moment the destructor returns.
StateWriter::StateWriter()
    : thread_([this] {
          Platform::nameThisThread("korvane.state-writer");
          run();
      }) {}

StateWriter::~StateWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StateWriter::write(std::filesystem::path path, Encoder encode) {
    {
        std::lock_guard lock(mutex_);
        auto [it, inserted] = waiting_.insert_or_assign(path, std::move(encode));
        if (inserted) order_.push_back(std::move(path));
    }
    changed_.notify_all();
}

void StateWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return order_.empty() && !busy_; });
}

void StateWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !order_.empty(); });
        if (order_.empty()) return;  // stopping with nothing left to write
        std::filesystem::path path = std::move(order_.front());
        order_.pop_front();
        auto node = waiting_.extract(path);
        busy_ = true;
        lock.unlock();
        bool written = false;
        try {
            written = StateFile::writeAtomically(path, node.mapped()());
        } catch (...) {
            // An encoding failure loses only this snapshot; the next request writes again.
        }
        // The in-memory state stays authoritative and the next request writes again; the user
        // cannot act on this, so it goes to the system log, once per failing file in a row.
        if (!written && failing_.insert(path).second)
            Platform::systemLog().write("could not write " + path.string());
        if (written) failing_.erase(path);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace korvane
