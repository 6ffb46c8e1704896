/*
 * Builds the menu panel: a header with the overall state, a banner for an unseen warning, guard
 * switches with clipboard options, tools with an inline link checker, a recent-activity list and a
 * footer. The constructor assembles these sections once through the make* methods, which keep
 * pointers to the widgets that change later. refresh, wired to the store's findingsChanged and
 * settingsChanged, either marks the view stale while hidden or calls rebuild, which rewrites those
 * widgets from the store and the Actions callbacks. User input either writes to the store or goes
 * through run, which emits dismissRequested before calling an optional action.
 */
#include "app/UI/MenuView.hpp"

#include <QCheckBox>
#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/Platform/Platform.hpp"

namespace korvane {

namespace {

namespace DS = DesignSystem;
using DS::TextStyle;
using DS::Tone;
using Key = Settings::Key;

using DS::qt;
using DS::words;

QLabel* symbolLabel(std::string_view name, Tone tone, int size, QWidget* parent) {
    return DS::symbolLabel(name, tone, size, parent);
}

// "5 minutes ago", "2 hours ago", "yesterday" …: the finding's age in words.
QString relativeDate(const Date& date) {
    // The age is the difference in whole seconds. For example, 90 gives "1 minute ago" and 7200
    // gives "2 hours ago". A date in the future gives a negative value and so reads "just now".
    const qint64 seconds = static_cast<qint64>(currentDate().secondsSinceReferenceDate - date.secondsSinceReferenceDate);
    const auto unit = [](qint64 n, const char* name) {
        // The plural "s" is added for every count except exactly 1.
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(name)).arg(n == 1 ? "" : "s");
    };
    if (seconds < 60) return QStringLiteral("just now");
    if (seconds < 3600) return unit(seconds / 60, "minute");
    if (seconds < 86400) return unit(seconds / 3600, "hour");
    // From one day up to, but not including, seven days the age is counted in days; for example, 3
    // × 86400 gives "3 days ago".
    if (seconds < 7 * 86400) return unit(seconds / 86400, "day");
    // Weeks are rounded down with no upper unit, so 20 days reads "2 weeks ago".
    return unit(seconds / (7 * 86400), "week");
}

// One line of "Recent activity": highlights under the mouse, clicked = "Review".
class FindingRow final : public QWidget {
public:
    FindingRow(const Finding& finding, std::function<void()> clicked, QWidget* parent)
        : QWidget(parent), clicked_(std::move(clicked)) {
        setObjectName(QStringLiteral("findingRow"));
        setToolTip(QStringLiteral("Show details"));
        setCursor(Qt::PointingHandCursor);
        // WA_Hover together with the update calls in enterEvent and leaveEvent makes paintEvent
        // run again as the mouse crosses the row, drawing or erasing the highlight.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(8);
        auto* symbol = symbolLabel(DS::severitySymbol(finding.severity), DS::severityTone(finding.severity), 14, this);
        auto* symbolBox = new QWidget(this);
        symbolBox->setFixedWidth(16);
        auto* symbolLayout = new QVBoxLayout(symbolBox);
        symbolLayout->setContentsMargins(0, 2, 0, 0);
        symbolLayout->addWidget(symbol, 0, Qt::AlignTop | Qt::AlignHCenter);
        row->addWidget(symbolBox, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        title_ = new DS::Text(qt(finding.title), finding.acknowledged ? TextStyle::callout : TextStyle::callout, this);
        title_->setObjectName(QStringLiteral("findingTitle"));
        QFont font = title_->font();
        // Unseen findings get a DemiBold title, and acknowledged ones a normal weight.
        font.setWeight(finding.acknowledged ? QFont::Normal : QFont::DemiBold);
        title_->setFont(font);
        title_->setBreakAnywhere(true);
        texts->addWidget(title_);
        auto* subtitle = new DS::Text(qt(finding.subtitle), TextStyle::caption, this, 1);
        subtitle->setBreakAnywhere(true);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* age = new DS::Text(relativeDate(finding.date), TextStyle::caption, this, 1);
        QFont small = age->font();
        // The age is set to 10 pixels, smaller than the caption style it starts from, and kept on
        // one line.
        small.setPixelSize(10);
        age->setFont(small);
        age->setWordWrap(false);
        row->addWidget(age, 0, Qt::AlignTop);
        row->addWidget(symbolLabel("chevron.right", Tone::grey, 10, this), 0, Qt::AlignVCenter);
    }
    DS::Text* title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Outside hover nothing is painted, so the menu's own background shows through.
        if (!underMouse()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor shade = palette().color(QPalette::WindowText);
        // The shade is the text colour at 7% opacity, so it darkens a light theme and lightens a
        // dark one.
        shade.setAlphaF(0.07f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(rect(), 6, 6);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acting on release, and only inside the rect, lets a press dragged off the row cancel the
        // click; an empty callback is ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
    DS::Text* title_ = nullptr;
};

// One guard's row: the setting it switches, its symbol name, title and description.
struct GuardText {
    Key key;
    const char* symbol;
    const char* title;
    const char* description;
};

// The row order of the Guards card. It has five entries, the figure overall and statusLine compare
// the running-guard count against.
const GuardText kGuards[] = {
    {Key::downloadGuardOn, "arrow.down.circle.fill", "Fake installers",
     "Catches fake installers before you open them: look-alikes of Zoom, Teams, Ledger Live and other apps, unsigned "
     "downloads and disguised scripts."},
    {Key::clipboardGuardOn, "doc.on.clipboard.fill", "Clipboard protection",
     "Stops you from pasting a command that installs malware, warns when a recovery phrase is on your clipboard, and "
     "blocks swapped or look-alike wallet addresses and fake meeting links."},
    {Key::persistenceOn, "gearshape.2.fill", "Startup hijacks",
     "Warns when malware tries to make itself start at every login, and removes it with one click."},
    {Key::integrityOn, "checkmark.seal.fill", "Tampered wallet apps",
     "Warns if Ledger Live, Trezor Suite, Exodus, TradingView or MetaTrader has been replaced by a tampered copy, "
     "before you open it."},
    {Key::promptWatchOn, "lock.trianglebadge.exclamationmark.fill", "Fake password prompts",
     "Calls out fake macOS password dialogs before you type anything. That is how most Mac stealers get your "
     "password."},
};

// Sub-options shown under the clipboard guard's row, each a checkbox bound to its own setting.
const std::pair<Key, const char*> kClipboardOptions[] = {
    {Key::linkCheckOn, "Check meeting links for look-alike domains"},
    {Key::autoClearSecrets, "Clear copied recovery phrases after 60 seconds"},
    {Key::addressGuardOn, "Compare wallet addresses with my trusted list"},
    {Key::copyHijackCheckOn, "Catch copy hijacks in the browser"},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

std::pair<QString, DesignSystem::Tone> MenuView::overall(const KorvaneStore& store) {
    // The order of these checks sets precedence. For example, an unseen caution with setup
    // unfinished reads "Review alerts", not "Setup unfinished".
    if (store.unacknowledgedDanger()) return {QStringLiteral("Needs attention"), Tone::red};
    if (store.unacknowledgedCount() > 0) return {QStringLiteral("Review alerts"), Tone::orange};
    if (!store.setupFinished()) return {QStringLiteral("Setup unfinished"), Tone::orange};
    const int active = store.runningGuardCount();
    if (active == 0) return {QStringLiteral("Guards off"), Tone::grey};
    if (active == 5) return {QStringLiteral("Protected"), Tone::green};
    return {QStringLiteral("Partly protected"), Tone::orange};
}

// Counts are clamped at both ends. For example, 3 running gives off = 2 and reads "2 guards are
// off. Open Settings to turn them on."
QString MenuView::statusLine(int activeGuardCount) {
    if (activeGuardCount <= 0) return QStringLiteral("All guards are off.");
    if (activeGuardCount >= 5) return QStringLiteral("You will only hear from Korvane when something is wrong.");
    const int off = 5 - activeGuardCount;
    return QStringLiteral("%1 guard%2 off. Open Settings to turn %3 on.")
        .arg(off)
        .arg(off == 1 ? QStringLiteral(" is") : QStringLiteral("s are"))
        .arg(off == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString MenuView::statusLine(const KorvaneStore& store) {
    // Before setup is finished this text replaces the count, whatever the guard settings say.
    if (!store.setupFinished()) return QStringLiteral("No guard is running yet. Finish the setup to turn them on.");
    return statusLine(store.runningGuardCount());
}

QString MenuView::linkHeadline(const LinkVerdict& verdict) {
    switch (verdict.severity()) {
    case Severity::danger:
        // A danger names the imitated brand when the verdict carries one.
        return verdict.brand ? QStringLiteral("Fake %1 link. Do not open it.").arg(qt(*verdict.brand))
                             : QStringLiteral("Do not open this link");
    case Severity::caution: return QStringLiteral("Unverified: ") + qt(verdict.host);
    case Severity::info:
        // A verified link without a brand still gets a headline, with an empty name in place of
        // the brand.
        if (verdict.isVerifiedOfficial) return QStringLiteral("Verified %1 link").arg(qt(verdict.brand.value_or("")));
        return QStringLiteral("No warning signs for ") + qt(verdict.host);
    }
    // Reached only for a severity outside the three handled cases.
    return {};
}

std::optional<LinkVerdict> MenuView::checkLink(const QString& text) {
    const std::string trimmed = text.trimmed().toStdString();
    // Blank input yields no verdict, so runLinkCheck leaves the previous result in place.
    if (trimmed.empty()) return std::nullopt;
    // Up to 10 URLs are pulled from the text and only the first is judged. Text with no
    // recognisable URL is analysed whole.
    const auto links = LinkAnalyzer::extractURLs(trimmed, 10);
    return LinkAnalyzer::analyze(links.empty() ? trimmed : links.front());
}

// ---------------------------------------------------------------------------------------------
// Layout

MenuView::MenuView(KorvaneStore& store, Actions actions, QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("menuView"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    // The make* calls set the vertical order and fill the member pointers that rebuild uses, so
    // they must all run before refresh.
    column->addWidget(makeHeader());
    column->addWidget(makeBanner());
    column->addWidget(makeGuards());
    column->addWidget(makeTools());
    column->addWidget(makeActivity());
    column->addWidget(makeFooter());

    connect(&store_, &KorvaneStore::findingsChanged, this, &MenuView::refresh);
    connect(&store_, &KorvaneStore::settingsChanged, this, &MenuView::refresh);
    // If the view is not yet visible this only marks it stale; showEvent then builds the state.
    refresh();
}

QWidget* MenuView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    headerTile_ = new DS::IconTile("checkmark.shield.fill", Tone::accent, 40, header);
    row->addWidget(headerTile_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(new DS::Text(QStringLiteral("Korvane"), TextStyle::bodySemibold, header));
    // Starts empty; rebuild sets its word and tone from overall.
    pill_ = new DS::Pill(QString(), Tone::green, header);
    pill_->setObjectName(QStringLiteral("overall"));
    nameRow->addWidget(pill_);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    statusLine_ = new DS::Text(QString(), TextStyle::caption, header, 1);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    texts->addWidget(statusLine_);
    // Until the welcome tour is finished nothing runs: the way back to it.
    finishSetup_ = DS::prominentButton(QStringLiteral("Finish setup"), Tone::accent, header);
    finishSetup_->setObjectName(QStringLiteral("finishSetup"));
    // Through run, the menu is dismissed before the onboarding opens.
    connect(finishSetup_, &QPushButton::clicked, this, [this] { run(actions_.showOnboarding); });
    texts->addWidget(finishSetup_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    return header;
}

QWidget* MenuView::makeBanner() {
    banner_ = new DS::Card(this, 10);
    banner_->setObjectName(QStringLiteral("banner"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    bannerSymbol_ = DS::symbolLabel("exclamationmark.triangle.fill", Tone::orange, 20, banner_);
    row->addWidget(bannerSymbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    bannerTitle_ = new DS::Text(QString(), TextStyle::callout, banner_);
    bannerTitle_->setObjectName(QStringLiteral("bannerTitle"));
    QFont semibold = bannerTitle_->font();
    semibold.setWeight(QFont::DemiBold);
    bannerTitle_->setFont(semibold);
    bannerTitle_->setBreakAnywhere(true);
    texts->addWidget(bannerTitle_);
    bannerSubtitle_ = new DS::Text(QString(), TextStyle::caption, banner_, 1);
    bannerSubtitle_->setBreakAnywhere(true);
    texts->addWidget(bannerSubtitle_);
    row->addLayout(texts, 1);
    reviewButton_ = DS::prominentButton(QStringLiteral("Review"), Tone::red, banner_);
    reviewButton_->setObjectName(QStringLiteral("review"));
    // The id is read at click time, so Review opens whichever finding refreshBanner last put in
    // the banner.
    connect(reviewButton_, &QPushButton::clicked, this, [this] { review(bannerFindingId_); });
    row->addWidget(reviewButton_, 0, Qt::AlignVCenter);
    markAllButton_ = DS::symbolButton("checkmark.circle", Tone::grey, QString(), banner_);
    markAllButton_->setObjectName(QStringLiteral("markAll"));
    connect(markAllButton_, &QPushButton::clicked, this, [this] { store_.acknowledgeAll(); });
    row->addWidget(markAllButton_, 0, Qt::AlignVCenter);
    // The same cast as on other cards: the row goes into the card's vertical layout.
    static_cast<QVBoxLayout*>(banner_->layout())->addLayout(row);
    return banner_;
}

QWidget* MenuView::makeGuards() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new DS::SectionHeader(QStringLiteral("Guards"), section));
    auto* card = new DS::Card(section);
    card->setObjectName(QStringLiteral("guards"));
    auto* cardColumn = static_cast<QVBoxLayout*>(card->layout());
    for (const auto& guard : kGuards) {
        auto* row = new DS::GuardRow(guard.symbol, words(guard.title), words(guard.description), card);
        row->setObjectName(QString::fromLatin1(Settings::name(guard.key).data()));
        // Each row captures its own key by value, so a toggle writes only the setting of that row.
        connect(row, &DS::GuardRow::toggled, this, [this, key = guard.key](bool on) { store_.setSetting(key, on); });
        // Kept so that rebuild can set each switch from the store.
        guardRows_.emplace_back(guard.key, row);
        cardColumn->addWidget(row);
        cardColumn->addWidget(DS::divider(card));
        // Only the clipboard guard gets the options block; the other rows get just a divider.
        if (guard.key != Key::clipboardGuardOn) continue;

        auto* options = new QWidget(row);
        auto* optionColumn = new QVBoxLayout(options);
        optionColumn->setContentsMargins(0, 4, 0, 0);
        optionColumn->setSpacing(2);
        for (const auto& [key, text] : kClipboardOptions) {
            auto* line = new QHBoxLayout;
            line->setSpacing(4);
            auto* box = new QCheckBox(options);
            box->setObjectName(QString::fromLatin1(Settings::name(key).data()));
            // A box writes its setting on every toggle; rebuild blocks these signals while
            // syncing, so syncing does not write the value back.
            connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) { store_.setSetting(key, on); });
            optionBoxes_.emplace_back(key, box);
            line->addWidget(box, 0, Qt::AlignTop);
            line->addWidget(DS::checkCaption(box, QString::fromLatin1(text), options), 1);
            if (key == Key::addressGuardOn) {
                auto* edit = DS::linkButton(QStringLiteral("Edit list"), options);
                edit->setObjectName(QStringLiteral("editList"));
                connect(edit, &QPushButton::clicked, this, [this] { run(actions_.showAddressBook); });
                line->addWidget(edit, 0, Qt::AlignTop);
            }
            if (key == Key::copyHijackCheckOn) {
                // rebuild uses this pointer without a check, so it relies on clipboardGuardOn in
                // kGuards and copyHijackCheckOn in kClipboardOptions.
                allowAccessibility_ = DS::linkButton(QStringLiteral("Allow Accessibility"), options);
                allowAccessibility_->setObjectName(QStringLiteral("allowAccessibility"));
                connect(allowAccessibility_, &QPushButton::clicked, this, [this] {
                    if (actions_.requestAccessibility) actions_.requestAccessibility();
                });
                line->addWidget(allowAccessibility_, 0, Qt::AlignTop);
            }
            optionColumn->addLayout(line);
        }
        row->addDetail(options);
    }

    auto* feed = new DS::Row("antenna.radiowaves.left.and.right", Tone::accent, QStringLiteral("Weekly threat list"),
                             QStringLiteral(" "), card);
    feed->setObjectName(QStringLiteral("threatList"));
    // The row's subtitle label becomes the feed status line that rebuild rewrites.
    feedTitle_ = feed->subtitleLabel();
    feedTitle_->setObjectName(QStringLiteral("feedStatus"));
    feedMark_ = symbolLabel("checkmark.circle.fill", Tone::accent, 16, card);
    feedMark_->setObjectName(QStringLiteral("feedMark"));
    feed->setTrailing(feedMark_);
    cardColumn->addWidget(feed);
    column->addWidget(card);
    return section;
}

QWidget* MenuView::makeTools() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new DS::SectionHeader(QStringLiteral("Tools"), section));

    // Lays two tool buttons side by side in one row of the section.
    const auto pair = [&](DS::ToolButton* a, DS::ToolButton* b) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(a);
        row->addWidget(b);
        column->addLayout(row);
    };
    auto* checkLinkButton = new DS::ToolButton("link", QStringLiteral("Check a link"), section);
    checkLinkButton->setObjectName(QStringLiteral("checkLinkTool"));
    connect(checkLinkButton, &QPushButton::clicked, this, &MenuView::toggleLinkCheck);
    auto* checkFile = new DS::ToolButton("doc.viewfinder", QStringLiteral("Check a file"), section);
    checkFile->setObjectName(QStringLiteral("checkFileTool"));
    connect(checkFile, &QPushButton::clicked, this, &MenuView::pickFile);
    pair(checkLinkButton, checkFile);

    linkChecker_ = new QWidget(section);
    linkChecker_->setObjectName(QStringLiteral("linkChecker"));
    auto* checker = new QVBoxLayout(linkChecker_);
    checker->setContentsMargins(0, 0, 0, 0);
    checker->setSpacing(6);
    auto* inputRow = new QHBoxLayout;
    linkField_ = new QLineEdit(linkChecker_);
    linkField_->setObjectName(QStringLiteral("linkField"));
    linkField_->setPlaceholderText(QStringLiteral("Paste a Zoom, Teams, Meet or Calendly link"));
    inputRow->addWidget(linkField_, 1);
    checkButton_ = DS::prominentButton(QStringLiteral("Check"), Tone::accent, linkChecker_);
    checkButton_->setObjectName(QStringLiteral("check"));
    inputRow->addWidget(checkButton_);
    checker->addLayout(inputRow);
    linkResult_ = new QWidget(linkChecker_);
    linkResult_->setObjectName(QStringLiteral("linkResult"));
    // The layout belongs to linkResult_; refreshLinkResult reaches it through
    // linkResult_->layout().
    new QVBoxLayout(linkResult_);
    linkResult_->layout()->setContentsMargins(0, 0, 0, 0);
    linkResult_->layout()->setSpacing(3);
    checker->addWidget(linkResult_);
    connect(linkField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { checkButton_->setEnabled(!text.trimmed().isEmpty()); });
    connect(linkField_, &QLineEdit::returnPressed, this, &MenuView::runLinkCheck);
    connect(checkButton_, &QPushButton::clicked, this, &MenuView::runLinkCheck);
    // Starts disabled because the field starts empty and textChanged has not fired yet.
    checkButton_->setEnabled(false);
    // Hidden until the "Check a link" tool toggles it; the result area stays hidden until a check
    // succeeds.
    linkChecker_->setVisible(false);
    linkResult_->setVisible(false);
    column->addWidget(linkChecker_);

    auto* scan = new DS::ToolButton("magnifyingglass", QStringLiteral("Exposure scan"), section);
    scan->setObjectName(QStringLiteral("scanTool"));
    connect(scan, &QPushButton::clicked, this, [this] { run(actions_.showScan); });
    auto* addresses = new DS::ToolButton("book.closed", QStringLiteral("Trusted addresses"), section);
    addresses->setObjectName(QStringLiteral("addressesTool"));
    connect(addresses, &QPushButton::clicked, this, [this] { run(actions_.showAddressBook); });
    pair(scan, addresses);
    auto* incident = new DS::ToolButton("cross.case.fill", words("I think this Mac is infected"), section, Tone::red);
    incident->setObjectName(QStringLiteral("incidentTool"));
    connect(incident, &QPushButton::clicked, this, [this] { run(actions_.showIncident); });
    column->addWidget(incident);
    return section;
}

QWidget* MenuView::makeActivity() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new DS::SectionHeader(QStringLiteral("Recent activity"), section);
    clearButton_ = DS::linkButton(QStringLiteral("Clear"), header);
    clearButton_->setObjectName(QStringLiteral("clear"));
    connect(clearButton_, &QPushButton::clicked, this, [this] { store_.clear(); });
    header->setTrailing(clearButton_);
    column->addWidget(header);

    quiet_ = new QWidget(section);
    quiet_->setObjectName(QStringLiteral("quiet"));
    auto* quietRow = new QHBoxLayout(quiet_);
    quietRow->setContentsMargins(4, 4, 4, 4);
    quietRow->addWidget(symbolLabel("moon.zzz", Tone::grey, 16, quiet_), 0, Qt::AlignTop);
    quietRow->addWidget(new DS::Text(QStringLiteral("Quiet so far. Korvane only speaks up when something needs you."),
                                     TextStyle::caption, quiet_, 1),
                        1);
    column->addWidget(quiet_);

    activityScroll_ = new QScrollArea(section);
    activityScroll_->setObjectName(QStringLiteral("activity"));
    activityScroll_->setFrameShape(QFrame::NoFrame);
    activityScroll_->setWidgetResizable(true);
    activityScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    activityScroll_->setMaximumHeight(kActivityHeight);
    // With the viewport unfilled, the menu's background shows behind the activity rows.
    activityScroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(activityScroll_);
    return section;
}

QWidget* MenuView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QPushButton(QStringLiteral("Settings"), footer);
    settings->setObjectName(QStringLiteral("settings"));
    settings->setFlat(true);
    settings->setFont(DS::font(TextStyle::caption));
    // followTheme sets the icon now and again on each palette change. The colour comes from the
    // parent's palette, so the gear matches the footer text.
    DS::followTheme(settings, [](QWidget* w) {
        static_cast<QPushButton*>(w)->setIcon(
            QIcon(DS::symbol("gearshape", w->parentWidget()->palette().color(QPalette::WindowText), 14, 2.0)));
    });
    settings->setToolTip(words("Settings (\u2318,)"));
    // Qt maps CTRL to the Command key on macOS, which matches the ⌘ shown in the tooltip.
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QPushButton::clicked, this, [this] { run(actions_.showSettings); });
    row->addWidget(settings);
    row->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("Quit"), footer);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setFlat(true);
    quit->setFont(DS::font(TextStyle::caption));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (actions_.quit) actions_.quit();
    });
    row->addWidget(quit);
    return footer;
}

