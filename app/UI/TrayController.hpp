// The tray icon and the menu window. The icon has two forms, the warning shield while an unread
// danger finding is in the log and the check-mark shield otherwise, and follows the log at once.
// Clicking it opens the menu window as a popup beside the icon. A session without a tray (none
// yet at login, or none at all) is waited for a while; then the menu opens as an ordinary window.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <string_view>

namespace korvane {

class KorvaneStore;
class MenuView;
class MenuWindow;

class TrayController : public QObject {
    Q_OBJECT

public:
    struct Options {
        int trayWaitMs = 15000;  // how long to wait for a tray before the ordinary window
        int retryMs = 500;
    };

    // Takes ownership of the menu view, which becomes the content of the menu window.
    TrayController(KorvaneStore& store, MenuView* menu, Options options, QObject* parent = nullptr);
    ~TrayController() override;

    // Shows the icon, or waits for a tray and falls back to the ordinary window.
    void start();

    // The icon for a symbol name, tinted for the desktop's theme, described as "Korvane"; an empty
    // icon for an unknown symbol.
    static QIcon menuBarImage(std::string_view symbol);
    // The symbol the icon shows now.
    std::string_view iconSymbol() const;
    // Draws the icon again in the palette's colours, after the theme changed.
    void redrawIcon();

    // Opens the menu beside the icon (or as an ordinary window without a tray) and to the front.
    void showMenu();
    void hideMenu();
    QWidget* menuWindow() const;
    MenuView* menu() const;

    // Where the popup goes: below the anchor (the icon, or the cursor), or above it when the
    // tray is at the bottom, centred on it, and always inside the available area.
    static QPoint popupPosition(const QRect& anchor, const QSize& size, const QRect& available);
    QSystemTrayIcon* trayIcon() const { return icon_.get(); }
    bool hasTray() const { return icon_ && icon_->isVisible(); }

private:
    void updateIcon();
    void waitForTray();

    KorvaneStore& store_;
    Options options_;
    std::unique_ptr<MenuWindow> window_;
    MenuView* menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer retry_;
    int waited_ = 0;
    bool popup_ = false;
    std::string_view symbol_;
};

}  // namespace korvane
