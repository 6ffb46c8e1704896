// Rows, section headers, switches, guard rows, tool buttons and the plain buttons.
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

// The title gets stretch 1, so it takes all spare width. Widgets added later by setTrailing are
// pushed against the right edge. The object name "sectionTitle" lets style sheets and findChild
// lookups reach the title.
SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 0, 4, 0);
    title_ = new Text(title, TextStyle::captionSemibold, this, 1);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    row_->addWidget(title_, 1);
}

// Each call appends after any earlier trailing widget. With stretch 0 each one keeps its size-hint
// width while the title absorbs the rest.
void SectionHeader::setTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter); }

QString SectionHeader::title() const { return title_->plainText(); }

// Lays out an icon tile, then a column with the title over the subtitle, then any trailing widgets
// added later.
Row::Row(std::string_view symbolName, Tone tone, const QString& title, const QString& subtitle, QWidget* parent,
         int tileSize)
    : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(10);
    tile_ = new IconTile(symbolName, tone, tileSize, this);
    row_->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new Text(title, TextStyle::callout, this);
    // The title starts from the callout style's font, and only its weight is raised to Medium.
    // Size and family stay those of the style.
    QFont medium = title_->font();
    medium.setWeight(QFont::Medium);
    title_->setFont(medium);
    texts->addWidget(title_);
    subtitle_ = new Text(subtitle, TextStyle::caption, this, 1);
    // An empty subtitle is hidden. A hidden widget takes no space in a QVBoxLayout, so the title
    // alone sits centred against the tile with no gap under it.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    // Stretch 1 gives the text column the spare width, which keeps trailing widgets at the right
    // edge.
    row_->addLayout(texts, 1);
}

void Row::setTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

// ---------------------------------------------------------------------------------------------
// Switch, guard row, tool button

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    // Being checkable makes a click flip the checked state and emit toggled. StrongFocus lets both
    // Tab and click give it focus, and the fixed policy keeps it at the 34×20 hint.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const { return {34, 20}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example with the 34×20 hint: the track is inset 1px to 32×18 at (1,1), so the knob is 18 − 4
    // = 14. Unchecked, the knob starts at x = 3. Checked, it starts at 33 − 2 − 14 = 17, leaving a
    // 2px margin on either side.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The off colour is the palette's text colour at low alpha, so it reads on both light and dark
    // themes without a table entry.
    const QColor off = withAlpha(palette().color(QPalette::WindowText), 0.22);
    QColor fill = isChecked() ? color(Tone::accent, this) : off;
    if (!isEnabled()) fill = withAlpha(fill, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    // The focus ring uses the full rect inset by half a pixel, with a radius of half the height,
    // so it outlines the pill just outside the track.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(color(Tone::accent, this), 0.5), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}

// The tile and the switch are top-aligned, so they stay level with the title when the description
// wraps over several lines.
GuardRow::GuardRow(std::string_view symbolName, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    row->addWidget(new IconTile(symbolName, Tone::accent, 28, this), 0, Qt::AlignTop);
    texts_ = new QVBoxLayout;
    texts_->setSpacing(2);
    title_ = new Text(title, TextStyle::bodySemibold, this);
    title_->setObjectName(QStringLiteral("guardTitle"));
    texts_->addWidget(title_);
    auto* detail = new Text(description, TextStyle::caption, this, 1);
    detail->setObjectName(QStringLiteral("guardDescription"));
    texts_->addWidget(detail);
    row->addLayout(texts_, 1);
    switch_ = new Switch(this);
    // The switch has no text of its own, so the title becomes its accessible name.
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignTop);
    // User clicks on the switch reach outside code as GuardRow::toggled.
    connect(switch_, &Switch::toggled, this, &GuardRow::toggled);
}

// Returns early when nothing changes. The signal blocker stops the switch's toggled signal, so a
// value set from code is not forwarded as GuardRow::toggled. update() then repaints the knob in
// its new place.
void GuardRow::setChecked(bool on) {
    if (switch_->isChecked() == on) return;
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
    switch_->update();
}

bool GuardRow::isChecked() const { return switch_->isChecked(); }

// Appends the widget under the description in the text column, so it lines up with the title
// rather than the tile.
void GuardRow::addDetail(QWidget* widget) { texts_->addWidget(widget); }

