// The window of the incident check: whether to stop suspicious background items, the run button,
// progress while the check runs, and the graded result with the report and the recovery steps.
#pragma once

#include <QWidget>

#include "app/Guards/IncidentResponder.hpp"
#include "app/Platform/Platform.hpp"

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace korvane {

namespace DesignSystem {
class Text;
}

// The graded result of one check: score tiles, the report's row, the findings (dangers first) and
// the recovery steps.
class IncidentResultView : public QWidget {
    Q_OBJECT

public:
    IncidentResultView(const IncidentResponder::Result& result, Platform::Workspace& workspace, QWidget* parent = nullptr);

private:
    QWidget* itemRow(const IncidentResponder::Item& item);
    Platform::Workspace& workspace_;
};

class IncidentView : public QWidget {
    Q_OBJECT

public:
    // The view follows the responder's state; the workspace reveals and opens files.
    explicit IncidentView(IncidentResponder& responder, Platform::Workspace& workspace = Platform::workspace(),
                          QWidget* parent = nullptr);

    bool stopSuspicious() const;
    QPushButton* runButton() const { return run_; }

private:
    void render();

    IncidentResponder& responder_;
    Platform::Workspace& workspace_;
    QCheckBox* stop_;
    QPushButton* run_;
    QWidget* progress_;
    DesignSystem::Text* progressText_;
    QScrollArea* scroll_;
    DesignSystem::Text* note_;
};

}  // namespace korvane
