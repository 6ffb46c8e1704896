// Colours, fonts and the theme in force. Colours come from two tables, one for a light and one
// for a dark theme; a widget asks with itself as argument and gets the colour for the theme it is
// drawn in.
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


// A colour at an opacity.
QColor withAlpha(QColor color, qreal alpha);

// Severity presentation: tone, colour, symbol name and the headline word of a warning.
Tone severityTone(Severity severity);
QColor severityColor(Severity severity, const QWidget* widget);
std::string_view severitySymbol(Severity severity);
std::string_view headlineWord(Severity severity);

enum class TextStyle {
    caption2,
    caption,
    captionSemibold,
    callout,
    calloutMedium,
    calloutSemibold,
    body,
    bodySemibold,
    monospacedBody,
    title3,
    title3Semibold,
    titleSemibold,
    largeTitleSemibold,
    monospacedCaption,
};
QFont font(TextStyle style);

// Text colours of lower emphasis, derived from the palette's text colour.
QColor secondaryText(const QWidget* widget);
QColor tertiaryText(const QWidget* widget);
QString rgba(const QColor& color);

}  // namespace korvane::DesignSystem
