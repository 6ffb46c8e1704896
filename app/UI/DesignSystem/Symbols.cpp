// Drawn fallbacks for the symbols the windows use, by their SF Symbols names.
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

using Drawer = void (*)(QPainter&, const QColor&, qreal);

// Draws a white bar from s·top down to s·bottom on the vertical centre line, then a white dot of
// radius 0.065·s centred 0.15·s below the bar's end. Callers pass fractions of the icon size, so
// the triangle's 0.34–0.60 puts the dot at 0.75·s. It is always white because it sits on a shape
// filled in the caller's colour.
void exclamationMark(QPainter& p, qreal s, qreal top, qreal bottom) {
    QPen pen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(s / 2, s * top), QPointF(s / 2, s * bottom));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s / 2, s * (bottom + 0.15)), s * 0.065, s * 0.065);
}

// A disc inset 0.04·s on each side is filled in the colour, then a white round-capped tick goes
// over it; the brush is cleared first so the tick path is only stroked, not filled.
void drawCheckmarkCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    QPen pen(Qt::white, s * 0.10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.30, s * 0.52);
    tick.lineTo(s * 0.45, s * 0.66);
    tick.lineTo(s * 0.71, s * 0.36);
    p.drawPath(tick);
}

// The triangle is both filled and stroked with a round-joined pen 0.06·s wide, which rounds its
// corners; the stroke reaches 0.03·s past the path, so the base corners at x 0.03 and 0.97 still
// end within the square.
void drawTriangle(QPainter& p, const QColor& color, qreal s) {
    QPainterPath shape;
    shape.moveTo(s * 0.5, s * 0.06);
    shape.lineTo(s * 0.97, s * 0.90);
    shape.lineTo(s * 0.03, s * 0.90);
    shape.closeSubpath();
    p.setPen(QPen(color, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(shape);
    // With 0.34–0.60 the dot lands at 0.75·s, above the base at 0.90·s.
    exclamationMark(p, s, 0.34, 0.60);
}

void drawOctagon(QPainter& p, const QColor& color, qreal s) {
    QPolygonF shape;
    for (int i = 0; i < 8; ++i) {
        // The first vertex at 22.5° and steps of 45° place vertices at ±22.5° around each axis, so
        // the octagon has flat edges on top, bottom and sides rather than points; the radius of
        // 0.48·s about the centre leaves a 0.02·s margin.
        const qreal angle = (22.5 + 45.0 * i) * M_PI / 180.0;
        shape << QPointF(s / 2 + s * 0.48 * std::cos(angle), s / 2 + s * 0.48 * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(shape);
    exclamationMark(p, s, 0.24, 0.56);
}

void drawLock(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.11));
    p.setBrush(Qt::NoBrush);
    // The shackle is the upper half of an ellipse 0.44·s wide: Qt arc angles are in sixteenths of
    // a degree, so 0 to 180·16 sweeps the top half counter-clockwise from three o'clock. Two short
    // lines carry its ends down from 0.33·s into the body, which is filled last and covers their
    // lower ends.
    p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.50), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
    p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.50), s * 0.08, s * 0.08);
}

// Builds the shield outline in a square of side s from four cubic segments: from the top centre
// through the right shoulder at (0.88, 0.17), down to the point at (0.50, 0.96), and back up
// mirrored, so the shape is symmetric about x = 0.5. Six drawers share it, so changing it changes
// every shield symbol.
QPainterPath shieldPath(qreal s) {
    QPainterPath path;
    path.moveTo(s * 0.50, s * 0.05);
    path.cubicTo(s * 0.66, s * 0.15, s * 0.80, s * 0.17, s * 0.88, s * 0.17);
    path.cubicTo(s * 0.88, s * 0.60, s * 0.74, s * 0.82, s * 0.50, s * 0.96);
    path.cubicTo(s * 0.26, s * 0.82, s * 0.12, s * 0.60, s * 0.12, s * 0.17);
    path.cubicTo(s * 0.20, s * 0.17, s * 0.34, s * 0.15, s * 0.50, s * 0.05);
    path.closeSubpath();
    return path;
}

// The width is a fraction of s (0.10 on filled shapes, 0.09 on outlines); the brush is cleared so
// the open path is only stroked, never filled as a closed wedge.
void drawTick(QPainter& p, const QColor& mark, qreal s, qreal width) {
    p.setPen(QPen(mark, s * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.33, s * 0.50);
    tick.lineTo(s * 0.46, s * 0.63);
    tick.lineTo(s * 0.68, s * 0.37);
    p.drawPath(tick);
}

void drawShieldCheckFill(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shieldPath(s));
    drawTick(p, Qt::white, s, 0.10);
}

