// The label every window writes its text with.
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

// A label in one of the text styles, plain text only (names from outside never become markup),
// wrapping at word boundaries and, for words longer than a line, anywhere. `emphasis` 0 is the
// palette's text colour, 1 secondary, 2 tertiary.
class Text : public QLabel {
    Q_OBJECT

public:
    Text(const QString& text, TextStyle style, QWidget* parent = nullptr, int emphasis = 0);
    // A colour of the theme instead of the text colour.
    void setTone(std::optional<Tone> tone);
    void setEmphasis(int emphasis);
    // Lets the label break inside long words (file names without spaces): the text is laid out
    // with a zero-width space after every character that is not already a break point.
    void setBreakAnywhere(bool on);
    void setText(const QString& text);
    QString plainText() const { return text_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    QString text_;
    std::optional<Tone> tone_;
    int emphasis_ = 0;
    bool breakAnywhere_ = false;
    bool colorQueued_ = false;
};

}  // namespace korvane::DesignSystem
