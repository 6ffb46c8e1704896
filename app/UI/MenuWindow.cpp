#include "app/UI/MenuWindow.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/UI/MenuView.hpp"

namespace korvane {

MenuWindow::MenuWindow(MenuView* menu, QWidget* parent) : QWidget(parent), menu_(menu) {
    setObjectName(QStringLiteral("menuWindow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("menuScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(menu_);
    column->addWidget(scroll_);
    // The menu's layout asks again when a banner, a link result or activity rows come or go.
    menu_->installEventFilter(this);
}

int MenuWindow::naturalHeight() const {
    if (const auto* layout = menu_->layout(); layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(MenuView::kWidth);
    return menu_->sizeHint().height();
}

void MenuWindow::fitInto(const QRect& available) {
    area_ = available;
    const int natural = naturalHeight();
    const bool scrolls = natural > available.height();
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The scroll bar sits beside the column, never over it: the column keeps its width.
    const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    const QSize size(MenuView::kWidth + bar, scrolls ? available.height() : natural);
    setFixedSize(size);
    // Inside the area: a window that grew at the bottom edge moves up.
    QPoint at = pos();
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    if (at != pos()) move(at);
}

void MenuWindow::refit() {
    refitPending_ = false;
    if (isVisible() && area_) fitInto(*area_);
}

bool MenuWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::LayoutRequest && !refitPending_) {
        refitPending_ = true;
        QMetaObject::invokeMethod(this, &MenuWindow::refit, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
