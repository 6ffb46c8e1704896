// Symbols by their SF Symbols names, from the icon theme or drawn.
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

#include "app/UI/DesignSystem/Theme.hpp"

namespace korvane::DesignSystem {

// A symbol by its SF Symbols name ("exclamationmark.triangle.fill", "lock.fill" …) in a colour:
// the icon theme's symbolic icon when there is one, else a drawn one.
QPixmap symbol(std::string_view name, const QColor& color, int size, qreal devicePixelRatio = 1.0);

}  // namespace korvane::DesignSystem
