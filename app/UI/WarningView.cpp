#include "app/UI/WarningView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/Platform/Platform.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

using DesignSystem::TextStyle;

constexpr int kPadding = 20;
constexpr int kPreviewMaxHeight = 80;

using DesignSystem::qt;

// Plain text that wraps at words and, inside a name without break points, anywhere: a long file
// name shows whole, extension included. Its colour is the text colour at an emphasis (0 primary,
// 1 secondary, 2 tertiary) and follows the theme.
DesignSystem::Text* label(const QString& text, TextStyle style, int emphasis, QWidget* parent) {
    auto* l = new DesignSystem::Text(text, style, parent, emphasis);
    l->setBreakAnywhere(true);
    return l;
}

int heightAt(const QWidget* widget, int width) {
    if (const auto* layout = widget->layout(); layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return widget->sizeHint().height();
}

}  // namespace

WarningView::WarningView(WarningModel model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("warningView"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = makeHeader();
    column->addWidget(header_);
    column->addWidget(DesignSystem::divider(this));

    body_ = makeBody();
    bodyScroll_ = new QScrollArea(this);
    bodyScroll_->setObjectName(QStringLiteral("bodyScroll"));
    bodyScroll_->setFrameShape(QFrame::NoFrame);
    bodyScroll_->setWidgetResizable(true);
    bodyScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll_->setWidget(body_);
    bodyScroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The scroll area's own minimum (room for its scroll bar's arrows) would otherwise exceed a
    // short body and push the footer out of the panel.
    bodyScroll_->setMinimumHeight(1);
    column->addWidget(bodyScroll_, 1);

    column->addWidget(DesignSystem::divider(this));
    footer_ = makeFooter();
    column->addWidget(footer_);

    // The header and the footer always get the height their text and buttons need at the fixed
    // width; when the panel is shorter than its content, only the body gives way (it scrolls).
    for (QWidget* part : {header_, footer_}) {
        part->ensurePolished();
        part->setMinimumHeight(heightAt(part, kWidth));
    }
}

int WarningView::naturalHeight() const {
    return heightAt(header_, kWidth) + 1 + heightAt(body_, kWidth) + 1 + heightAt(footer_, kWidth);
}

QWidget* WarningView::makeHeader() {
    const DesignSystem::Tone tone = DesignSystem::severityTone(model_.severity);
    auto* header = new DesignSystem::Band(tone, 0.08, this);
    header->setObjectName(QStringLiteral("header"));

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new DesignSystem::IconTile(DesignSystem::severitySymbol(model_.severity), tone, 40, header), 0,
                   Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* word = new DesignSystem::Text(qt(std::string(DesignSystem::headlineWord(model_.severity))),
                                        TextStyle::captionSemibold, header);
    word->setTone(tone);
    word->setObjectName(QStringLiteral("headline"));
    texts->addWidget(word);
    auto* title = label(qt(model_.title), TextStyle::title3Semibold, 0, header);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    if (!model_.subtitle.empty()) {
        auto* subtitle = label(qt(model_.subtitle), TextStyle::callout, 1, header);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    return header;
}

QWidget* WarningView::makeBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(14);

    if (model_.preview && !model_.preview->empty()) column->addWidget(makePreview(*model_.preview));
    const auto has = [&](Severity lo, Severity hi) {
        return std::any_of(model_.signals.begin(), model_.signals.end(),
                           [&](const Signal& s) { return s.severity() >= lo && s.severity() <= hi; });
    };
    if (has(Severity::caution, Severity::danger))
        column->addWidget(makeSection("Why", Severity::caution, Severity::danger, 10));
    if (has(Severity::info, Severity::info)) column->addWidget(makeSection("Details", Severity::info, Severity::info, 8));
    column->addStretch(1);
    return body;
}