// QPushButton keeps the text, but paintEvent draws both frame and content itself. Without a tint,
// the button uses the text colour with an accent icon.
ToolButton::ToolButton(std::string_view symbolName, const QString& text, QWidget* parent, std::optional<Tone> tint)
    : QPushButton(text, parent), symbolName_(symbolName), tint_(tint) {
    setFont(DesignSystem::font(TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToolButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Example: text 60px wide with a 14px font height gives a hint of 60 + 48 = 108 by max(32, 30)
    // = 32.
    return {metrics.horizontalAdvance(text()) + 16 + 8 + 24, std::max(32, metrics.height() + 16)};
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor tint = tint_ ? color(*tint_, this) : textColor;
    // The fill alpha is 0.12 when tinted; untinted it is 0.09 on dark and 0.05 on light. Hover
    // adds 0.04 and pressing adds 0.06, so a hovered, pressed, tinted button fills at 0.22.
    qreal alpha = tint_ ? 0.12 : (isDark(this) ? 0.09 : 0.05);
    if (underMouse()) alpha += 0.04;
    if (isDown()) alpha += 0.06;
    painter.setPen(QPen(withAlpha(tint_ ? tint : textColor, tint_ ? 0.25 : 0.10), 1));
    painter.setBrush(withAlpha(tint, alpha));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QColor foreground = tint_ ? tint : textColor;
    const QColor iconColor = tint_ ? tint : color(Tone::accent, this);
    const QFontMetrics metrics(font());
    const int iconSize = 15;
    const int contentWidth = iconSize + 6 + metrics.horizontalAdvance(text());
    // The icon, a 6px gap and the text are centred as one block, but never start closer than 8px
    // to the left edge. Example: width 120 and text 60 give a content width of 81, so x = 19 and
    // the text starts at 40.
    int x = std::max(8, (width() - contentWidth) / 2);
    painter.drawPixmap(x, (height() - iconSize) / 2, symbol(symbolName_, iconColor, iconSize, devicePixelRatioF()));
    x += iconSize + 6;
    painter.setPen(foreground);
    painter.setFont(font());
    // The text is drawn left-aligned and vertically centred in the space right of the icon,
    // leaving a 6px right margin.
    painter.drawText(QRect(x, 0, width() - x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(QPushButton::text(), Qt::ElideNone, width() - x - 6));
}

// ---------------------------------------------------------------------------------------------
// Buttons and dividers

namespace {
// Holds the Tone as an int on the button, so the theme callback can look up the colour again for
// the current theme.
const char* const kTintProperty = "korvaneTint";

QString prominentStyle(const QColor& tint) {
    // A pressed button darkens the tint by darker(120). A disabled one shows the tint at 0.35
    // alpha.
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                          " padding: 5px 12px; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:disabled { background: %3; }")
        .arg(tint.name(), tint.darker(120).name(), rgba(withAlpha(tint, 0.35)));
}

// The theme is read from the window the button sits in: a style sheet sets the button's own palette.
const QWidget* themeSource(const QWidget* widget) {
    return widget->parentWidget() ? widget->parentWidget() : widget;
}

void applyProminentTint(QWidget* button) {
    // Reads the tone back from the property each time, so setProminentTint only has to change the
    // property.
    const auto tone = static_cast<Tone>(button->property(kTintProperty).toInt());
    const QString style = prominentStyle(color(tone, themeSource(button)));
    // The sheet is set only when the text differs, because setStyleSheet forces a restyle even for
    // an identical sheet.
    if (button->styleSheet() != style) button->setStyleSheet(style);
}
}  // namespace

// This colour overload fixes the colour once and does not follow theme changes.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::bodySemibold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(prominentStyle(tint));
    return button;
}

// Stores the tone and registers applyProminentTint, so the background is recomputed whenever the
// theme changes.
QPushButton* prominentButton(const QString& text, Tone tint, QWidget* parent) {
    auto* button = prominentButton(text, color(tint, parent), parent);
    button->setProperty(kTintProperty, static_cast<int>(tint));
    followTheme(button, applyProminentTint);
    return button;
}

// Updates the stored tone and repaints now. Only buttons made by the Tone overload also pick up
// the new tone on later theme changes.
void setProminentTint(QPushButton* button, Tone tint) {
    button->setProperty(kTintProperty, static_cast<int>(tint));
    applyProminentTint(button);
}

QPushButton* standardButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::body));
    return button;
}

