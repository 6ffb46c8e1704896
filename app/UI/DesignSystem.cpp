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
#include <vector>
#include <string>

namespace korvane::DesignSystem {

namespace {

struct ToneColors {
    Tone tone;
    QColor light;
    QColor dark;
};

const ToneColors kTones[] = {
    {Tone::accent, QColor::fromRgbF(0.49f, 0.30f, 0.96f), QColor::fromRgbF(0.62f, 0.48f, 1.00f)},
    {Tone::green, QColor::fromRgbF(0.20f, 0.78f, 0.35f), QColor::fromRgbF(0.19f, 0.82f, 0.35f)},
    {Tone::orange, QColor::fromRgbF(1.00f, 0.58f, 0.00f), QColor::fromRgbF(1.00f, 0.62f, 0.04f)},
    {Tone::red, QColor::fromRgbF(1.00f, 0.23f, 0.19f), QColor::fromRgbF(1.00f, 0.27f, 0.23f)},
    {Tone::grey, QColor::fromRgbF(0.56f, 0.56f, 0.58f), QColor::fromRgbF(0.60f, 0.60f, 0.63f)},
};

std::optional<bool> gDarkTheme;

}  // namespace

QColor color(Tone tone, bool dark) {
    for (const auto& entry : kTones)
        if (entry.tone == tone) return dark ? entry.dark : entry.light;
    return kTones[0].light;
}

bool isDark(const QWidget* widget) {
    if (gDarkTheme) return *gDarkTheme;
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightness() < 128;
}

void setDarkTheme(std::optional<bool> dark) { gDarkTheme = dark; }
std::optional<bool> darkThemePreference() { return gDarkTheme; }

QColor color(Tone tone, const QWidget* widget) { return color(tone, isDark(widget)); }

QPalette palette(bool dark) {
    const QColor window = dark ? QColor(36, 36, 38) : QColor(242, 242, 245);
    const QColor base = dark ? QColor(28, 28, 30) : QColor(255, 255, 255);
    const QColor text = dark ? QColor(235, 235, 240) : QColor(28, 28, 30);
    const QColor button = dark ? QColor(58, 58, 62) : QColor(252, 252, 253);
    const QColor accentColor = color(Tone::accent, dark);
    QPalette p(button, window);  // derives light, dark, mid and shadow from the button colour
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, dark ? QColor(44, 44, 48) : QColor(246, 246, 248));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, accentColor);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accentColor);
        p.setColor(group, QPalette::LinkVisited, accentColor.darker(115));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        QColor placeholder = text;
        placeholder.setAlphaF(0.45f);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    QColor disabled = text;
    disabled.setAlphaF(0.35f);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, dark ? QColor(70, 70, 74) : QColor(200, 200, 205));
    return p;
}

namespace {

class ThemeFollower;
// Every follower alive, for a theme change that leaves a widget's own palette as it was (a style
// sheet fixes the palette of the widget it is set on). Main thread only, like every widget.
std::vector<ThemeFollower*>& followers() {
    static std::vector<ThemeFollower*> list;
    return list;
}

// Re-applies a widget's held colours when its palette changes; a change the apply step itself
// causes (a style sheet sets the palette) does not start it again.
class ThemeFollower final : public QObject {
public:
    ThemeFollower(QWidget* widget, std::function<void(QWidget*)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        followers().push_back(this);
        run();
    }
    ~ThemeFollower() override { std::erase(followers(), this); }

