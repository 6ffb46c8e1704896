// What content sits on: cards, bands, pills, icon tiles, the hero header and score tiles.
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

#include "app/UI/DesignSystem/Text.hpp"

namespace korvane::DesignSystem {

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