void drawShieldCheck(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shieldPath(s));
    drawTick(p, color, s, 0.09);
}

void drawShieldExclamation(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shieldPath(s));
    exclamationMark(p, s, 0.24, 0.56);
}

void drawArrowDownCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    p.setPen(QPen(Qt::white, s * 0.10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft ends at 0.72·s, exactly where the head's apex is, so with round caps and joins
    // they meet as one arrow; the brush is cleared before the head so the open V is not filled.
    p.drawLine(QPointF(s * 0.5, s * 0.24), QPointF(s * 0.5, s * 0.72));
    QPainterPath head;
    head.moveTo(s * 0.30, s * 0.52);
    head.lineTo(s * 0.50, s * 0.72);
    head.lineTo(s * 0.70, s * 0.52);
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

void drawClipboard(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.12, s * 0.68, s * 0.84), s * 0.10, s * 0.10);
    p.setBrush(Qt::white);
    // The body is filled in the colour and the clip on top in white, overlapping the body's top
    // edge by 0.08·s; the three white lines at 0.42, 0.58 and 0.74 read as text on the board.
    p.drawRoundedRect(QRectF(s * 0.34, s * 0.04, s * 0.32, s * 0.16), s * 0.05, s * 0.05);
    p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (const qreal y : {0.42, 0.58, 0.74}) p.drawLine(QPointF(s * 0.30, s * y), QPointF(s * 0.70, s * y));
}

void drawGear(QPainter& p, const QColor& color, qreal s, bool filled) {
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Walks 2·teeth = 16 vertices at steps of π/8 (22.5°), alternating an outer radius of
        // 0.46·s on even steps with an inner 0.36·s on odd ones, so the outline zigzags into eight
        // pointed teeth.
        const qreal angle = i * M_PI / teeth;
        const qreal radius = (i % 2 == 0) ? 0.46 : 0.36;
        const QPointF point(s / 2 + s * radius * std::cos(angle), s / 2 + s * radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(s / 2, s / 2), s * 0.15, s * 0.15);
    // Filled, the hole is cut out with a path subtraction so it shows through to the background;
    // as an outline, the zigzag and the hole are simply stroked one after the other.
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(gear.subtracted(hole));
    } else {
        p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(gear);
        p.drawPath(hole);
    }
}

void drawGearFilled(QPainter& p, const QColor& color, qreal s) { drawGear(p, color, s, true); }
void drawGearOutline(QPainter& p, const QColor& color, qreal s) { drawGear(p, color, s, false); }

void drawSeal(QPainter& p, const QColor& color, qreal s) {
    QPainterPath seal;
    const int points = 12;
    for (int i = 0; i < points * 2; ++i) {
        // The same zigzag as the gear, but with 24 vertices at 15° steps and radii of 0.48·s and
        // 0.41·s, giving twelve shallow points around the edge; the white tick then sits on the
        // filled shape.
        const qreal angle = i * M_PI / points;
        const qreal radius = (i % 2 == 0) ? 0.48 : 0.41;
        const QPointF point(s / 2 + s * radius * std::cos(angle), s / 2 + s * radius * std::sin(angle));
        if (i == 0)
            seal.moveTo(point);
        else
            seal.lineTo(point);
    }
    seal.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(seal);
    drawTick(p, Qt::white, s, 0.10);
}

void drawLockWarning(QPainter& p, const QColor& color, qreal s) {
    // Draws the ordinary lock scaled to 0.85·s, which keeps it in the upper-left 85% of the square
    // and leaves room at the bottom right for the badge triangle, running from (0.74, 0.46) to
    // base corners at y 0.96.
    drawLock(p, color, s * 0.85);
    QPainterPath triangle;
    triangle.moveTo(s * 0.74, s * 0.46);
    triangle.lineTo(s * 0.99, s * 0.96);
    triangle.lineTo(s * 0.49, s * 0.96);
    triangle.closeSubpath();
    // The badge is filled in the lock's colour with a white pen 0.05·s wide, which separates it
    // from the lock body it overlaps; its mark is only a white bar, with no dot.
    p.setPen(QPen(Qt::white, s * 0.05));
    p.setBrush(color);
    p.drawPath(triangle);
    p.setPen(QPen(Qt::white, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.74, s * 0.62), QPointF(s * 0.74, s * 0.80));
}

