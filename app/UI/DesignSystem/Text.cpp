// The wrapping label in the design system's text styles.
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

// Inside a word too long to fit a line (a file name, an address), a zero-width space after every
// character, so that the layout may break it anywhere; shorter words keep breaking only between
// words.
QString breakable(const QString& text) {
    constexpr qsizetype kLongWord = 24;
    QString out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        const QStringView word = QStringView(text).mid(start, end - start);
        if (word.size() <= kLongWord) {
            out.append(word);
        } else {
            for (qsizetype i = 0; i < word.size(); ++i) {
                out.append(word.at(i));
                const bool last = i + 1 == word.size();
                if (!last && !word.at(i).isHighSurrogate() && word.at(i + 1).category() != QChar::Mark_NonSpacing)
                    out.append(QChar(0x200B));
            }
        }
        while (end < text.size() && text.at(end).isSpace()) out.append(text.at(end++));
        start = end;
    }
    return out;
}

}  // namespace

Text::Text(const QString& text, TextStyle style, QWidget* parent, int emphasis)
    : QLabel(parent), text_(text), emphasis_(emphasis) {
    setFont(DesignSystem::font(style));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::setText(text_);
    applyColor();
}

void Text::setTone(std::optional<Tone> tone) {
    tone_ = tone;
    applyColor();
}

void Text::setEmphasis(int emphasis) {
    emphasis_ = emphasis;
    applyColor();
}

void Text::setBreakAnywhere(bool on) {
    breakAnywhere_ = on;
    setText(text_);
}

void Text::setText(const QString& text) {
    text_ = text;
    QLabel::setText(breakAnywhere_ ? breakable(text_) : text_);
}

void Text::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !parentWidget()) return;
    applyColor();
    // The parent may hear of an application palette change after this label: apply again once
    // every palette is settled.
    if (!colorQueued_) {
        colorQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                colorQueued_ = false;
                applyColor();
            },
            Qt::QueuedConnection);
    }
}

void Text::applyColor() {
    // The foreground is set through the palette's text role so that a later theme change of the
    // parent repaints it; a tone overrides the role with the theme's colour.
    QColor c;
    if (tone_) {
        c = color(*tone_, this);
    } else {
        const QColor base = parentWidget() ? parentWidget()->palette().color(QPalette::WindowText)
                                           : palette().color(QPalette::WindowText);
        c = withAlpha(base, emphasis_ == 0 ? 1.0 : emphasis_ == 1 ? 0.60 : 0.40);
    }
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    // A label in a row that cannot be used now fades with the row's controls.
    const QColor faded = withAlpha(c, c.alphaF() * 0.45);
    p.setColor(QPalette::Disabled, QPalette::WindowText, faded);
    p.setColor(QPalette::Disabled, QPalette::Text, faded);
    setPalette(p);
}

}  // namespace korvane::DesignSystem
