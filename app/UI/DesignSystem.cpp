#include "app/UI/DesignSystem.hpp"

#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>
#include <string>

namespace korvane::DesignSystem {

QColor accent() { return QColor::fromRgbF(0.49f, 0.30f, 0.96f); }
QColor green() { return QColor::fromRgbF(0.20f, 0.78f, 0.35f); }
QColor orange() { return QColor::fromRgbF(1.00f, 0.58f, 0.00f); }
QColor red() { return QColor::fromRgbF(1.00f, 0.23f, 0.19f); }

namespace {

struct SeverityLook {
    Severity severity;
    QColor (*color)();
    std::string_view symbol;
    std::string_view headline;
};

const SeverityLook kSeverityLooks[] = {
    {Severity::info, green, "checkmark.circle.fill", "All good"},
    {Severity::caution, orange, "exclamationmark.triangle.fill", "Take a second look"},
    {Severity::danger, red, "exclamationmark.octagon.fill", "Stop"},
};

const SeverityLook& look(Severity severity) {
    for (const auto& entry : kSeverityLooks)
        if (entry.severity == severity) return entry;
    return kSeverityLooks[0];
}

}  // namespace

QColor severityColor(Severity severity) { return look(severity).color(); }
std::string_view severitySymbol(Severity severity) { return look(severity).symbol; }
std::string_view headlineWord(Severity severity) { return look(severity).headline; }

QFont font(TextStyle style) {
    QFont f = style == TextStyle::monospacedCaption ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    switch (style) {
    case TextStyle::caption: f.setPixelSize(11); break;
    case TextStyle::captionSemibold: f.setPixelSize(11); f.setWeight(QFont::DemiBold); break;
    case TextStyle::callout: f.setPixelSize(12); break;
    case TextStyle::body: f.setPixelSize(13); break;
    case TextStyle::bodySemibold: f.setPixelSize(13); f.setWeight(QFont::DemiBold); break;
    case TextStyle::title3Semibold: f.setPixelSize(16); f.setWeight(QFont::DemiBold); break;
    case TextStyle::monospacedCaption: f.setPixelSize(11); break;
    }
    return f;
}

namespace {
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}
}  // namespace

QColor secondaryText(const QWidget* widget) { return withAlpha(widget->palette().color(QPalette::WindowText), 0.60); }
QColor tertiaryText(const QWidget* widget) { return withAlpha(widget->palette().color(QPalette::WindowText), 0.40); }

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// ---------------------------------------------------------------------------------------------
// Symbols

namespace {

using Drawer = void (*)(QPainter&, const QColor&, qreal);

void exclamationMark(QPainter& p, qreal s, qreal top, qreal bottom) {
    QPen pen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(s / 2, s * top), QPointF(s / 2, s * bottom));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s / 2, s * (bottom + 0.15)), s * 0.065, s * 0.065);
}

void drawCheckmarkCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    QPen pen(Qt::white, s * 0.10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.30, s * 0.52);
    tick.lineTo(s * 0.45, s * 0.66);
    tick.lineTo(s * 0.71, s * 0.36);
    p.drawPath(tick);
}

void drawTriangle(QPainter& p, const QColor& color, qreal s) {
    QPainterPath shape;
    shape.moveTo(s * 0.5, s * 0.06);
    shape.lineTo(s * 0.97, s * 0.90);
    shape.lineTo(s * 0.03, s * 0.90);
    shape.closeSubpath();
    p.setPen(QPen(color, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(shape);
    exclamationMark(p, s, 0.34, 0.60);
}

void drawOctagon(QPainter& p, const QColor& color, qreal s) {
    QPolygonF shape;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = (22.5 + 45.0 * i) * M_PI / 180.0;
        shape << QPointF(s / 2 + s * 0.48 * std::cos(angle), s / 2 + s * 0.48 * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(shape);
    exclamationMark(p, s, 0.24, 0.56);
}

void drawLock(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.11));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.50), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
    p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.50), s * 0.08, s * 0.08);
}

struct SymbolRecord {
    std::string_view name;
    const char* themeName;  // freedesktop icon-theme name of a single-colour icon
    Drawer draw;
};

const SymbolRecord kSymbols[] = {
    {"checkmark.circle.fill", "emblem-ok-symbolic", drawCheckmarkCircle},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic", drawTriangle},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic", drawOctagon},
    {"lock.fill", "changes-prevent-symbolic", drawLock},
};

}  // namespace

QPixmap symbol(std::string_view name, const QColor& color, int size, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(std::lround(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);

    const SymbolRecord* record = nullptr;
    for (const auto& entry : kSymbols)
        if (entry.name == name) record = &entry;
    if (!record) return pixmap;

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString themeName = QString::fromLatin1(record->themeName);
    if (QIcon::hasThemeIcon(themeName)) {
        // Symbolic theme icons are single-colour shapes: draw the shape, then paint it in our colour.
        painter.drawPixmap(0, 0, QIcon::fromTheme(themeName).pixmap(QSize(size, size), devicePixelRatio));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), color);
    } else {
        record->draw(painter, color, size);
    }
    return pixmap;
}

IconTile::IconTile(std::string_view symbolName, QColor color, int size, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), color_(std::move(color)), size_(size) {
    setFixedSize(size, size);
}

QSize IconTile::sizeHint() const { return {size_, size_}; }

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color_, 0.15));
    painter.drawRoundedRect(rect(), size_ * 0.25, size_ * 0.25);
    const int inner = static_cast<int>(std::lround(size_ * 0.55));
    const int offset = (size_ - inner) / 2;
    painter.drawPixmap(offset, offset, symbol(symbolName_, color_, inner, devicePixelRatioF()));
}

QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font(TextStyle::bodySemibold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                         " padding: 5px 12px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(tint.name(), tint.darker(120).name()));
    return button;
}

QPushButton* standardButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font(TextStyle::body));
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.12); background: rgba(0, 0, 0, 0.12);"));
    return line;
}

}  // namespace korvane::DesignSystem