void drawAntenna(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // A centre dot, then at radii 0.24·s and 0.40·s two arcs each 90° wide: −45° to +45° on the
    // right and 135° to 225° on the left, in Qt's counter-clockwise sixteenths of a degree.
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.09, s * 0.09);
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (const qreal r : {0.24, 0.40}) {
        const QRectF box(s / 2 - s * r, s / 2 - s * r, 2 * s * r, 2 * s * r);
        p.drawArc(box, -45 * 16, 90 * 16);
        p.drawArc(box, 135 * 16, 90 * 16);
    }
}

void drawLink(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The rotation is wrapped in save/restore so the −45° turn about the centre does not stay on
    // the painter, which matters for paintSymbol because it draws on the caller's painter. The two
    // capsules are 0.50·s long and overlap between −0.06·s and +0.06·s on the rotated axis,
    // forming two interlocking links.
    p.save();
    p.translate(s / 2, s / 2);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-s * 0.44, -s * 0.14, s * 0.50, s * 0.28), s * 0.14, s * 0.14);
    p.drawRoundedRect(QRectF(-s * 0.06, -s * 0.14, s * 0.50, s * 0.28), s * 0.14, s * 0.14);
    p.restore();
}

void drawDocViewfinder(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.30, s * 0.24, s * 0.40, s * 0.52), s * 0.05, s * 0.05);
    const qreal a = 0.06, b = 0.94, l = 0.18;
    // Four corner brackets: each corner gets a horizontal and a vertical stroke 0.18·s long
    // pointing inward, because the far coordinate 0.94 is paired with −0.18. For the bottom-right
    // corner that gives lines from (0.94, 0.94) to (0.76, 0.94) and to (0.94, 0.76).
    for (const auto& [x, dx] : {std::pair{a, l}, std::pair{b, -l}})
        for (const auto& [y, dy] : {std::pair{a, l}, std::pair{b, -l}}) {
            p.drawLine(QPointF(s * x, s * y), QPointF(s * (x + dx), s * y));
            p.drawLine(QPointF(s * x, s * y), QPointF(s * x, s * (y + dy)));
        }
}

void drawMagnifier(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.28, s * 0.28);
    p.drawLine(QPointF(s * 0.63, s * 0.63), QPointF(s * 0.90, s * 0.90));
}

void drawBook(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.06, s * 0.06);
    // The line at x 0.32·s marks the spine inside the closed cover.
    p.drawLine(QPointF(s * 0.32, s * 0.08), QPointF(s * 0.32, s * 0.92));
}

void drawCrossCase(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08));
    p.setBrush(Qt::NoBrush);
    // The handle is stroked first and the body filled after, so the body's top at 0.24·s covers
    // the handle's lower edge; two overlapping white bars of 0.42 × 0.12·s, both centred at (0.50,
    // 0.57), make the cross.
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.10, s * 0.28, s * 0.18), s * 0.04, s * 0.04);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.24, s * 0.88, s * 0.66), s * 0.10, s * 0.10);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.44, s * 0.36, s * 0.12, s * 0.42));
    p.drawRect(QRectF(s * 0.29, s * 0.51, s * 0.42, s * 0.12));
}

