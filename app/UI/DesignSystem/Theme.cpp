// The two colour tables, the theme in force, fonts and text emphasis.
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
QColor severityColor(Severity severity, const QWidget* widget) { return color(look(severity).tone, widget); }
std::string_view severitySymbol(Severity severity) { return look(severity).symbol; }
std::string_view headlineWord(Severity severity) { return look(severity).headline; }

QFont font(TextStyle style) {
    const bool fixed = style == TextStyle::monospacedCaption || style == TextStyle::monospacedBody;
    QFont f = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    switch (style) {
    case TextStyle::caption2: f.setPixelSize(10); break;
    case TextStyle::calloutMedium: f.setPixelSize(12); f.setWeight(QFont::Medium); break;
    case TextStyle::calloutSemibold: f.setPixelSize(12); f.setWeight(QFont::DemiBold); break;
    case TextStyle::monospacedBody: f.setPixelSize(13); break;
    case TextStyle::title3: f.setPixelSize(16); break;
    case TextStyle::titleSemibold: f.setPixelSize(20); f.setWeight(QFont::DemiBold); break;
    case TextStyle::largeTitleSemibold: f.setPixelSize(26); f.setWeight(QFont::DemiBold); break;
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

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor secondaryText(const QWidget* widget) { return withAlpha(widget->palette().color(QPalette::WindowText), 0.60); }
QColor tertiaryText(const QWidget* widget) { return withAlpha(widget->palette().color(QPalette::WindowText), 0.40); }

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

}  // namespace korvane::DesignSystem
