// The content of a warning panel: header with the severity, what was copied, the reasons, and
// the footer with the model's buttons and "Close" (Escape). Fixed width of 500.
#pragma once

#include <QWidget>
#include <functional>

#include "app/UI/WarningModel.hpp"

class QScrollArea;

namespace korvane {

class WarningView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 500;

    WarningView(WarningModel model, std::function<void()> dismiss, QWidget* parent = nullptr);

    // The height the content needs at the fixed width, with nothing scrolled.
    int naturalHeight() const;

private:
    QWidget* makeHeader();
    QWidget* makeBody();
    QWidget* makeFooter();
    QWidget* makeSection(const char* heading, Severity minimum, Severity maximum, int spacing);
    QWidget* makeSignalRow(const Signal& signal);
    QWidget* makePreview(const std::string& preview);

    WarningModel model_;
    std::function<void()> dismiss_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* bodyScroll_ = nullptr;
    QWidget* footer_ = nullptr;
};

}  // namespace korvane