void drawMoon(QPainter& p, const QColor& color, qreal s) {
    QPainterPath moon;
    moon.addEllipse(QPointF(s * 0.42, s * 0.56), s * 0.34, s * 0.34);
    QPainterPath bite;
    bite.addEllipse(QPointF(s * 0.62, s * 0.42), s * 0.28, s * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The crescent is a disc minus an offset disc, so the bite is real transparency, not a painted
    // patch; the Z in the top-right corner is stroked as an open three-segment path.
    p.drawPath(moon.subtracted(bite));
    p.setPen(QPen(color, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath z;
    z.moveTo(s * 0.66, s * 0.08);
    z.lineTo(s * 0.90, s * 0.08);
    z.lineTo(s * 0.66, s * 0.32);
    z.lineTo(s * 0.90, s * 0.32);
    p.drawPath(z);
}

void drawChevron(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath chevron;
    chevron.moveTo(s * 0.38, s * 0.18);
    chevron.lineTo(s * 0.66, s * 0.50);
    chevron.lineTo(s * 0.38, s * 0.82);
    p.drawPath(chevron);
}

void drawCheckmarkCircleOutline(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    drawTick(p, color, s, 0.09);
}

void drawBookFilled(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.06, s * 0.06);
    // A translucent white strip (alpha 150 of 255) across the filled cover stands for the spine,
    // letting the colour show through it.
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRect(QRectF(s * 0.30, s * 0.08, s * 0.05, s * 0.84));
}

void drawTrash(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The lid line, the handle's three strokes and the open-topped can outline are separate
    // strokes in the same pen; the two inner lines lean slightly toward each other (0.42→0.43 and
    // 0.58→0.57).
    p.drawLine(QPointF(s * 0.14, s * 0.24), QPointF(s * 0.86, s * 0.24));
    p.drawLine(QPointF(s * 0.38, s * 0.24), QPointF(s * 0.42, s * 0.10));
    p.drawLine(QPointF(s * 0.42, s * 0.10), QPointF(s * 0.58, s * 0.10));
    p.drawLine(QPointF(s * 0.58, s * 0.10), QPointF(s * 0.62, s * 0.24));
    QPainterPath can;
    can.moveTo(s * 0.22, s * 0.24);
    can.lineTo(s * 0.28, s * 0.90);
    can.lineTo(s * 0.72, s * 0.90);
    can.lineTo(s * 0.78, s * 0.24);
    p.drawPath(can);
    p.drawLine(QPointF(s * 0.42, s * 0.40), QPointF(s * 0.43, s * 0.74));
    p.drawLine(QPointF(s * 0.58, s * 0.40), QPointF(s * 0.57, s * 0.74));
}

void drawExclamationCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.56));
    // drawPoint with a round-capped pen 0.09·s wide paints a dot of that diameter, which forms the
    // exclamation mark's point.
    p.drawPoint(QPointF(s * 0.5, s * 0.72));
}

void drawLightbulb(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath bulb;
    bulb.moveTo(s * 0.38, s * 0.70);
    // Four cubic segments trace the glass from the left of the neck at (0.38, 0.70), over the dome
    // and back to (0.62, 0.70); closeSubpath joins across the neck, and the two shorter lines
    // below stand for the base.
    bulb.cubicTo(s * 0.38, s * 0.56, s * 0.20, s * 0.50, s * 0.20, s * 0.34);
    bulb.cubicTo(s * 0.20, s * 0.16, s * 0.34, s * 0.06, s * 0.50, s * 0.06);
    bulb.cubicTo(s * 0.66, s * 0.06, s * 0.80, s * 0.16, s * 0.80, s * 0.34);
    bulb.cubicTo(s * 0.80, s * 0.50, s * 0.62, s * 0.56, s * 0.62, s * 0.70);
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.drawLine(QPointF(s * 0.40, s * 0.82), QPointF(s * 0.60, s * 0.82));
    p.drawLine(QPointF(s * 0.44, s * 0.94), QPointF(s * 0.56, s * 0.94));
}

void drawShieldLeftHalf(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPainterPath shield = shieldPath(s);
    p.drawPath(shield);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The outline is stroked first, then only the part of the shield inside the rectangle x <
    // 0.5·s is filled; the immediately invoked lambda builds that rectangle as a path for
    // intersected().
    p.drawPath(shield.intersected([&] {
        QPainterPath left;
        left.addRect(QRectF(0, 0, s * 0.5, s));
        return left;
    }()));
}

void drawShieldSlash(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shieldPath(s));
    // The slash runs from the top-left corner to the bottom-right corner across the outline, in
    // the same pen.
    p.drawLine(QPointF(s * 0.12, s * 0.10), QPointF(s * 0.88, s * 0.92));
}

void drawLockShield(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shieldPath(s));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.34, s * 0.44, s * 0.32, s * 0.24), s * 0.04, s * 0.04);
    p.setPen(QPen(Qt::white, s * 0.06));
    p.setBrush(Qt::NoBrush);
    // A white lock body goes on the filled shield, then its shackle as the top half of a white
    // ellipse whose ends at y 0.41·s reach the body's top at 0.44·s through the pen's 0.03·s half
    // width.
    p.drawArc(QRectF(s * 0.39, s * 0.28, s * 0.22, s * 0.26), 0, 180 * 16);
}

