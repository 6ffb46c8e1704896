// The shared look of the application's windows: colours, text styles, symbols, icon tiles,
// buttons, dividers, cards, section headers, pills, rows, guard rows and tool buttons.
//
// Colours come from two tables, one for a light and one for a dark theme; a widget asks with
// itself as argument and gets the colour for the theme it is drawn in. No window sets a colour
// of its own: the pieces here paint with the palette and these tables when they are drawn, so a
// theme change repaints them right.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Core.hpp"

class QPushButton;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QCheckBox;

namespace korvane::DesignSystem {

// The semantic colours. The light table holds the application's accent, sRGB (0.49, 0.30, 0.96),
// and the system's green, orange and red; the dark table the same hues lightened for dark
// backgrounds.
enum class Tone { accent, green, orange, red, grey };
QColor color(Tone tone, bool dark);

// Whether a widget is drawn in a dark theme: the desktop's colour-scheme preference when one was
// set (setDarkTheme), else the lightness of the widget's window colour.
bool isDark(const QWidget* widget);
// The desktop's colour-scheme preference (the theme watcher sets it); nullopt = follow the palette.
void setDarkTheme(std::optional<bool> dark);
std::optional<bool> darkThemePreference();
// The colour for the theme `widget` is drawn in.
QColor color(Tone tone, const QWidget* widget);
// A complete palette for a light or a dark theme, for when the desktop's preference and the
// palette the platform gave disagree.
QPalette palette(bool dark);
// Runs `apply` now and again whenever the widget's palette changes (a theme change), for the
// colours a widget holds rather than paints (style sheets, pixmaps, icons).
void followTheme(QWidget* widget, std::function<void(QWidget*)> apply);
// Re-applies every held colour and repaints the open windows: after the theme preference changed.
void refreshTheme();

// The light table's colours (for code without a widget).
QColor accent();
QColor green();
QColor orange();
QColor red();

// Severity presentation: colour, symbol name and the headline word of a warning.
Tone severityTone(Severity severity);
QColor severityColor(Severity severity);
QColor severityColor(Severity severity, const QWidget* widget);
std::string_view severitySymbol(Severity severity);
std::string_view headlineWord(Severity severity);

enum class TextStyle { caption, captionSemibold, callout, body, bodySemibold, title3Semibold, monospacedCaption };
QFont font(TextStyle style);

// Text colours of lower emphasis, derived from the palette's text colour.
QColor secondaryText(const QWidget* widget);
QColor tertiaryText(const QWidget* widget);
QString rgba(const QColor& color);

// A symbol by its SF Symbols name ("exclamationmark.triangle.fill", "lock.fill" …) in a colour:
// the icon theme's symbolic icon when there is one, else a drawn one.
QPixmap symbol(std::string_view name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
// The drawn form of a symbol on any painter (an image, an SVG file), in a square of `size` at the
// origin; false for an unknown name. The application's icon files are made from these drawings.
bool paintSymbol(QPainter& painter, std::string_view name, const QColor& color, qreal size);

// A rounded square with the colour at low opacity behind a symbol in that colour. Given a tone,
// the colour follows the theme.
class IconTile : public QWidget {
    Q_OBJECT

public:
    IconTile(std::string_view symbolName, QColor color, int size, QWidget* parent = nullptr);
    IconTile(std::string_view symbolName, Tone tone, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setSymbol(std::string_view symbolName, Tone tone);
    const std::string& symbolName() const { return symbolName_; }
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbolName_;
    QColor color_;
    std::optional<Tone> tone_;
    int size_;
};

// A label in one of the text styles, plain text only (names from outside never become markup),
// wrapping at word boundaries and, for words longer than a line, anywhere. `emphasis` 0 is the
// palette's text colour, 1 secondary, 2 tertiary.
class Text : public QLabel {
    Q_OBJECT

public:
    Text(const QString& text, TextStyle style, QWidget* parent = nullptr, int emphasis = 0);
    // A colour of the theme instead of the text colour.
    void setTone(std::optional<Tone> tone);
    void setEmphasis(int emphasis);
    // Lets the label break inside long words (file names without spaces): the text is laid out
    // with a zero-width space after every character that is not already a break point.
    void setBreakAnywhere(bool on);
    void setText(const QString& text);
    QString plainText() const { return text_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    QString text_;
    std::optional<Tone> tone_;
    int emphasis_ = 0;
    bool breakAnywhere_ = false;
    bool colorQueued_ = false;
};

// A rounded panel a shade off the window background, or tinted with a tone (alert banners).
// Content goes into layout() (a QVBoxLayout with padding).
class Card : public QFrame {
    Q_OBJECT

public:
    explicit Card(QWidget* parent = nullptr, int padding = 12);
    void setTint(std::optional<Tone> tone);
    std::optional<Tone> tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Tone> tint_;
};

// A full-width area tinted with a tone at low opacity (a warning's header), painted when drawn so
// that its children keep following the palette.
class Band : public QWidget {
    Q_OBJECT

public:
    Band(Tone tone, qreal opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
    qreal opacity_;
};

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

// A small capsule holding one word in a tone ("Protected", "Needs attention").
class Pill : public QWidget {
    Q_OBJECT

public:
    Pill(const QString& text, Tone tone, QWidget* parent = nullptr);
    void setState(const QString& text, Tone tone);
    QString text() const { return text_; }
    Tone tone() const { return tone_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tone tone_;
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

// A large symbol in a colour beside a title and a subtitle: the head of a tool window.
class HeroHeader : public QWidget {
    Q_OBJECT

public:
    HeroHeader(std::string_view symbolName, Tone tone, const QString& title, const QString& subtitle,
               QWidget* parent = nullptr);
    Text* titleLabel() const { return title_; }
    Text* subtitleLabel() const { return subtitle_; }

private:
    Text* title_;
    Text* subtitle_;
};

// A count over its label on a rounded background in the severity's colour (info green, caution
// orange, danger red): the number in that colour, 28 points semibold, over the label (caption,
// secondary), 4 points apart, padded 12 points, as wide as the space allows.
class ScoreTile : public QWidget {
    Q_OBJECT

public:
    ScoreTile(const QString& label, int value, Severity severity, QWidget* parent = nullptr);
    QString label() const { return label_; }
    int value() const { return value_; }
    Severity severity() const { return severity_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont numberFont() const;
    QString label_;
    int value_;
    Severity severity_;
};

}  // namespace korvane::DesignSystem
