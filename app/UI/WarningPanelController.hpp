// Owns the one floating warning panel of the process.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/UI/WarningModel.hpp"

namespace korvane {

class WarningPanelController : public QObject {
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 200;
    static constexpr int kMaximumHeight = 720;

    static WarningPanelController& shared();

    // Closes the panel shown, if any, and shows a new one for the model, centred and in front.
    void show(const WarningModel& model);
    // The panel window currently shown; null when none.
    QWidget* panel() const { return panel_; }

private:
    WarningPanelController() = default;
    void closePanel();

    QPointer<QWidget> panel_;
};

}  // namespace korvane
