// Rows, section headers, switches, guard rows, tool buttons and the plain buttons.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Core.hpp"

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

#include "app/UI/DesignSystem/Surfaces.hpp"

namespace korvane::DesignSystem {

// A section's heading in small secondary letters, with an optional trailing widget (a link).
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);
    void setTrailing(QWidget* widget);
    QString title() const;

private:
    Text* title_;
    QHBoxLayout* row_;
};

// A line of a list: an icon tile, a title over an optional subtitle, and an optional trailing
// widget at the end.
class Row : public QWidget {
    Q_OBJECT

public:
    Row(std::string_view symbolName, Tone tone, const QString& title, const QString& subtitle = {},
        QWidget* parent = nullptr, int tileSize = 26);
    void setTrailing(QWidget* widget);
    IconTile* tile() const { return tile_; }
    Text* titleLabel() const { return title_; }
    Text* subtitleLabel() const { return subtitle_; }

private:
    IconTile* tile_;
    Text* title_;
    Text* subtitle_;
    QHBoxLayout* row_;
};

// An on/off switch drawn as a capsule with a knob, in the accent colour when on.
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A guard's line in the menu: symbol tile, title, description and its switch. Extra content
// (the clipboard options) goes below the description through addDetail().
class GuardRow : public QWidget {
    Q_OBJECT

public:
    GuardRow(std::string_view symbolName, const QString& title, const QString& description, QWidget* parent = nullptr);
    Switch* toggle() const { return switch_; }
    void setChecked(bool on);
    bool isChecked() const;
    void addDetail(QWidget* widget);
    QString title() const { return title_->plainText(); }

Q_SIGNALS:
    void toggled(bool on);

private:
    Text* title_;
    Switch* switch_;
    QVBoxLayout* texts_;
};

// A tool in the menu: a symbol and a label on a shaded button that fills its width. A red tool
// (the incident check) is tinted red.
class ToolButton : public QPushButton {
    Q_OBJECT

public:
    ToolButton(std::string_view symbolName, const QString& text, QWidget* parent = nullptr,
               std::optional<Tone> tint = std::nullopt);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbolName_;
    std::optional<Tone> tint_;
};

// A filled button tinted with `tint`, white text: the action that fixes the problem. With a tone
// the fill follows the theme, and setProminentTint changes it later.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent = nullptr);
QPushButton* prominentButton(const QString& text, Tone tint, QWidget* parent = nullptr);
void setProminentTint(QPushButton* button, Tone tint);
// An ordinary push button.
QPushButton* standardButton(const QString& text, QWidget* parent = nullptr);
// The caption of a check box as a wrapping label beside it (a check box's own text never wraps,
// so a long option would be cut in a narrow column); clicking the caption toggles the box, and
// the box carries the caption as its accessible name.
Text* checkCaption(QCheckBox* box, const QString& text, QWidget* parent = nullptr);
// A borderless button in the accent colour, caption size ("Clear", "Edit list").
QPushButton* linkButton(const QString& text, QWidget* parent = nullptr);
// A borderless button showing only a symbol, with a tooltip.
QPushButton* symbolButton(std::string_view symbolName, Tone tone, const QString& toolTip, QWidget* parent = nullptr);
// A thin horizontal rule.
QFrame* divider(QWidget* parent = nullptr);
// A symbol in a tone (or, without one, in the text colour at an emphasis) that is drawn again
// when the theme changes.
QLabel* symbolLabel(std::string_view symbolName, std::optional<Tone> tone, int size, QWidget* parent = nullptr,
                    int emphasis = 0);
void setSymbol(QLabel* label, std::string_view symbolName, std::optional<Tone> tone);

}  // namespace korvane::DesignSystem