// ---------------------------------------------------------------------------------------------
// State

void MenuView::refresh() {
    // Hidden, the menu only notes that it is out of date; it is rebuilt when it shows.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    rebuild();
}

void MenuView::rebuild() {
    // Cleared first: from here on the widgets reflect the store.
    stale_ = false;
    const bool danger = store_.unacknowledgedDanger();
    headerTile_->setSymbol(danger ? "exclamationmark.shield.fill" : "checkmark.shield.fill",
                           danger ? Tone::red : Tone::accent);
    const auto [word, tone] = overall(store_);
    pill_->setState(word, tone);
    statusLine_->setText(statusLine(store_));
    finishSetup_->setVisible(!store_.setupFinished());

    for (const auto& [key, row] : guardRows_) row->setChecked(store_.setting(key));
    for (const auto& [key, box] : optionBoxes_) {
        // Blocking toggled keeps setChecked from calling setSetting again while the store's values
        // are being shown.
        const QSignalBlocker quiet(box);
        box->setChecked(store_.setting(key));
    }
    // Without the callback, Accessibility counts as not granted, so the button shows whenever the
    // option is on.
    const bool trusted = actions_.accessibilityTrusted ? actions_.accessibilityTrusted() : false;
    allowAccessibility_->setVisible(store_.setting(Key::copyHijackCheckOn) && !trusted);
    // Without a feed callback the status reads "Not checked yet".
    feedTitle_->setText(actions_.feedStatusTitle ? qt(actions_.feedStatusTitle()) : QStringLiteral("Not checked yet"));
    feedTitle_->setVisible(true);
    feedMark_->setToolTip(actions_.feedStatusDetail ? qt(actions_.feedStatusDetail()) : QString());

    refreshBanner();
    refreshActivity();
}

