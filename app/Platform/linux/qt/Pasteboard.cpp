// The general clipboard through QClipboard (the CLIPBOARD selection on X11).
#include <QClipboard>
#include <QGuiApplication>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

class QtPasteboard final : public Pasteboard {
public:
    void clear() override {
        if (auto* clipboard = QGuiApplication::clipboard()) clipboard->clear(QClipboard::Clipboard);
    }
};

}  // namespace

Pasteboard& pasteboard() {
    static QtPasteboard instance;
    return instance;
}

}  // namespace korvane::Platform