    void run() {
        if (running_) return;
        running_ = true;
        apply_(widget_);
        running_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget with a style sheet keeps the palette the sheet gave it; the application's
        // palette change still reaches it.
        if (watched == widget_ &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
            run();
            // The widgets of a window hear of an application palette change one by one, this one
            // possibly before the parent it takes its colours from: once the event loop turns,
            // every palette is settled and the colours are applied again.
            if (!queued_) {
                queued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        queued_ = false;
                        run();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void(QWidget*)> apply_;
    bool running_ = false;
    bool queued_ = false;
};

}  // namespace

void followTheme(QWidget* widget, std::function<void(QWidget*)> apply) { new ThemeFollower(widget, std::move(apply)); }

namespace {
void runFollowers() {
    const std::vector<ThemeFollower*> all = followers();  // an apply step may add or remove some
    for (ThemeFollower* follower : all)
        if (std::find(followers().begin(), followers().end(), follower) != followers().end()) follower->run();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->update();
}
}  // namespace

void refreshTheme() {
    runFollowers();
    // A new application palette reaches the widgets through the event loop; once it has, the
    // colours read from the parents' palettes are taken again.
    QMetaObject::invokeMethod(qApp, runFollowers, Qt::QueuedConnection);
}

QColor accent() { return color(Tone::accent, false); }
QColor green() { return color(Tone::green, false); }
QColor orange() { return color(Tone::orange, false); }
QColor red() { return color(Tone::red, false); }

namespace {

struct SeverityLook {
    Severity severity;
    Tone tone;
    std::string_view symbol;
    std::string_view headline;
};

const SeverityLook kSeverityLooks[] = {
    {Severity::info, Tone::green, "checkmark.circle.fill", "All good"},
    {Severity::caution, Tone::orange, "exclamationmark.triangle.fill", "Take a second look"},
    {Severity::danger, Tone::red, "exclamationmark.octagon.fill", "Stop"},
};

const SeverityLook& look(Severity severity) {
    for (const auto& entry : kSeverityLooks)
        if (entry.severity == severity) return entry;
    return kSeverityLooks[0];
}

}  // namespace

Tone severityTone(Severity severity) { return look(severity).tone; }
QColor severityColor(Severity severity) { return color(look(severity).tone, false); }
QColor severityColor(Severity severity, const QWidget* widget) { return color(look(severity).tone, widget); }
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

QPainterPath shieldPath(qreal s) {
    QPainterPath path;
    path.moveTo(s * 0.50, s * 0.05);
    path.cubicTo(s * 0.66, s * 0.15, s * 0.80, s * 0.17, s * 0.88, s * 0.17);
    path.cubicTo(s * 0.88, s * 0.60, s * 0.74, s * 0.82, s * 0.50, s * 0.96);
    path.cubicTo(s * 0.26, s * 0.82, s * 0.12, s * 0.60, s * 0.12, s * 0.17);
    path.cubicTo(s * 0.20, s * 0.17, s * 0.34, s * 0.15, s * 0.50, s * 0.05);
    path.closeSubpath();
    return path;
}

void drawTick(QPainter& p, const QColor& mark, qreal s, qreal width) {
    p.setPen(QPen(mark, s * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.33, s * 0.50);
    tick.lineTo(s * 0.46, s * 0.63);
    tick.lineTo(s * 0.68, s * 0.37);
    p.drawPath(tick);
}

void drawShieldCheckFill(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shieldPath(s));
    drawTick(p, Qt::white, s, 0.10);
}

void drawShieldCheck(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shieldPath(s));
    drawTick(p, color, s, 0.09);
}

void drawShieldExclamation(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shieldPath(s));
    exclamationMark(p, s, 0.24, 0.56);
}

void drawArrowDownCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    p.setPen(QPen(Qt::white, s * 0.10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s * 0.5, s * 0.24), QPointF(s * 0.5, s * 0.72));
    QPainterPath head;
    head.moveTo(s * 0.30, s * 0.52);
    head.lineTo(s * 0.50, s * 0.72);
    head.lineTo(s * 0.70, s * 0.52);
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

void drawClipboard(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.12, s * 0.68, s * 0.84), s * 0.10, s * 0.10);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.34, s * 0.04, s * 0.32, s * 0.16), s * 0.05, s * 0.05);
    p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (const qreal y : {0.42, 0.58, 0.74}) p.drawLine(QPointF(s * 0.30, s * y), QPointF(s * 0.70, s * y));
}

void drawGear(QPainter& p, const QColor& color, qreal s, bool filled) {
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = i * M_PI / teeth;
        const qreal radius = (i % 2 == 0) ? 0.46 : 0.36;
        const QPointF point(s / 2 + s * radius * std::cos(angle), s / 2 + s * radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(s / 2, s / 2), s * 0.15, s * 0.15);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(gear.subtracted(hole));
    } else {
        p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(gear);
        p.drawPath(hole);
    }
}

void drawGearFilled(QPainter& p, const QColor& color, qreal s) { drawGear(p, color, s, true); }
void drawGearOutline(QPainter& p, const QColor& color, qreal s) { drawGear(p, color, s, false); }

