// Makes the installed icon files from the tray's drawing of the shield, so the menu's icon, the
// tray and the application menu show one picture:
//   OUT/scalable/apps/ID.svg                 the application icon (the filled shield with its tick)
//   OUT/NxN/apps/ID.png                      the same at 16 to 256 pixels
//   OUT/symbolic/apps/ID-symbolic.svg        the tray's calm form, one colour
//   OUT/symbolic/apps/ID-warning-symbolic.svg  the tray's warning form, one colour
// Usage: korvane-icon-maker OUT ID
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "app/UI/DesignSystem.hpp"

namespace {

using korvane::DesignSystem::paintSymbol;

constexpr const char* kApplicationSymbol = "checkmark.shield.fill";
constexpr qreal kDrawingSize = 128;  // the SVG files' view box

bool writeSvg(const QString& path, const char* symbol, const QColor& color, const QString& title) {
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(static_cast<int>(kDrawingSize), static_cast<int>(kDrawingSize)));
    svg.setViewBox(QRectF(0, 0, kDrawingSize, kDrawingSize));
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    const bool drawn = paintSymbol(painter, symbol, color, kDrawingSize);
    return painter.end() && drawn;
}

bool writePng(const QString& path, int size) {
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool drawn = paintSymbol(painter, kApplicationSymbol, korvane::DesignSystem::color(korvane::DesignSystem::Tone::accent, false), size);
    painter.end();
    return drawn && image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: korvane-icon-maker OUT ID\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    // Symbolic icons are recoloured by the desktop; their own colour is the usual dark grey.
    const QColor symbolic(0x2e, 0x34, 0x36);
    bool ok = writeSvg(out + "/scalable/apps/" + id + ".svg", kApplicationSymbol, korvane::DesignSystem::color(korvane::DesignSystem::Tone::accent, false),
                       QStringLiteral("Korvane"));
    ok = writeSvg(out + "/symbolic/apps/" + id + "-symbolic.svg", "checkmark.shield", symbolic,
                  QStringLiteral("Korvane")) && ok;
    ok = writeSvg(out + "/symbolic/apps/" + id + "-warning-symbolic.svg", "exclamationmark.shield.fill", symbolic,
                  QStringLiteral("Korvane: needs attention")) && ok;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = writePng(QStringLiteral("%1/%2x%2/apps/%3.png").arg(out).arg(size).arg(id), size) && ok;
    if (!ok) std::fprintf(stderr, "korvane-icon-maker: cannot write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
