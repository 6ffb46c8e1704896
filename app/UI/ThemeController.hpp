// Keeps the application's look in step with the desktop's light or dark preference. The design
// system's colour tables follow the preference; when the palette the platform gave is of the
// other kind (Qt's own platform themes do not read the preference everywhere), the application
// gets the design system's palette for the preferred theme instead, so backgrounds and text turn
// with the accents. Without a preference the platform's palette is put back and its window
// lightness decides. Every open window repaints on a change.
#pragma once

#include <QObject>
#include <QPalette>
#include <optional>

#include "app/Platform/Platform.hpp"

namespace korvane {

class ThemeController : public QObject {
    Q_OBJECT

public:
    using ColorScheme = Platform::Appearance::ColorScheme;

    explicit ThemeController(Platform::Appearance& appearance, QObject* parent = nullptr);

    // Asks for the preference and follows it from now on.
    void start();
    // Applies a preference (what start() does with each answer).
    void apply(ColorScheme scheme);
    std::optional<ColorScheme> scheme() const { return scheme_; }

Q_SIGNALS:
    void changed();

private:
    Platform::Appearance& appearance_;
    QPalette platformPalette_;
    bool replaced_ = false;
    std::optional<ColorScheme> scheme_;
};

}  // namespace korvane