void drawSeal(QPainter& p, const QColor& color, qreal s) {
    QPainterPath seal;
    const int points = 12;
    for (int i = 0; i < points * 2; ++i) {
        const qreal angle = i * M_PI / points;
        const qreal radius = (i % 2 == 0) ? 0.48 : 0.41;
        const QPointF point(s / 2 + s * radius * std::cos(angle), s / 2 + s * radius * std::sin(angle));
        if (i == 0)
            seal.moveTo(point);
        else
            seal.lineTo(point);
    }
    seal.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(seal);
    drawTick(p, Qt::white, s, 0.10);
}

void drawLockWarning(QPainter& p, const QColor& color, qreal s) {
    drawLock(p, color, s * 0.85);
    QPainterPath triangle;
    triangle.moveTo(s * 0.74, s * 0.46);
    triangle.lineTo(s * 0.99, s * 0.96);
    triangle.lineTo(s * 0.49, s * 0.96);
    triangle.closeSubpath();
    p.setPen(QPen(Qt::white, s * 0.05));
    p.setBrush(color);
    p.drawPath(triangle);
    p.setPen(QPen(Qt::white, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.74, s * 0.62), QPointF(s * 0.74, s * 0.80));
}

void drawAntenna(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.09, s * 0.09);
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (const qreal r : {0.24, 0.40}) {
        const QRectF box(s / 2 - s * r, s / 2 - s * r, 2 * s * r, 2 * s * r);
        p.drawArc(box, -45 * 16, 90 * 16);
        p.drawArc(box, 135 * 16, 90 * 16);
    }
}

void drawLink(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(s / 2, s / 2);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-s * 0.44, -s * 0.14, s * 0.50, s * 0.28), s * 0.14, s * 0.14);
    p.drawRoundedRect(QRectF(-s * 0.06, -s * 0.14, s * 0.50, s * 0.28), s * 0.14, s * 0.14);
    p.restore();
}

void drawDocViewfinder(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.30, s * 0.24, s * 0.40, s * 0.52), s * 0.05, s * 0.05);
    const qreal a = 0.06, b = 0.94, l = 0.18;
    for (const auto& [x, dx] : {std::pair{a, l}, std::pair{b, -l}})
        for (const auto& [y, dy] : {std::pair{a, l}, std::pair{b, -l}}) {
            p.drawLine(QPointF(s * x, s * y), QPointF(s * (x + dx), s * y));
            p.drawLine(QPointF(s * x, s * y), QPointF(s * x, s * (y + dy)));
        }
}

void drawMagnifier(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.28, s * 0.28);
    p.drawLine(QPointF(s * 0.63, s * 0.63), QPointF(s * 0.90, s * 0.90));
}

void drawBook(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.06, s * 0.06);
    p.drawLine(QPointF(s * 0.32, s * 0.08), QPointF(s * 0.32, s * 0.92));
}

void drawCrossCase(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.10, s * 0.28, s * 0.18), s * 0.04, s * 0.04);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.24, s * 0.88, s * 0.66), s * 0.10, s * 0.10);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.44, s * 0.36, s * 0.12, s * 0.42));
    p.drawRect(QRectF(s * 0.29, s * 0.51, s * 0.42, s * 0.12));
}

void drawMoon(QPainter& p, const QColor& color, qreal s) {
    QPainterPath moon;
    moon.addEllipse(QPointF(s * 0.42, s * 0.56), s * 0.34, s * 0.34);
    QPainterPath bite;
    bite.addEllipse(QPointF(s * 0.62, s * 0.42), s * 0.28, s * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(moon.subtracted(bite));
    p.setPen(QPen(color, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath z;
    z.moveTo(s * 0.66, s * 0.08);
    z.lineTo(s * 0.90, s * 0.08);
    z.lineTo(s * 0.66, s * 0.32);
    z.lineTo(s * 0.90, s * 0.32);
    p.drawPath(z);
}

void drawChevron(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath chevron;
    chevron.moveTo(s * 0.38, s * 0.18);
    chevron.lineTo(s * 0.66, s * 0.50);
    chevron.lineTo(s * 0.38, s * 0.82);
    p.drawPath(chevron);
}

void drawCheckmarkCircleOutline(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    drawTick(p, color, s, 0.09);
}

void drawBookFilled(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.06, s * 0.06);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRect(QRectF(s * 0.30, s * 0.08, s * 0.05, s * 0.84));
}

void drawTrash(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s * 0.14, s * 0.24), QPointF(s * 0.86, s * 0.24));
    p.drawLine(QPointF(s * 0.38, s * 0.24), QPointF(s * 0.42, s * 0.10));
    p.drawLine(QPointF(s * 0.42, s * 0.10), QPointF(s * 0.58, s * 0.10));
    p.drawLine(QPointF(s * 0.58, s * 0.10), QPointF(s * 0.62, s * 0.24));
    QPainterPath can;
    can.moveTo(s * 0.22, s * 0.24);
    can.lineTo(s * 0.28, s * 0.90);
    can.lineTo(s * 0.72, s * 0.90);
    can.lineTo(s * 0.78, s * 0.24);
    p.drawPath(can);
    p.drawLine(QPointF(s * 0.42, s * 0.40), QPointF(s * 0.43, s * 0.74));
    p.drawLine(QPointF(s * 0.58, s * 0.40), QPointF(s * 0.57, s * 0.74));
}

void drawExclamationCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.56));
    p.drawPoint(QPointF(s * 0.5, s * 0.72));
}

void drawLightbulb(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath bulb;
    bulb.moveTo(s * 0.38, s * 0.70);
    bulb.cubicTo(s * 0.38, s * 0.56, s * 0.20, s * 0.50, s * 0.20, s * 0.34);
    bulb.cubicTo(s * 0.20, s * 0.16, s * 0.34, s * 0.06, s * 0.50, s * 0.06);
    bulb.cubicTo(s * 0.66, s * 0.06, s * 0.80, s * 0.16, s * 0.80, s * 0.34);
    bulb.cubicTo(s * 0.80, s * 0.50, s * 0.62, s * 0.56, s * 0.62, s * 0.70);
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.drawLine(QPointF(s * 0.40, s * 0.82), QPointF(s * 0.60, s * 0.82));
    p.drawLine(QPointF(s * 0.44, s * 0.94), QPointF(s * 0.56, s * 0.94));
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
    {"checkmark.circle", nullptr, drawCheckmarkCircleOutline},
    {"checkmark.shield", nullptr, drawShieldCheck},
    {"checkmark.shield.fill", nullptr, drawShieldCheckFill},
    {"exclamationmark.shield.fill", nullptr, drawShieldExclamation},
    {"arrow.down.circle.fill", nullptr, drawArrowDownCircle},
    {"doc.on.clipboard.fill", nullptr, drawClipboard},
    {"gearshape.2.fill", nullptr, drawGearFilled},
    {"gearshape", nullptr, drawGearOutline},
    {"checkmark.seal.fill", nullptr, drawSeal},
    {"lock.trianglebadge.exclamationmark.fill", nullptr, drawLockWarning},
    {"antenna.radiowaves.left.and.right", nullptr, drawAntenna},
    {"link", nullptr, drawLink},
    {"doc.viewfinder", nullptr, drawDocViewfinder},
    {"magnifyingglass", nullptr, drawMagnifier},
    {"book.closed", nullptr, drawBook},
    {"cross.case.fill", nullptr, drawCrossCase},
    {"moon.zzz", nullptr, drawMoon},
    {"chevron.right", nullptr, drawChevron},
    {"book.closed.fill", nullptr, drawBookFilled},
    {"trash", "user-trash-symbolic", drawTrash},
    {"exclamationmark.circle", nullptr, drawExclamationCircle},
    {"lightbulb", nullptr, drawLightbulb},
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
    const QString themeName = record->themeName ? QString::fromLatin1(record->themeName) : QString();
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        // Symbolic theme icons are single-colour shapes: draw the shape, then paint it in our colour.
        painter.drawPixmap(0, 0, QIcon::fromTheme(themeName).pixmap(QSize(size, size), devicePixelRatio));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), color);
    } else {
        record->draw(painter, color, size);
    }
    return pixmap;
}

bool paintSymbol(QPainter& painter, std::string_view name, const QColor& color, qreal size) {
    for (const auto& entry : kSymbols)
        if (entry.name == name) {
            entry.draw(painter, color, size);
            return true;
        }
    return false;
}