namespace {
// Toggles a check box when its caption is clicked.
class CaptionClick : public QObject {
public:
    // Parenting to the caption deletes the filter with it. The QPointer becomes null if the box is
    // destroyed first, so the filter then does nothing.
    CaptionClick(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && box_ && box_->isEnabled() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // click() toggles the box and emits the same signals as a real click. Returning true
            // consumes the release, so the caption handles it no further.
            box_->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QCheckBox> box_;
};
}  // namespace

Text* checkCaption(QCheckBox* box, const QString& text, QWidget* parent) {
    // The box's own text is cleared so the separate Text can wrap, while the accessible name keeps
    // the caption for screen readers. The caller must place the returned caption in a layout.
    box->setText(QString());
    box->setAccessibleName(text);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* caption = new Text(text, TextStyle::caption, parent);
    // Example: a box named "autoLock" gets a caption named "autoLockCaption".
    caption->setObjectName(box->objectName() + QStringLiteral("Caption"));
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // first line level with the box
    caption->installEventFilter(new CaptionClick(box, caption));
    return caption;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(DesignSystem::font(TextStyle::caption));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The link colour is the accent of the window the button sits in, refreshed on each theme
    // change.
    followTheme(button, [](QWidget* w) {
        const QString style =
            QStringLiteral("QPushButton { color: %1; border: none; padding: 0px 2px; background: transparent; }")
                .arg(color(Tone::accent, themeSource(w)).name());
        if (w->styleSheet() != style) w->setStyleSheet(style);
    });
    return button;
}

QPushButton* symbolButton(std::string_view symbolName, Tone tone, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    // The symbol name is copied into a std::string because the string_view may not outlive this
    // call. The icon is rendered at a fixed ratio of 2.0.
    followTheme(button, [name = std::string(symbolName), tone](QWidget* w) {
        static_cast<QPushButton*>(w)->setIcon(QIcon(symbol(name, color(tone, themeSource(w)), 18, 2.0)));
    });
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; background: transparent; }"));
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // The rule is the text colour at low opacity, so it shows on light and dark backgrounds.
    followTheme(line, [](QWidget* w) {
        // The colour is read from the parent, not the line itself, because the line's own
        // WindowText is the faded rule this callback sets.
        const QWidget* source = w->parentWidget() ? w->parentWidget() : w;
        const QColor rule = withAlpha(source->palette().color(QPalette::WindowText), 0.12);
        QPalette p = w->palette();
        // Returning when the colour already matches skips a needless setPalette.
        if (p.color(QPalette::WindowText) == rule) return;
        p.setColor(QPalette::WindowText, rule);
        w->setPalette(p);
    });
    return line;
}

namespace {
const char* const kSymbolProperty = "korvaneSymbol";
const char* const kToneProperty = "korvaneTone";
const char* const kEmphasisProperty = "korvaneEmphasis";

void drawSymbolLabel(QWidget* w) {
    // A stored tone wins over emphasis. Without one, emphasis 0 uses full text colour, 1 uses 0.60
    // alpha and any other value 0.40.
    auto* label = static_cast<QLabel*>(w);
    const QWidget* source = w->parentWidget() ? w->parentWidget() : w;
    const QVariant tone = w->property(kToneProperty);
    const int emphasis = w->property(kEmphasisProperty).toInt();
    const QColor tint = tone.isValid() ? color(static_cast<Tone>(tone.toInt()), source)
                                       : withAlpha(source->palette().color(QPalette::WindowText),
                                                   emphasis == 0 ? 1.0 : emphasis == 1 ? 0.60 : 0.40);
    // The pixmap side is the label's width, which symbolLabel fixed to the requested size.
    label->setPixmap(symbol(w->property(kSymbolProperty).toString().toStdString(), tint, w->width(),
                            w->devicePixelRatioF()));
}
}  // namespace

QLabel* symbolLabel(std::string_view symbolName, std::optional<Tone> tone, int size, QWidget* parent, int emphasis) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    // Symbol, tone and emphasis live in properties, so the theme callback can redraw from them
    // alone.
    label->setProperty(kSymbolProperty, QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size())));
    if (tone) label->setProperty(kToneProperty, static_cast<int>(*tone));
    label->setProperty(kEmphasisProperty, emphasis);
    followTheme(label, drawSymbolLabel);
    return label;
}

void setSymbol(QLabel* label, std::string_view symbolName, std::optional<Tone> tone) {
    label->setProperty(kSymbolProperty, QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size())));
    // An empty tone clears the property, so the label falls back to the text colour at its
    // existing emphasis. It is redrawn immediately.
    label->setProperty(kToneProperty, tone ? QVariant(static_cast<int>(*tone)) : QVariant());
    drawSymbolLabel(label);
}

}  // namespace korvane::DesignSystem