void MenuView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on changes that arrived while the menu was hidden.
    if (stale_) rebuild();
}

void MenuView::refreshBanner() {
    const auto& findings = store_.findings();
    const auto it = std::find_if(findings.begin(), findings.end(),
                                 [](const Finding& f) { return !f.acknowledged && f.severity >= Severity::caution; });
    banner_->setVisible(it != findings.end());
    if (it == findings.end()) {
        // With no banner, a late Review click looks up an empty id and review finds nothing.
        bannerFindingId_.clear();
        return;
    }
    bannerFindingId_ = it->id;
    const Tone tone = DS::severityTone(it->severity);
    banner_->setTint(tone);
    DS::setSymbol(bannerSymbol_, DS::severitySymbol(it->severity), tone);
    bannerTitle_->setText(qt(it->title));
    bannerSubtitle_->setText(qt(it->subtitle));
    bannerSubtitle_->setVisible(!it->subtitle.empty());
    DS::setProminentTint(reviewButton_, tone);
    const int count = store_.unacknowledgedCount();
    // Marking all is offered only from two unseen alerts; for example, a count of 3 gives the
    // tooltip "Mark all 3 alerts as seen".
    markAllButton_->setVisible(count >= 2);
    markAllButton_->setToolTip(QStringLiteral("Mark all %1 alerts as seen").arg(count));
}