IconTile::IconTile(std::string_view symbolName, QColor color, int size, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), color_(std::move(color)), size_(size) {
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

QColor IconTile::currentColor() const { return tone_ ? color(*tone_, this) : color_; }

void IconTile::paintEvent(QPaintEvent*) {
    const QColor tint = currentColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint, 0.15));
    painter.drawRoundedRect(rect(), size_ * 0.25, size_ * 0.25);
    const int inner = static_cast<int>(std::lround(size_ * 0.55));
    const int offset = (size_ - inner) / 2;
    painter.drawPixmap(offset, offset, symbol(symbolName_, tint, inner, devicePixelRatioF()));
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// Inside a word too long to fit a line (a file name, an address), a zero-width space after every
// character, so that the layout may break it anywhere; shorter words keep breaking only between
// words.
QString breakable(const QString& text) {
    constexpr qsizetype kLongWord = 24;
    QString out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        const QStringView word = QStringView(text).mid(start, end - start);
        if (word.size() <= kLongWord) {
            out.append(word);
        } else {
            for (qsizetype i = 0; i < word.size(); ++i) {
                out.append(word.at(i));
                const bool last = i + 1 == word.size();
                if (!last && !word.at(i).isHighSurrogate() && word.at(i + 1).category() != QChar::Mark_NonSpacing)
                    out.append(QChar(0x200B));
            }
        }
        while (end < text.size() && text.at(end).isSpace()) out.append(text.at(end++));
        start = end;
    }
    return out;
}

}  // namespace

Text::Text(const QString& text, TextStyle style, QWidget* parent, int emphasis)
    : QLabel(parent), text_(text), emphasis_(emphasis) {
    setFont(DesignSystem::font(style));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::setText(text_);
    applyColor();
}

void Text::setTone(std::optional<Tone> tone) {
    tone_ = tone;
    applyColor();
}

void Text::setEmphasis(int emphasis) {
    emphasis_ = emphasis;
    applyColor();
}

void Text::setBreakAnywhere(bool on) {
    breakAnywhere_ = on;
    setText(text_);
}

void Text::setText(const QString& text) {
    text_ = text;
    QLabel::setText(breakAnywhere_ ? breakable(text_) : text_);
}

void Text::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !parentWidget()) return;
    applyColor();
    // The parent may hear of an application palette change after this label: apply again once
    // every palette is settled.
    if (!colorQueued_) {
        colorQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                colorQueued_ = false;
                applyColor();
            },
            Qt::QueuedConnection);
    }
}

void Text::applyColor() {
    // The foreground is set through the palette's text role so that a later theme change of the
    // parent repaints it; a tone overrides the role with the theme's colour.
    QColor c;
    if (tone_) {
        c = color(*tone_, this);
    } else {
        const QColor base = parentWidget() ? parentWidget()->palette().color(QPalette::WindowText)
                                           : palette().color(QPalette::WindowText);
        c = withAlpha(base, emphasis_ == 0 ? 1.0 : emphasis_ == 1 ? 0.60 : 0.40);
    }
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

// ---------------------------------------------------------------------------------------------
// Card, section header, pill, row

Card::Card(QWidget* parent, int padding) : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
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
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

Band::Band(Tone tone, qreal opacity, QWidget* parent) : QWidget(parent), tone_(tone), opacity_(opacity) {}

void Band::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(color(tone_, this), opacity_));
}

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 0, 4, 0);
    title_ = new Text(title, TextStyle::captionSemibold, this, 1);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    row_->addWidget(title_, 1);
}

void SectionHeader::setTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter); }

QString SectionHeader::title() const { return title_->plainText(); }

