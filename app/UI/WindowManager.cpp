#include "app/UI/WindowManager.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

const WindowManager::Kind kKinds[] = {
    {"scan", "Exposure scan", {680, 600}, true},
    {"addresses", "Trusted addresses", {680, 480}, true},
    {"incident", "Incident check", {700, 640}, true},
    {"settings", "Korvane Settings", {800, 560}, true},
    {"onboarding", "Welcome to Korvane", {}, false},
};

// Until a tool's window exists: say so rather than leave the button dead.
QWidget* comingSoon(const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("comingSoon"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 40, 40, 40);
    column->addStretch(1);
    auto* heading = new DesignSystem::Text(title, DesignSystem::TextStyle::title3Semibold, page);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* note = new DesignSystem::Text(
        QStringLiteral("This tool is coming in a later version of Korvane. The guards keep running meanwhile."),
        DesignSystem::TextStyle::body, page, 1);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addStretch(1);
    return page;
}

}  // namespace

const WindowManager::Kind* WindowManager::kind(const QString& key) {
    for (const auto& k : kKinds)
        if (key == QLatin1String(k.key)) return &k;
    return nullptr;
}

WindowManager::WindowManager(QObject* parent) : QObject(parent) {}

WindowManager::~WindowManager() {
    for (auto& [key, window] : windows_) delete window.data();
}

void WindowManager::setContent(const QString& key, Content content) { contents_[key] = std::move(content); }

QWidget* WindowManager::show(const QString& key) {
    const Kind* k = kind(key);
    if (!k) return nullptr;
    QPointer<QWidget>& window = windows_[key];
    if (!window) {
        const auto content = contents_.find(key);
        QWidget* view = content != contents_.end() && content->second ? content->second()
                                                                      : comingSoon(QString::fromLatin1(k->title));
        auto* frame = new QWidget(nullptr, k->resizable ? Qt::Window
                                                        : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                              Qt::WindowCloseButtonHint);
        frame->setObjectName(QString::fromLatin1(k->key) + QStringLiteral("Window"));
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setAttribute(Qt::WA_QuitOnClose, false);
        frame->setWindowTitle(QString::fromLatin1(k->title));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        if (k->size.isEmpty()) {
            frame->adjustSize();
        } else {
            frame->resize(k->size);
        }
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            frame->move(area.center() - QPoint(frame->width() / 2, frame->height() / 2));
        }
        window = frame;
    }
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
    return window;
}

void WindowManager::discard(const QString& key) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) return;
    if (it->second) {
        it->second->close();
        it->second->deleteLater();
    }
    windows_.erase(it);
}

QWidget* WindowManager::window(const QString& key) const {
    const auto it = windows_.find(key);
    return it == windows_.end() ? nullptr : it->second.data();
}

}  // namespace korvane
