#include "app/UI/TrayController.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "app/Model/KorvaneStore.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/MenuView.hpp"

namespace korvane {

namespace {
constexpr std::string_view kDangerSymbol = "exclamationmark.shield.fill";
constexpr std::string_view kCalmSymbol = "checkmark.shield";
}  // namespace

TrayController::TrayController(KorvaneStore& store, MenuView* menu, Options options, QObject* parent)
    : QObject(parent), store_(store), options_(options), menu_(menu) {
    menu_->setWindowTitle(QStringLiteral("Korvane"));
    menu_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(menu_.get(), &MenuView::dismissRequested, this, [this] {
        if (popup_) hideMenu();
    });
    connect(&store_, &KorvaneStore::findingsChanged, this, &TrayController::updateIcon);
    retry_.setInterval(options_.retryMs);
    connect(&retry_, &QTimer::timeout, this, &TrayController::waitForTray);
}

TrayController::~TrayController() = default;

QIcon TrayController::menuBarImage(std::string_view symbol) {
    // A template image: one colour, the panel's text colour, so it reads on light and dark panels.
    const QColor tint = QApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap = DesignSystem::symbol(symbol, tint, size);
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::string_view TrayController::iconSymbol() const { return symbol_; }

void TrayController::updateIcon() {
    const std::string_view symbol = store_.unacknowledgedDanger() ? kDangerSymbol : kCalmSymbol;
    if (symbol == symbol_) return;
    symbol_ = symbol;
    if (!icon_) return;
    QIcon image = menuBarImage(symbol_);
    if (symbol_ == kDangerSymbol) {
        // The warning form stands out in the tray: the shield in the danger colour.
        image = QIcon();
        for (const int size : {16, 22, 24, 32, 48})
            image.addPixmap(DesignSystem::symbol(symbol_, DesignSystem::red(), size));
    }
    icon_->setIcon(image);
    icon_->setToolTip(symbol_ == kDangerSymbol ? QStringLiteral("Korvane: needs attention") : QStringLiteral("Korvane"));
}

void TrayController::start() {
    icon_ = std::make_unique<QSystemTrayIcon>();
    symbol_ = {};
    updateIcon();
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        if (menu_->isVisible() && popup_)
            hideMenu();
        else
            showMenu();
    });
    waited_ = 0;
    waitForTray();
}

void TrayController::waitForTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        retry_.stop();
        icon_->show();
        // The ordinary window shown while there was no tray stays until the user closes it.
        return;
    }
    if (waited_ >= options_.trayWaitMs) {
        retry_.stop();
        showMenu();  // no tray: the menu as an ordinary window, so the application can be reached
        return;
    }
    waited_ += options_.retryMs;
    if (!retry_.isActive()) retry_.start();
}

void TrayController::showMenu() {
    const bool asPopup = hasTray();
    if (asPopup != popup_ || !menu_->isVisible()) {
        menu_->hide();
        menu_->setWindowFlags(asPopup ? Qt::Popup | Qt::FramelessWindowHint : Qt::Window);
        menu_->setAttribute(Qt::WA_QuitOnClose, false);
        popup_ = asPopup;
    }
    menu_->rebuild();
    menu_->adjustSize();
    if (popup_) placeBesideIcon();
    menu_->show();
    menu_->raise();
    menu_->activateWindow();
}

void TrayController::hideMenu() { menu_->hide(); }

QWidget* TrayController::menuWindow() const { return menu_.get(); }

void TrayController::placeBesideIcon() {
    // At the icon when the tray tells where it is, else at the cursor; always inside the screen.
    QRect anchor = icon_ ? icon_->geometry() : QRect();
    if (!anchor.isValid()) anchor = QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size = menu_->sizeHint().expandedTo(menu_->size());
    QPoint at(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
    if (at.y() + size.height() > area.bottom()) at.setY(anchor.top() - 4 - size.height());  // tray at the bottom
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    menu_->move(at);
}

}  // namespace korvane
