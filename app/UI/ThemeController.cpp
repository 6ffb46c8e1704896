#include "app/UI/ThemeController.hpp"

#include <QApplication>
#include <QPointer>

#include "app/UI/DesignSystem.hpp"

namespace korvane {

ThemeController::ThemeController(Platform::Appearance& appearance, QObject* parent)
    : QObject(parent), appearance_(appearance), platformPalette_(QApplication::palette()) {}

void ThemeController::start() {
    const QPointer<ThemeController> self(this);
    appearance_.watch([self](ColorScheme scheme) {
        if (self) self->apply(scheme);
    });
}

void ThemeController::apply(ColorScheme scheme) {
    if (scheme_ == scheme) return;
    scheme_ = scheme;
    std::optional<bool> dark;
    if (scheme == ColorScheme::dark) dark = true;
    if (scheme == ColorScheme::light) dark = false;
    DesignSystem::setDarkTheme(dark);

    const bool platformDark = platformPalette_.color(QPalette::Window).lightness() < 128;
    if (dark && *dark != platformDark) {
        QApplication::setPalette(DesignSystem::palette(*dark));
        replaced_ = true;
    } else if (replaced_) {
        QApplication::setPalette(platformPalette_);
        replaced_ = false;
    }
    // Pieces that hold colours take them again, and the rest repaints, also where the palette
    // stayed the same.
    DesignSystem::refreshTheme();
    Q_EMIT changed();
}

}  // namespace korvane