QWidget* WarningView::makePreview(const std::string& preview) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("preview"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label(QStringLiteral("What you copied"), TextStyle::captionSemibold, 1, box));

    auto* text = new QTextEdit(box);
    text->setObjectName(QStringLiteral("previewText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setFont(DesignSystem::font(TextStyle::monospacedCaption));
    text->document()->setDocumentMargin(8);
    text->setPlainText(qt(preview));
    DesignSystem::followTheme(text, [](QWidget* w) {
        const QColor text = w->parentWidget()->palette().color(QPalette::WindowText);
        QColor shade = text;
        shade.setAlphaF(0.045f);
        const QString style = QStringLiteral("QTextEdit { background: %1; color: %2; border-radius: 7px; }")
                                  .arg(DesignSystem::rgba(shade), text.name());
        if (w->styleSheet() != style) w->setStyleSheet(style);
    });

    // The height the text needs at the box's width, up to the limit; beyond it the box scrolls.
    QTextDocument measure;
    measure.setDefaultFont(text->font());
    measure.setDocumentMargin(8);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(wrap);
    measure.setPlainText(qt(preview));
    measure.setTextWidth(kWidth - 2 * kPadding);
    const int needed = static_cast<int>(std::ceil(measure.size().height()));
    text->setFixedHeight(std::min(needed, kPreviewMaxHeight));
    column->addWidget(text);
    return box;
}

QWidget* WarningView::makeSection(const char* heading, Severity minimum, Severity maximum, int spacing) {
    auto* section = new QWidget;
    section->setObjectName(QString::fromLatin1(heading).toLower());
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(label(QString::fromLatin1(heading), TextStyle::captionSemibold, 1, section));
    for (const auto& signal : model_.signals)
        if (signal.severity() >= minimum && signal.severity() <= maximum) column->addWidget(makeSignalRow(signal));
    return section;
}

QWidget* WarningView::makeSignalRow(const Signal& signal) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("signalRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* icon = new QWidget(row);
    icon->setFixedWidth(16);
    auto* iconColumn = new QVBoxLayout(icon);
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(DesignSystem::symbolLabel(DesignSystem::severitySymbol(signal.severity()),
                                                    DesignSystem::severityTone(signal.severity()), 14, icon),
                          0, Qt::AlignHCenter | Qt::AlignTop);
    iconColumn->addStretch(1);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The core's signals are worded for the Mac; shown here, they speak this system's words.
    texts->addWidget(label(qt(Platform::localWords(signal.title())), TextStyle::bodySemibold, 0, row));
    if (!signal.detail().empty())
        texts->addWidget(label(qt(Platform::localWords(signal.detail())), TextStyle::callout, 1, row));
    line->addLayout(texts, 1);
    return row;
}

QWidget* WarningView::makeFooter() {
    // The note on its own line, the buttons below it, right-aligned and wrapped onto further lines
    // when they do not fit one: every button shows its whole label.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(kPadding, 12, kPadding, 14);
    column->setSpacing(10);

    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(6);
    noteRow->addWidget(DesignSystem::symbolLabel("lock.fill", std::nullopt, 11, footer, 2), 0, Qt::AlignVCenter);
    auto* note = label(qt(Platform::localWords("Checked on this Mac. Nothing was sent anywhere.")), TextStyle::caption,
                       2, footer);
    note->setObjectName(QStringLiteral("footerNote"));
    noteRow->addWidget(note, 1);
    column->addLayout(noteRow);

    std::vector<QPushButton*> buttons;
    const auto addButton = [&](QPushButton* button, std::function<void()> handler) {
        button->setObjectName(QStringLiteral("action"));
        connect(button, &QPushButton::clicked, this, [handler = std::move(handler), dismiss = dismiss_] {
            if (handler) handler();
            if (dismiss) dismiss();
        });
        buttons.push_back(button);
    };
    for (const auto& action : model_.actions)
        if (action.role == WarningAction::Role::secondary)
            addButton(DesignSystem::standardButton(qt(Platform::localWords(action.label)), footer), action.handler);
    const DesignSystem::Tone tint =
        model_.severity == Severity::danger ? DesignSystem::Tone::red : DesignSystem::Tone::accent;
    for (const auto& action : model_.actions)
        if (action.role == WarningAction::Role::primary)
            addButton(DesignSystem::prominentButton(qt(Platform::localWords(action.label)), tint, footer),
                      action.handler);

    auto* close = DesignSystem::standardButton(QStringLiteral("Close"), footer);
    close->setObjectName(QStringLiteral("close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QPushButton::clicked, this, [dismiss = dismiss_] {
        if (dismiss) dismiss();
    });
    buttons.push_back(close);

    // Greedy lines from the left, each line right-aligned; a button never gets less than its
    // natural width.
    constexpr int kSpacing = 8;
    const int available = kWidth - 2 * kPadding;
    QHBoxLayout* line = nullptr;
    int used = 0;
    for (QPushButton* button : buttons) {
        button->ensurePolished();
        const int width = std::min(button->sizeHint().width(), available);
        button->setMinimumWidth(width);
        if (!line || used + kSpacing + width > available) {
            line = new QHBoxLayout;
            line->setSpacing(kSpacing);
            line->addStretch(1);
            column->addLayout(line);
            used = width;
        } else {
            used += kSpacing + width;
        }
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    return footer;
}

}  // namespace korvane