Pill::Pill(const QString& text, Tone tone, QWidget* parent) : QWidget(parent), text_(text), tone_(tone) {
    setFont(DesignSystem::font(TextStyle::captionSemibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setState(const QString& text, Tone tone) {
    if (text == text_ && tone == tone_) return;
    text_ = text;
    tone_ = tone;
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 6};
}

void Pill::paintEvent(QPaintEvent*) {
    const QColor tint = color(tone_, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint, 0.16));
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

Row::Row(std::string_view symbolName, Tone tone, const QString& title, const QString& subtitle, QWidget* parent,
         int tileSize)
    : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(10);
    tile_ = new IconTile(symbolName, tone, tileSize, this);
    row_->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new Text(title, TextStyle::callout, this);
    QFont medium = title_->font();
    medium.setWeight(QFont::Medium);
    title_->setFont(medium);
    texts->addWidget(title_);
    subtitle_ = new Text(subtitle, TextStyle::caption, this, 1);
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row_->addLayout(texts, 1);
}

void Row::setTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

// ---------------------------------------------------------------------------------------------
// Switch, guard row, tool button

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const { return {34, 20}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor off = withAlpha(palette().color(QPalette::WindowText), 0.22);
    QColor fill = isChecked() ? color(Tone::accent, this) : off;
    if (!isEnabled()) fill = withAlpha(fill, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(color(Tone::accent, this), 0.5), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}

GuardRow::GuardRow(std::string_view symbolName, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    row->addWidget(new IconTile(symbolName, Tone::accent, 28, this), 0, Qt::AlignTop);
    texts_ = new QVBoxLayout;
    texts_->setSpacing(2);
    title_ = new Text(title, TextStyle::bodySemibold, this);
    title_->setObjectName(QStringLiteral("guardTitle"));
    texts_->addWidget(title_);
    auto* detail = new Text(description, TextStyle::caption, this, 1);
    detail->setObjectName(QStringLiteral("guardDescription"));
    texts_->addWidget(detail);
    row->addLayout(texts_, 1);
    switch_ = new Switch(this);
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignTop);
    connect(switch_, &Switch::toggled, this, &GuardRow::toggled);
}

void GuardRow::setChecked(bool on) {
    if (switch_->isChecked() == on) return;
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
    switch_->update();
}

bool GuardRow::isChecked() const { return switch_->isChecked(); }

void GuardRow::addDetail(QWidget* widget) { texts_->addWidget(widget); }

ToolButton::ToolButton(std::string_view symbolName, const QString& text, QWidget* parent, std::optional<Tone> tint)
    : QPushButton(text, parent), symbolName_(symbolName), tint_(tint) {
    setFont(DesignSystem::font(TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToolButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 16 + 8 + 24, std::max(32, metrics.height() + 16)};
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor tint = tint_ ? color(*tint_, this) : textColor;
    qreal alpha = tint_ ? 0.12 : (isDark(this) ? 0.09 : 0.05);
    if (underMouse()) alpha += 0.04;
    if (isDown()) alpha += 0.06;
    painter.setPen(QPen(withAlpha(tint_ ? tint : textColor, tint_ ? 0.25 : 0.10), 1));
    painter.setBrush(withAlpha(tint, alpha));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QColor foreground = tint_ ? tint : textColor;
    const QColor iconColor = tint_ ? tint : color(Tone::accent, this);
    const QFontMetrics metrics(font());
    const int iconSize = 15;
    const int contentWidth = iconSize + 6 + metrics.horizontalAdvance(text());
    int x = std::max(8, (width() - contentWidth) / 2);
    painter.drawPixmap(x, (height() - iconSize) / 2, symbol(symbolName_, iconColor, iconSize, devicePixelRatioF()));
    x += iconSize + 6;
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(QPushButton::text(), Qt::ElideNone, width() - x - 6));
}

// ---------------------------------------------------------------------------------------------
// Buttons and dividers

namespace {
const char* const kTintProperty = "korvaneTint";

QString prominentStyle(const QColor& tint) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                          " padding: 5px 12px; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:disabled { background: %3; }")
        .arg(tint.name(), tint.darker(120).name(), rgba(withAlpha(tint, 0.35)));
}

// The theme is read from the window the button sits in: a style sheet sets the button's own palette.
const QWidget* themeSource(const QWidget* widget) {
    return widget->parentWidget() ? widget->parentWidget() : widget;
}

void applyProminentTint(QWidget* button) {
    const auto tone = static_cast<Tone>(button->property(kTintProperty).toInt());
    const QString style = prominentStyle(color(tone, themeSource(button)));
    if (button->styleSheet() != style) button->setStyleSheet(style);
}
}  // namespace

QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::bodySemibold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(prominentStyle(tint));
    return button;
}

QPushButton* prominentButton(const QString& text, Tone tint, QWidget* parent) {
    auto* button = prominentButton(text, color(tint, parent), parent);
    button->setProperty(kTintProperty, static_cast<int>(tint));
    followTheme(button, applyProminentTint);
    return button;
}

void setProminentTint(QPushButton* button, Tone tint) {
    button->setProperty(kTintProperty, static_cast<int>(tint));
    applyProminentTint(button);
}

