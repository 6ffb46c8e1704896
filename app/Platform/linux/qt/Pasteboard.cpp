// The general clipboard through QClipboard: the CLIPBOARD selection on X11, with PRIMARY (the
// highlighted text every program can paste with the middle button) cleared alongside it.
//
// X11 has no change counter; the count here counts QClipboard's change signal for CLIPBOARD,
// which the X server's selection-owner notifications drive, so it moves for every new copy by any
// program and for this process's own changes. The content is read from its owner on demand.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QStringList>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

// KDE's password tools and KeePassXC mark a password with this format holding "secret".
const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QString kConcealedFormat = QStringLiteral("application/x-nspasteboard-concealed-type");

class QtPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() override {
        connect();
        return count_;
    }

    std::vector<std::string> types() override {
        connect();
        std::vector<std::string> out;
        const QMimeData* data = clipboard() ? clipboard()->mimeData(QClipboard::Clipboard) : nullptr;
        if (!data) return out;
        bool concealed = false;
        for (const auto& format : data->formats()) {
            out.push_back(format.toStdString());
            if (format == kConcealedFormat) concealed = true;
            if (format == kPasswordManagerHint && data->data(format).trimmed() == "secret") concealed = true;
        }
        if (concealed) out.emplace_back(kConcealedType);
        return out;
    }

    std::optional<std::string> text() override {
        connect();
        auto* board = clipboard();
        if (!board) return std::nullopt;
        const QMimeData* data = board->mimeData(QClipboard::Clipboard);
        if (!data || !data->hasText()) return std::nullopt;
        return data->text().toStdString();
    }

    void clear() override {
        connect();
        auto* board = clipboard();
        if (!board) return;
        if (board->supportsSelection()) {
            const QString held = board->text(QClipboard::Clipboard);
            if (!held.isEmpty() && board->text(QClipboard::Selection) == held) empty(*board, QClipboard::Selection);
        }
        empty(*board, QClipboard::Clipboard);
    }

    void setChangeHandler(std::function<void()> handler) override {
        connect();
        handler_ = std::move(handler);
    }

private:
    static QClipboard* clipboard() {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    }

    // QClipboard::clear only gives up content this process owns; taking the selection over with
    // empty content takes it from whichever program holds it, so nothing is left to paste.
    static void empty(QClipboard& board, QClipboard::Mode mode) { board.setMimeData(new QMimeData, mode); }

    // Follows the clipboard from the first use on (the application object exists by then).
    void connect() {
        auto* board = clipboard();
        if (!board || board == connected_) return;
        connected_ = board;
        QObject::connect(board, &QClipboard::changed, board, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard) return;
            ++count_;
            if (handler_) handler_();
        });
        QObject::connect(board, &QObject::destroyed, [this] { connected_ = nullptr; });
    }

    QClipboard* connected_ = nullptr;
    std::int64_t count_ = 0;
    std::function<void()> handler_;
};

}  // namespace

Pasteboard& pasteboard() {
    static QtPasteboard instance;
    return instance;
}

}  // namespace korvane::Platform
