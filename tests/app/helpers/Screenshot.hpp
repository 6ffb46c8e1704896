// Screenshot-like images drawn with Qt at screen resolution: a window with a title bar, a sidebar
// and lines of interface text in an ordinary UI font, light or dark, with an optional note in the
// middle (where a recovery phrase goes). Also a photo-like image with no text at all.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace korvane::pictures {

inline QImage screenshot(bool dark, const QStringList& note, int seed = 0, QSize size = {1440, 900}) {
    QImage image(size, QImage::Format_RGB32);
    const QColor background = dark ? QColor(30, 30, 32) : QColor(246, 246, 246);
    const QColor panel = dark ? QColor(44, 44, 48) : QColor(255, 255, 255);
    const QColor text = dark ? QColor(228, 228, 228) : QColor(32, 32, 32);
    const QColor muted = dark ? QColor(150, 150, 155) : QColor(110, 110, 115);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    p.setFont(font);

    // Title bar and sidebar.
    p.fillRect(0, 0, size.width(), 36, dark ? QColor(52, 52, 56) : QColor(230, 230, 232));
    p.setPen(muted);
    p.drawText(QRect(0, 0, size.width(), 36), Qt::AlignCenter, "Notes");
    p.fillRect(0, 36, 260, size.height() - 36, dark ? QColor(38, 38, 41) : QColor(238, 238, 240));
    static const char* kItems[] = {"All notes", "Shopping list", "Meeting agenda", "Travel plans",
                                   "Recipes",   "Ideas",         "Reading list",   "Work"};
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int i = 0; i < 8; ++i) {
        p.setPen(i == 0 ? text : muted);
        p.drawText(24, 80 + i * 34, kItems[(i + seed) % 8]);
    }

    // The note's page.
    p.fillRect(290, 60, size.width() - 330, size.height() - 100, panel);
    p.setPen(text);
    static const char* kLines[] = {"The committee met on Tuesday to review the budget for next year.",
                                   "After a long discussion the members agreed on the schedule.",
                                   "Remember to call the plumber about the kitchen sink before Friday.",
                                   "Flights leave at nine in the morning; pack the charger and passports."};
    int y = 110;
    for (int i = 0; i < 3; ++i, y += 28) p.drawText(320, y, kLines[(i + random.bounded(4)) % 4]);
    y += 20;
    font.setPixelSize(15);
    p.setFont(font);
    for (const QString& line : note) {
        p.drawText(320, y, line);
        y += 30;
    }
    font.setPixelSize(14);
    p.setFont(font);
    y += 20;
    for (int i = 0; i < 4; ++i, y += 28) p.drawText(320, y, kLines[(i + seed) % 4]);
    return image;
}

// Soft colour fields and noise, as a photo of a sky or a wall would be: no text.
inline QImage photo(int seed = 1, QSize size = {1200, 900}) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(0.6, QColor(190, 210, 230));
    sky.setColorAt(1, QColor(90, 110, 70));
    p.fillRect(image.rect(), sky);
    p.end();
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = static_cast<int>(random.bounded(24)) - 12;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

}  // namespace korvane::pictures
