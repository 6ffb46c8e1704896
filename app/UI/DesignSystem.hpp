// The shared look of the application's windows: colours, text styles, symbols, icon tiles,
// buttons, dividers, cards, section headers, pills, rows, guard rows and tool buttons.
//
// Colours come from two tables, one for a light and one for a dark theme; a widget asks with
// itself as argument and gets the colour for the theme it is drawn in. No window sets a colour
// of its own: the pieces here paint with the palette and these tables when they are drawn, so a
// theme change repaints them right.
#pragma once

#include "app/UI/DesignSystem/Controls.hpp"
#include "app/UI/DesignSystem/Kit.hpp"
#include "app/UI/DesignSystem/Surfaces.hpp"
#include "app/UI/DesignSystem/Symbols.hpp"
#include "app/UI/DesignSystem/Text.hpp"
#include "app/UI/DesignSystem/Theme.hpp"