void drawHand(QPainter& p, const QColor& color, qreal s, bool filled) {
    p.setPen(QPen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    QPainterPath hand;
    hand.addRoundedRect(QRectF(s * 0.26, s * 0.42, s * 0.52, s * 0.50), s * 0.16, s * 0.16);
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRect(QRectF(s * (0.26 + 0.135 * i), s * (0.10 + (i == 0 || i == 3 ? 0.06 : 0.0)), s * 0.11,
                                   s * 0.42),
                            s * 0.05, s * 0.05);
    // The palm and four fingers are separate rounded rectangles added to one path; simplified()
    // merges the overlaps into a single outline, so the outline version shows no inner edges.
    // Fingers sit 0.135·s apart from x 0.26·s and are each 0.11·s wide, so the last ends at
    // 0.775·s, just inside the palm's right edge at 0.78·s; the first and fourth start 0.06·s
    // lower, which makes them shorter.
    p.drawPath(hand.simplified());
}
void drawHandFilled(QPainter& p, const QColor& color, qreal s) { drawHand(p, color, s, true); }
void drawHandOutline(QPainter& p, const QColor& color, qreal s) { drawHand(p, color, s, false); }

void drawCirclePath(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.16, s * 0.16, s * 0.68, s * 0.68);
    // Two 150° arcs, starting at 30° and at 210°, leave two 30° gaps, at 0–30° and 180–210°; a
    // filled triangle at each gap turns the ring into two chasing arrows.
    p.drawArc(ring, 30 * 16, 150 * 16);
    p.drawArc(ring, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({QPointF(s * 0.70, s * 0.18), QPointF(s * 0.92, s * 0.30), QPointF(s * 0.70, s * 0.42)}));
    p.drawPolygon(QPolygonF({QPointF(s * 0.30, s * 0.58), QPointF(s * 0.08, s * 0.70), QPointF(s * 0.30, s * 0.82)}));
}

void drawQuestionCircle(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    QPainterPath mark;
    mark.moveTo(s * 0.38, s * 0.38);
    mark.cubicTo(s * 0.38, s * 0.22, s * 0.64, s * 0.22, s * 0.63, s * 0.38);
    mark.cubicTo(s * 0.62, s * 0.50, s * 0.50, s * 0.48, s * 0.50, s * 0.60);
    // The hook is two cubic curves ending at (0.50, 0.60); the dot below is a drawPoint, a disc as
    // wide as the pen because of the round cap.
    p.drawPath(mark);
    p.drawPoint(QPointF(s * 0.5, s * 0.74));
}

void drawFolder(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath folder;
    // One closed path forms the folder: the tab rises to (0.40, 0.24) and slopes down to the back
    // at 0.32·s, and the body fills down to 0.82·s.
    folder.moveTo(s * 0.08, s * 0.24);
    folder.lineTo(s * 0.40, s * 0.24);
    folder.lineTo(s * 0.48, s * 0.32);
    folder.lineTo(s * 0.92, s * 0.32);
    folder.lineTo(s * 0.92, s * 0.82);
    folder.lineTo(s * 0.08, s * 0.82);
    folder.closeSubpath();
    p.drawPath(folder);
}

void drawScreen(QPainter& p, const QColor& color, qreal s) {
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.10, s * 0.18, s * 0.80, s * 0.62), s * 0.08, s * 0.08);
    p.drawLine(QPointF(s * 0.10, s * 0.32), QPointF(s * 0.90, s * 0.32));
    p.drawLine(QPointF(s * 0.30, s * 0.68), QPointF(s * 0.70, s * 0.68));
}

void drawBell(QPainter& p, const QColor& color, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath bell;
    bell.moveTo(s * 0.14, s * 0.74);
    bell.lineTo(s * 0.22, s * 0.62);
    bell.lineTo(s * 0.22, s * 0.42);
    bell.cubicTo(s * 0.22, s * 0.22, s * 0.34, s * 0.14, s * 0.46, s * 0.14);
    bell.cubicTo(s * 0.58, s * 0.14, s * 0.70, s * 0.22, s * 0.70, s * 0.42);
    bell.lineTo(s * 0.70, s * 0.62);
    bell.lineTo(s * 0.78, s * 0.74);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QRectF(s * 0.38, s * 0.76, s * 0.16, s * 0.14));
    // The bell body, the clapper below it and this badge disc in the top-right corner are all
    // filled in the same colour.
    p.drawEllipse(QRectF(s * 0.70, s * 0.06, s * 0.24, s * 0.24));
}

// One symbol: the name callers use, an optional icon-theme name that symbol() tries first, and the
// drawer used otherwise and always by paintSymbol().
struct SymbolRecord {
    std::string_view name;
    const char* themeName;  // freedesktop icon-theme name of a single-colour icon
    Drawer draw;
};