void MenuView::refreshActivity() {
    const auto& findings = store_.findings();
    clearButton_->setVisible(!findings.empty());
    quiet_->setVisible(findings.empty());
    activityScroll_->setVisible(!findings.empty());

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("activityList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // At most kActivityRows findings are listed, taken from the front of the store's list.
    const std::size_t shown = std::min<std::size_t>(findings.size(), kActivityRows);
    for (std::size_t i = 0; i < shown; ++i)
        column->addWidget(new FindingRow(findings[i], [this, id = findings[i].id] { review(id); }, list));
    column->addStretch(1);
    activityScroll_->setWidget(list);  // deletes the previous list
    activityList_ = list;
    // adjustSize makes sizeHint count the new rows. The fixed height is then the smaller of
    // kActivityHeight and the list's height, so a short list leaves no empty space.
    list->adjustSize();
    activityScroll_->setFixedHeight(std::min(kActivityHeight, list->sizeHint().height()));
}

void MenuView::review(const std::string& findingId) {
    const auto& findings = store_.findings();
    const auto it = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.id == findingId; });
    // An id that is no longer in the store, or is empty, does nothing.
    if (it == findings.end()) return;
    // The model is built while the iterator is still valid, before dismissal and the panel can
    // change the store.
    const WarningModel model = store_.panelModel(*it);
    Q_EMIT dismissRequested();
    if (actions_.showPanel) actions_.showPanel(model);
    // The finding may be gone once the panel is up; acknowledge names it by id.
    QMetaObject::invokeMethod(this, [this, findingId] { store_.acknowledge(findingId); }, Qt::QueuedConnection);
}

