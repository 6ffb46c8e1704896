#include "app/UI/TrayController.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "app/Model/KorvaneStore.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/MenuView.hpp"
#include "app/UI/MenuWindow.hpp"

namespace korvane {

namespace {
constexpr std::string_view kDangerSymbol = "exclamationmark.shield.fill";
constexpr std::string_view kCalmSymbol = "checkmark.shield";
constexpr std::string_view kIdleSymbol = "shield.slash";
}  // namespace

TrayController::TrayController(KorvaneStore& store, MenuView* menu, Options options, QObject* parent)
    : QObject(parent), store_(store), options_(options), window_(std::make_unique<MenuWindow>(menu)), menu_(menu) {
    window_->setWindowTitle(QStringLiteral("Korvane"));
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(menu_, &MenuView::dismissRequested, this, [this] {
        if (popup_) hideMenu();
    });
    connect(&store_, &KorvaneStore::findingsChanged, this, &TrayController::updateIcon);
    connect(&store_, &KorvaneStore::settingsChanged, this, &TrayController::updateIcon);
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

void TrayController::redrawIcon() {
    symbol_ = {};
    updateIcon();
}

void TrayController::updateIcon() {
    // The check-mark promises protection, so it shows only while a guard really runs.
    const std::string_view symbol = store_.unacknowledgedDanger()        ? kDangerSymbol
                                    : store_.runningGuardCount() == 0 ? kIdleSymbol
                                                                      : kCalmSymbol;
    if (symbol == symbol_) return;
    symbol_ = symbol;
    if (!icon_) return;
    QIcon image = menuBarImage(symbol_);
    if (symbol_ == kDangerSymbol) {
        // The warning form stands out in the tray: the shield in the danger colour.
        image = QIcon();
        for (const int size : {16, 22, 24, 32, 48})
            image.addPixmap(DesignSystem::symbol(symbol_, DesignSystem::color(DesignSystem::Tone::red, false), size));
    }
    icon_->setIcon(image);
    icon_->setToolTip(symbol_ == kDangerSymbol  ? QStringLiteral("Korvane: needs attention")
                      : symbol_ == kIdleSymbol ? QStringLiteral("Korvane: no guard is running")
                                               : QStringLiteral("Korvane"));
}

void TrayController::start() {
    icon_ = std::make_unique<QSystemTrayIcon>();
    symbol_ = {};
    updateIcon();
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        if (window_->isVisible() && popup_)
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
    if (asPopup != popup_ || !window_->isVisible()) {
        window_->hide();
        window_->setWindowFlags(asPopup ? Qt::Popup | Qt::FramelessWindowHint : Qt::Window);
        window_->setAttribute(Qt::WA_QuitOnClose, false);
        popup_ = asPopup;
    }
    menu_->rebuild();
    // At the icon when the tray tells where it is, else at the cursor; the ordinary window on the
    // screen it is on. Either way no taller than that screen's available area.
    QRect anchor = icon_ && popup_ ? icon_->geometry() : QRect();
    if (popup_ && !anchor.isValid()) anchor = QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : window_->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    window_->fitInto(area);
    if (popup_) window_->move(popupPosition(anchor, window_->size(), area));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TrayController::hideMenu() { window_->hide(); }

QWidget* TrayController::menuWindow() const { return window_.get(); }

MenuView* TrayController::menu() const { return menu_; }

QPoint TrayController::popupPosition(const QRect& anchor, const QSize& size, const QRect& available) {
    QPoint at(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
    if (at.y() + size.height() > available.bottom() + 1) at.setY(anchor.top() - 4 - size.height());  // tray at the bottom
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return at;
}

}  // namespace korvane
