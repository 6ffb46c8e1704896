#include "app/UI/WarningPanelController.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "app/UI/WarningView.hpp"

namespace korvane {

namespace {

// A floating window with a hidden title that the user moves by dragging its background.
class WarningPanel final : public QWidget {
public:
    WarningPanel()
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint) {
        setObjectName(QStringLiteral("warningPanel"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_QuitOnClose, false);
        setWindowTitle(QString());
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
        QWidget::mousePressEvent(event);
    }
};

}  // namespace

WarningPanelController& WarningPanelController::shared() {
    static auto* instance = new WarningPanelController;  // lives as long as the process
    return *instance;
}

void WarningPanelController::closePanel() {
    if (panel_) panel_->close();
    panel_ = nullptr;
}

void WarningPanelController::show(const WarningModel& model) {
    closePanel();

    auto* window = new WarningPanel;
    const QPointer<WarningPanelController> controller(this);
    auto* view = new WarningView(model, [controller] {
        if (controller) controller->closePanel();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    view->ensurePolished();
    const int height = std::clamp(view->naturalHeight(), kMinimumHeight, kMaximumHeight);
    window->setFixedSize(WarningView::kWidth, height);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(WarningView::kWidth / 2, height / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    panel_ = window;
}

}  // namespace korvane