QPushButton* standardButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::body));
    return button;
}

namespace {
// Toggles a check box when its caption is clicked.
class CaptionClick : public QObject {
public:
    CaptionClick(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && box_ && box_->isEnabled() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            box_->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QCheckBox> box_;
};
}  // namespace

Text* checkCaption(QCheckBox* box, const QString& text, QWidget* parent) {
    box->setText(QString());
    box->setAccessibleName(text);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* caption = new Text(text, TextStyle::caption, parent);
    caption->setObjectName(box->objectName() + QStringLiteral("Caption"));
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // first line level with the box
    caption->installEventFilter(new CaptionClick(box, caption));
    return caption;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::caption));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    followTheme(button, [](QWidget* w) {
        const QString style =
            QStringLiteral("QPushButton { color: %1; border: none; padding: 0px 2px; background: transparent; }")
                .arg(color(Tone::accent, themeSource(w)).name());
        if (w->styleSheet() != style) w->setStyleSheet(style);
    });
    return button;
}

QPushButton* symbolButton(std::string_view symbolName, Tone tone, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    followTheme(button, [name = std::string(symbolName), tone](QWidget* w) {
        static_cast<QPushButton*>(w)->setIcon(QIcon(symbol(name, color(tone, themeSource(w)), 18, 2.0)));
    });
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; background: transparent; }"));
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // The rule is the text colour at low opacity, so it shows on light and dark backgrounds.
    followTheme(line, [](QWidget* w) {
        const QWidget* source = w->parentWidget() ? w->parentWidget() : w;
        const QColor rule = withAlpha(source->palette().color(QPalette::WindowText), 0.12);
        QPalette p = w->palette();
        if (p.color(QPalette::WindowText) == rule) return;
        p.setColor(QPalette::WindowText, rule);
        w->setPalette(p);
    });
    return line;
}

namespace {
const char* const kSymbolProperty = "korvaneSymbol";
const char* const kToneProperty = "korvaneTone";
const char* const kEmphasisProperty = "korvaneEmphasis";

void drawSymbolLabel(QWidget* w) {
    auto* label = static_cast<QLabel*>(w);
    const QWidget* source = w->parentWidget() ? w->parentWidget() : w;
    const QVariant tone = w->property(kToneProperty);
    const int emphasis = w->property(kEmphasisProperty).toInt();
    const QColor tint = tone.isValid() ? color(static_cast<Tone>(tone.toInt()), source)
                                       : withAlpha(source->palette().color(QPalette::WindowText),
                                                   emphasis == 0 ? 1.0 : emphasis == 1 ? 0.60 : 0.40);
    label->setPixmap(symbol(w->property(kSymbolProperty).toString().toStdString(), tint, w->width(),
                            w->devicePixelRatioF()));
}
}  // namespace

QLabel* symbolLabel(std::string_view symbolName, std::optional<Tone> tone, int size, QWidget* parent, int emphasis) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setProperty(kSymbolProperty, QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size())));
    if (tone) label->setProperty(kToneProperty, static_cast<int>(*tone));
    label->setProperty(kEmphasisProperty, emphasis);
    followTheme(label, drawSymbolLabel);
    return label;
}

void setSymbol(QLabel* label, std::string_view symbolName, std::optional<Tone> tone) {
    label->setProperty(kSymbolProperty, QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size())));
    label->setProperty(kToneProperty, tone ? QVariant(static_cast<int>(*tone)) : QVariant());
    drawSymbolLabel(label);
}

}  // namespace korvane::DesignSystem

// ---------------------------------------------------------------------------------------------
// Hero header, score tile

namespace korvane::DesignSystem {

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
    const int width = std::max(number.horizontalAdvance(QString::number(value_)), caption.horizontalAdvance(label_));
    return {width + 24, number.height() + 4 + caption.height() + 24};
}

void ScoreTile::paintEvent(QPaintEvent*) {
    const QColor tint = color(severityTone(severity_), this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint, border = tint;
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
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), number.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(value_));
    painter.setPen(secondaryText(this));
    painter.setFont(captionFont);
    painter.drawText(QRect(inner.left(), inner.top() + number.height() + 4, inner.width(), caption.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption.elidedText(label_, Qt::ElideRight, inner.width()));
}

}  // namespace korvane::DesignSystem
