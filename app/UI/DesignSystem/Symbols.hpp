// Symbols by their SF Symbols names, from the icon theme or drawn.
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

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

#include "app/UI/DesignSystem/Theme.hpp"

namespace korvane::DesignSystem {

// A symbol by its SF Symbols name ("exclamationmark.triangle.fill", "lock.fill" …) in a colour:
// the icon theme's symbolic icon when there is one, else a drawn one.
QPixmap symbol(std::string_view name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
// The drawn form of a symbol on any painter (an image, an SVG file), in a square of `size` at the
// origin; false for an unknown name. The application's icon files are made from these drawings.
bool paintSymbol(QPainter& painter, std::string_view name, const QColor& color, qreal size);

}  // namespace korvane::DesignSystem