void MenuView::run(const std::function<void()>& action) {
    // The menu is dismissed even when the action is empty.
    Q_EMIT dismissRequested();
    if (action) action();
}

// ---------------------------------------------------------------------------------------------
// Tools

void MenuView::toggleLinkCheck() {
    linkChecker_->setVisible(!linkChecker_->isVisible());
    // Focus moves to the field only when the checker has just been shown.
    if (linkChecker_->isVisible()) linkField_->setFocus();
}

void MenuView::runLinkCheck() {
    const auto verdict = checkLink(linkField_->text());
    if (!verdict) return;
    linkVerdict_ = verdict;
    refreshLinkResult();
}

void MenuView::refreshLinkResult() {
    auto* layout = static_cast<QVBoxLayout*>(linkResult_->layout());
    // Empties the previous result: widgets are deleted later, nested layouts at once, and each
    // layout item itself.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        if (item->layout()) delete item->layout();
        delete item;
    }
    // With no verdict the area is hidden and left empty.
    linkResult_->setVisible(linkVerdict_.has_value());
    if (!linkVerdict_) return;
    const Severity severity = linkVerdict_->severity();
    auto* headlineRow = new QWidget(linkResult_);
    auto* row = new QHBoxLayout(headlineRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbolLabel(DS::severitySymbol(severity), DS::severityTone(severity), 14, headlineRow), 0, Qt::AlignTop);
    auto* headline = new DS::Text(linkHeadline(*linkVerdict_), TextStyle::callout, headlineRow);
    headline->setObjectName(QStringLiteral("linkHeadline"));
    headline->setBreakAnywhere(true);
    QFont medium = headline->font();
    medium.setWeight(QFont::Medium);
    headline->setFont(medium);
    row->addWidget(headline, 1);
    layout->addWidget(headlineRow);
    const auto signals = linkVerdict_->assessment.sorted();
    // At most the first three signals of the sorted assessment are listed under the headline.
    for (std::size_t i = 0; i < signals.size() && i < 3; ++i) {
        QString line = qt(signals[i].title());
        // The detail is joined with ". " only when it is not empty.
        if (!signals[i].detail().empty()) line += QStringLiteral(". ") + qt(signals[i].detail());
        auto* text = new DS::Text(line, TextStyle::caption, linkResult_, 1);
        text->setObjectName(QStringLiteral("linkSignal"));
        text->setBreakAnywhere(true);
        layout->addWidget(text);
    }
}

void MenuView::pickFile() {
    // Without a file chooser the menu stays open and nothing happens.
    if (!actions_.chooseFile) return;
    // The menu is dismissed before the chooser opens.
    Q_EMIT dismissRequested();
    const auto path = actions_.chooseFile();
    // A cancelled choice gives no path, and nothing is inspected.
    if (path && actions_.inspectFile) actions_.inspectFile(*path);
}

}  // namespace korvane
