// The shared look of the application's windows: colours, text styles, symbols, icon tiles,
// buttons and dividers.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <string_view>

#include "core/Core.hpp"

class QPushButton;
class QFrame;

namespace korvane::DesignSystem {

// The application's accent, sRGB (0.49, 0.30, 0.96).
QColor accent();
QColor green();
QColor orange();
QColor red();

// Severity presentation: colour, symbol name and the headline word of a warning.
QColor severityColor(Severity severity);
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

// A rounded square with the colour at low opacity behind a symbol in that colour.
class IconTile : public QWidget {
public:
    IconTile(std::string_view symbolName, QColor color, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbolName_;
    QColor color_;
    int size_;
};

// A filled button tinted with `tint`, white text: the action that fixes the problem.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent = nullptr);
// An ordinary push button.
QPushButton* standardButton(const QString& text, QWidget* parent = nullptr);
// A thin horizontal rule.
QFrame* divider(QWidget* parent = nullptr);

}  // namespace korvane::DesignSystem