// Looked up by exact name with a linear scan; each name appears once, so symbol() and
// paintSymbol() find the same entry. Entries with a null theme name are always drawn.
const SymbolRecord kSymbols[] = {
    {"checkmark.circle.fill", "emblem-ok-symbolic", drawCheckmarkCircle},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic", drawTriangle},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic", drawOctagon},
    {"lock.fill", "changes-prevent-symbolic", drawLock},
    {"checkmark.circle", nullptr, drawCheckmarkCircleOutline},
    {"checkmark.shield", nullptr, drawShieldCheck},
    {"checkmark.shield.fill", nullptr, drawShieldCheckFill},
    {"exclamationmark.shield.fill", nullptr, drawShieldExclamation},
    {"arrow.down.circle.fill", nullptr, drawArrowDownCircle},
    {"doc.on.clipboard.fill", nullptr, drawClipboard},
    {"gearshape.2.fill", nullptr, drawGearFilled},
    {"gearshape", nullptr, drawGearOutline},
    {"checkmark.seal.fill", nullptr, drawSeal},
    {"lock.trianglebadge.exclamationmark.fill", nullptr, drawLockWarning},
    {"antenna.radiowaves.left.and.right", nullptr, drawAntenna},
    {"link", nullptr, drawLink},
    {"doc.viewfinder", nullptr, drawDocViewfinder},
    {"magnifyingglass", nullptr, drawMagnifier},
    {"book.closed", nullptr, drawBook},
    {"cross.case.fill", nullptr, drawCrossCase},
    {"moon.zzz", nullptr, drawMoon},
    {"chevron.right", nullptr, drawChevron},
    {"book.closed.fill", nullptr, drawBookFilled},
    {"trash", "user-trash-symbolic", drawTrash},
    {"exclamationmark.circle", nullptr, drawExclamationCircle},
    {"lightbulb", nullptr, drawLightbulb},
    {"shield.lefthalf.filled", nullptr, drawShieldLeftHalf},
    {"shield.slash", nullptr, drawShieldSlash},
    {"lock.shield.fill", nullptr, drawLockShield},
    {"hand.raised", nullptr, drawHandOutline},
    {"hand.raised.fill", nullptr, drawHandFilled},
    {"arrow.triangle.2.circlepath", nullptr, drawCirclePath},
    {"questionmark.circle", nullptr, drawQuestionCircle},
    {"folder.fill", nullptr, drawFolder},
    {"menubar.dock.rectangle", nullptr, drawScreen},
    {"bell.badge.fill", nullptr, drawBell},
};

}  // namespace

QPixmap symbol(std::string_view name, const QColor& color, int size, qreal devicePixelRatio) {
    // The pixmap has size·ratio device pixels, rounded: a 14-point symbol at ratio 2 is 28×28, and
    // at ratio 1.5 a 15-point one is lround(22.5) = 23. Setting the ratio after sizing lets the
    // painter below work in logical points, so drawers get size, not pixels.
    const int pixels = static_cast<int>(std::lround(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // Filled transparent first, so an unknown name returns a blank pixmap of the right size.
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);

    const SymbolRecord* record = nullptr;
    for (const auto& entry : kSymbols)
        if (entry.name == name) record = &entry;
    if (!record) return pixmap;

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString themeName = record->themeName ? QString::fromLatin1(record->themeName) : QString();
    // A theme icon is used only when the entry names one and the current icon theme provides it;
    // otherwise the drawn fallback is used, so the look of those few symbols depends on the
    // desktop's theme.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        // Symbolic theme icons are single-colour shapes: draw the shape, then paint it in our colour.
        painter.drawPixmap(0, 0, QIcon::fromTheme(themeName).pixmap(QSize(size, size), devicePixelRatio));
        // SourceIn keeps the coverage of what is already drawn and replaces its colour, so the
        // fill lands only where the icon's pixels are, in `color` at the icon's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), color);
    } else {
        // The drawer receives the logical size, since the device pixel ratio already scales the
        // painter.
        record->draw(painter, color, size);
    }
    return pixmap;
}

// Draws straight onto the caller's painter in its current transform, in a square of side size from
// its origin, and never consults the icon theme. Most drawers set pen and brush and leave them
// set, so callers that keep using the painter should save and restore around this call. An unknown
// name draws nothing and returns false.
bool paintSymbol(QPainter& painter, std::string_view name, const QColor& color, qreal size) {
    for (const auto& entry : kSymbols)
        if (entry.name == name) {
            entry.draw(painter, color, size);
            return true;
        }
    return false;
}

}  // namespace korvane::DesignSystem
