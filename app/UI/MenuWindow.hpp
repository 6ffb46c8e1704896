// The window the menu lives in. The menu is a tall column (about 850 pixels with a banner and
// recent activity); on a short screen, or one where panels take part of the height, the window is
// only as tall as the screen's available area and the column scrolls. The scroll bar appears only
// then, so on an ordinary screen the window is exactly the menu.
#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace korvane {

class MenuView;

class MenuWindow : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the menu.
    explicit MenuWindow(MenuView* menu, QWidget* parent = nullptr);

    MenuView* menu() const { return menu_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Sizes the window to the menu's natural height, at most the area's height (then with a
    // vertical scroll bar), and keeps it inside the area. While shown, the window follows later
    // changes of the menu's height within the same area.
    void fitInto(const QRect& available);
    // The height the menu needs without scrolling.
    int naturalHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit();

    MenuView* menu_;
    QScrollArea* scroll_;
    std::optional<QRect> area_;
    bool refitPending_ = false;
};

}  // namespace korvane
