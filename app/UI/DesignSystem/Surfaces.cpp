// Cards, bands, pills, icon tiles, the hero header and the score tile.
#include "app/UI/DesignSystem.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace korvane::DesignSystem {

IconTile::IconTile(std::string_view symbolName, QColor color, int size, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), color_(std::move(color)), size_(size) {
    // Fixed to a size × size square so layouts never stretch it; sizeHint reports the same square.
    setFixedSize(size, size);
}

IconTile::IconTile(std::string_view symbolName, Tone tone, int size, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), tone_(tone), size_(size) {
    setFixedSize(size, size);
}

QSize IconTile::sizeHint() const { return {size_, size_}; }

void IconTile::setSymbol(std::string_view symbolName, Tone tone) {
    symbolName_ = std::string(symbolName);
    tone_ = tone;
    update();
}

// A tone wins over the fixed colour and is resolved on every paint, so a tile built from a tone
// follows theme changes; once setSymbol has run, the colour given to the first constructor is no
// longer used.
QColor IconTile::currentColor() const { return tone_ ? color(*tone_, this) : color_; }

void IconTile::paintEvent(QPaintEvent*) {
    const QColor tint = currentColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint, 0.15));
    // Background at 15% of the tint, with corners rounded by a quarter of the size: 6.5 for a 26
    // tile.
    painter.drawRoundedRect(rect(), size_ * 0.25, size_ * 0.25);
    // The symbol takes 55% of the tile, rounded, and is centred with integer division: a 26 tile
    // gives lround(14.3) = 14 and offset 6; a 52 tile gives 29 and offset (52 − 29) / 2 = 11.
    const int inner = static_cast<int>(std::lround(size_ * 0.55));
    const int offset = (size_ - inner) / 2;
    // Passing the widget's device pixel ratio makes symbol() render at device resolution, so the
    // glyph stays sharp on high-density screens.
    painter.drawPixmap(offset, offset, symbol(symbolName_, tint, inner, devicePixelRatioF()));
}

Card::Card(QWidget* parent, int padding) : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    // Every card gets this column as its layout at construction, so callers add content through
    // layout() and the padding applies on all four sides.
    column->setSpacing(8);
}

void Card::setTint(std::optional<Tone> tone) {
    tint_ = tone;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QColor stroke;
    // A tinted card uses the tone at 12% fill and 30% border; otherwise the window text colour at
    // a low alpha gives a shade that works on either theme, slightly stronger in dark mode.
    if (tint_) {
        fill = withAlpha(color(*tint_, this), 0.12);
        stroke = withAlpha(color(*tint_, this), 0.30);
    } else {
        const QColor textColor = palette().color(QPalette::WindowText);
        fill = withAlpha(textColor, isDark(this) ? 0.07 : 0.04);
        stroke = withAlpha(textColor, 0.08);
    }
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    // Insetting by half a pixel centres the 1-pixel pen on whole pixels, so the border is crisp
    // and not clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

Band::Band(Tone tone, qreal opacity, QWidget* parent) : QWidget(parent), tone_(tone), opacity_(opacity) {}

void Band::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rectangle is refilled at the stored opacity on each paint, so a theme change shows
    // on the next repaint.
    painter.fillRect(rect(), withAlpha(color(tone_, this), opacity_));
}

Pill::Pill(const QString& text, Tone tone, QWidget* parent) : QWidget(parent), text_(text), tone_(tone) {
    setFont(DesignSystem::font(TextStyle::captionSemibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setState(const QString& text, Tone tone) {
    // Unchanged state returns early, skipping a relayout and a repaint.
    if (text == text_ && tone == tone_) return;
    text_ = text;
    tone_ = tone;
    // updateGeometry is needed because sizeHint depends on the text; without it the layout keeps
    // the old width.
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    const QFontMetrics metrics(font());
    // Padding of 8 on each side and 3 above and below the text: a word 50 wide in a font 15 high
    // gives 66 × 21.
    return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 6};
}

void Pill::paintEvent(QPaintEvent*) {
    const QColor tint = color(tone_, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint, 0.16));
    // A radius of half the height turns both ends into semicircles.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

HeroHeader::HeroHeader(std::string_view symbolName, Tone tone, const QString& title, const QString& subtitle,
                       QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new IconTile(symbolName, tone, 52, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new Text(title, TextStyle::title3Semibold, this);
    QFont large = title_->font();
    // A font carries either a point size or a pixel size, with the other reported as −1, so
    // whichever is set is scaled by 1.3; with neither positive the font is left as it is.
    if (large.pointSizeF() > 0)
        large.setPointSizeF(large.pointSizeF() * 1.3);
    else if (large.pixelSize() > 0)
        large.setPixelSize(static_cast<int>(std::lround(large.pixelSize() * 1.3)));
    title_->setFont(large);
    subtitle_ = new Text(subtitle, TextStyle::callout, this, 1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
}

ScoreTile::ScoreTile(const QString& label, int value, Severity severity, QWidget* parent)
    : QWidget(parent), label_(label), value_(value), severity_(severity) {
    // Expanding horizontally so tiles in a row share the width; the height stays at sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont ScoreTile::numberFont() const {
    QFont f = font();
    f.setPointSizeF(28);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ScoreTile::sizeHint() const {
    const QFontMetrics number(numberFont());
    const QFontMetrics caption(DesignSystem::font(TextStyle::caption));
    // The width fits the wider of the number and the label, plus 12 padding on each side; the
    // height is the number line, a 4 gap, the caption line, and 12 padding top and bottom.
    const int width = std::max(number.horizontalAdvance(QString::number(value_)), caption.horizontalAdvance(label_));
    return {width + 24, number.height() + 4 + caption.height() + 24};
}

void ScoreTile::paintEvent(QPaintEvent*) {
    const QColor tint = color(severityTone(severity_), this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint, border = tint;
    // setAlphaF replaces any alpha the theme colour had, so the fill is always at 9% and the
    // border at 20%.
    fill.setAlphaF(0.09f);
    border.setAlphaF(0.20f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QFontMetrics number(numberFont());
    const QFont captionFont = DesignSystem::font(TextStyle::caption);
    const QFontMetrics caption(captionFont);
    const QRect inner = rect().adjusted(12, 12, -12, -12);
    painter.setPen(tint);
    painter.setFont(numberFont());
    // The number sits in the top band of the inner rectangle, as tall as the number font's line.
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), number.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(value_));
    painter.setPen(secondaryText(this));
    painter.setFont(captionFont);
    painter.drawText(QRect(inner.left(), inner.top() + number.height() + 4, inner.width(), caption.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption.elidedText(label_, Qt::ElideRight, inner.width()));
}

}  // namespace korvane::DesignSystem
