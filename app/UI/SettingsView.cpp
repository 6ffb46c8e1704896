/*
 * Builds the settings window: a fixed-width sidebar of five page buttons beside a stacked widget
 * holding the General, Guards, Privacy, Updates and Help pages. A page's Page value serves as both
 * its stack index and its sidebar button id. Switches write to the store when clicked, and
 * refresh() reads every switch, the history count and the usable state of each guard row back from
 * the store on every settings or findings change. Trusted items and fingerprinted apps come from
 * services that reload() runs on the global thread pool; their results come back on the
 * application's thread and rebuild those two lists. The threat-list rows follow the feed updater
 * through refreshFeed().
 */
#include "app/UI/SettingsView.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "app/Guards/ThreatFeedUpdater.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

namespace DS = DesignSystem;
using DS::qt;
using DS::TextStyle;
using DS::Tone;
using DS::words;
using Key = Settings::Key;
using Page = SettingsView::Page;

// One sidebar entry: the page it selects, the button's text and the symbol name drawn beside it.
struct PageEntry {
    Page page;
    const char* title;
    const char* symbol;
};

// Listed in the order the constructor adds the pages to the stack, since setPage() uses the Page
// value as both the stack index and the button id.
constexpr std::array<PageEntry, 5> kPages = {{
    {Page::general, "General", "gearshape"},
    {Page::guards, "Guards", "shield.lefthalf.filled"},
    {Page::privacy, "Privacy", "hand.raised"},
    {Page::updates, "Updates", "arrow.triangle.2.circlepath"},
    {Page::help, "Help", "questionmark.circle"},
}};

// The rows of the Guards section and when each switch may be used.
enum class Needs { nothing, clipboard, clipboardAndAddresses };

// One Guards row; needs decides when refresh() enables the row, and key is both the setting
// written and the base of the row's object names.
struct GuardEntry {
    const char* title;
    const char* description;
    Key key;
    Needs needs;
};

// Rows appear on the Guards page in this order, and refresh() walks the same list to enable or
// disable them.
const GuardEntry kGuards[] = {
    {"Fake installers",
     "Catches fake and unsigned installers, disk images and scripts in Downloads and on the Desktop before you open "
     "them.",
     Key::downloadGuardOn, Needs::nothing},
    {"Clipboard protection",
     "Stops malware commands before you paste them, warns about copied recovery phrases and keys, and checks wallet "
     "addresses and meeting links.",
     Key::clipboardGuardOn, Needs::nothing},
    {"Meeting link check", "Part of the clipboard guard. Flags look-alike Zoom, Teams, Meet and Calendly domains.",
     Key::linkCheckOn, Needs::clipboard},
    {"Address guard",
     "Part of the clipboard guard. Compares copied addresses with your trusted list, detects clipper swaps and "
     "blocks wallets on the weekly threat list.",
     Key::addressGuardOn, Needs::clipboard},
    {"Unknown address notice",
     "A short notice when you copy an address that is not in your trusted list for that chain. Only when the list "
     "has entries for that chain.",
     Key::unknownAddressNoticeOn, Needs::clipboardAndAddresses},
    {"Copy hijack check",
     "Compares the text you selected in the browser with what landed on the clipboard. Catches scripts that rewrite "
     "the address as you copy it, like the Optimizely attack of November 2026. Needs the Accessibility permission; "
     "Korvane reads the selection once per copy and keeps nothing.",
     Key::copyHijackCheckOn, Needs::clipboardAndAddresses},
    {"Startup hijacks",
     "Warns when something makes itself start at login: launch agents, launch daemons, shell startup files and git "
     "hooks.",
     Key::persistenceOn, Needs::nothing},
    {"Tampered wallet apps",
     "Warns when a wallet or trading app has been replaced by a copy without a valid developer signature.",
     Key::integrityOn, Needs::nothing},
    {"Fake password prompts", "Calls out scripts that imitate a macOS password dialog.", Key::promptWatchOn,
     Needs::nothing},
};

struct Point {
    const char* title;
    const char* text;
};

// Static statements shown on the Privacy page, one divider-separated line each, in this order.
const Point kPrivacyPoints[] = {
    {"Clipboard is read in memory only",
     "What you copy is analysed and forgotten. It is never written to disk or shown in the log."},
    {"Secrets are never stored",
     "When a recovery phrase or key is found, only the kind and the file path are kept, never the secret."},
    {"Password manager copies are skipped",
     "Items marked concealed by 1Password, Proton Pass, Bitwarden and others are ignored completely."},
    {"Checks use Apple's own tools",
     "Signatures and notarization are checked with codesign and spctl. Text in screenshots is read with on-device "
     "Vision."},
};

// Used as a switch's object name and, with "Row" appended, as its row's name, so the name must be
// a Latin-1, NUL-terminated string.
QString keyName(Key key) { return QString::fromLatin1(Settings::name(key).data()); }

// The sidebar's button for a page: its symbol and title, highlighted while selected.
class SidebarButton final : public QAbstractButton {
public:
    // Checkable so the exclusive button group keeps exactly one page highlighted.
    SidebarButton(const PageEntry& entry, QWidget* parent) : QAbstractButton(parent), symbol_(entry.symbol) {
        setText(QString::fromLatin1(entry.title));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(DS::font(TextStyle::body));
    }
    // A fixed width of 170 and a height of one text line plus 14.
    QSize sizeHint() const override { return {170, fontMetrics().height() + 14}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A checked button gets a rounded accent background at 0.18 alpha behind its icon and
        // text.
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(DS::withAlpha(DS::color(Tone::accent, this), 0.18));
            painter.drawRoundedRect(rect(), 6, 6);
        }
        // Only the icon turns accent when checked; the title is always drawn in the window text
        // color.
        const QColor ink = isChecked() ? DS::color(Tone::accent, this) : palette().color(QPalette::WindowText);
        const int icon = 16;
        // The 16-pixel icon sits 10 from the left and is centred vertically; the title starts at
        // 10 + 16 + 8 = 34.
        painter.drawPixmap(10, (height() - icon) / 2, DS::symbol(symbol_, ink, icon, devicePixelRatioF()));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(10 + icon + 8, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    const char* symbol_;
};

// A line of a settings card: the title over an optional wrapping description, and the row's
// controls at the right (added to the returned layout).
QHBoxLayout* settingRow(const QString& title, const QString& description, QVBoxLayout* into, QWidget* parent,
                        QWidget** rowOut = nullptr) {
    // Returns the empty trailing layout for the caller's controls; rowOut, when given, receives
    // the row widget so labels can be found in it later.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new DS::Text(title, TextStyle::body, row);
    // The object names let callers find the labels later with findChild, which is how the history
    // count and the threat-list status are reached.
    heading->setObjectName(QStringLiteral("rowTitle"));
    texts->addWidget(heading);
    // An empty description creates no label at all, so callers that need one later pass " "
    // instead.
    if (!description.isEmpty()) {
        auto* detail = new DS::Text(description, TextStyle::caption, row, 1);
        detail->setObjectName(QStringLiteral("rowDescription"));
        texts->addWidget(detail);
    }
    line->addLayout(texts, 1);
    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(8);
    line->addLayout(trailing);
    // A divider goes only between rows, never above the first one.
    if (into->count() > 0) into->addWidget(DS::divider(parent));
    into->addWidget(row);
    if (rowOut) *rowOut = row;
    return trailing;
}

// Assumes every card's layout is a QVBoxLayout; all the code here adds rows to it as such.
QVBoxLayout* rowsOf(DS::Card* card) { return static_cast<QVBoxLayout*>(card->layout()); }

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = DS::standardButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

DS::Switch* makeSwitch(const QString& name, QWidget* parent) {
    auto* s = new DS::Switch(parent);
    s->setObjectName(name);
    return s;
}

// A scrolling page whose sections stack 18 points apart; the column is returned for them.
QWidget* scrollingPage(const char* name, QVBoxLayout** column) {
    // Returns the scroll area; the column's parent widget is the content widget, which callers use
    // as the host for everything they add.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(24, 20, 24, 24);
    (*column)->setSpacing(18);
    scroll->setWidget(content);
    // Both backgrounds are left unfilled so the page shows the window's own background.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// Seconds become milliseconds before conversion, so 12.5 seconds becomes 12500 ms, read as UTC and
// shown in local time.
QString recordedDate(const Date& date) {
    return ThreatFeedUpdater::abbreviatedDate(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0), Qt::UTC).toLocalTime());
}

QString versionText() { return QCoreApplication::applicationVersion(); }

}  // namespace

SettingsView::SettingsView(KorvaneStore& store, ThreatFeedUpdater* feed, Services services, QWidget* parent)
    : QWidget(parent), store_(store), feed_(feed), services_(std::move(services)) {
    setObjectName(QStringLiteral("settingsView"));
    // The children are built and added before any signal is connected, and the fields they set are
    // filled only by the calls that follow.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedWidth(1);
    row->addWidget(rule);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeGeneral());
    pages_->addWidget(makeGuards());
    pages_->addWidget(makePrivacy());
    pages_->addWidget(makeUpdates());
    pages_->addWidget(makeHelp());
    row->addWidget(pages_, 1);

    // Any change to settings or findings refreshes the switches, the history count and the guard
    // rows.
    connect(&store_, &KorvaneStore::settingsChanged, this, &SettingsView::refresh);
    connect(&store_, &KorvaneStore::findingsChanged, this, &SettingsView::refresh);
    // Without a feed, refreshFeed() runs only once, below, and leaves the threat-list controls
    // disabled.
    if (feed_) connect(feed_, &ThreatFeedUpdater::changed, this, &SettingsView::refreshFeed);
    // Both lists start empty here, so their placeholders show until the Guards page is opened and
    // reload() fills them.
    showTrusted();
    showApps();
    refresh();
    refreshFeed();
    // Selecting General checks its sidebar button, which no other line does at start.
    setPage(Page::general);
}

// Called for sidebar clicks as well as from outside; the Guards page reloads its lists each time
// it is shown.
void SettingsView::setPage(Page page) {
    page_ = page;
    const int index = static_cast<int>(page);
    pages_->setCurrentIndex(index);
    // button() returns null for an id with no button, which the check skips.
    if (auto* b = sidebar_->button(index)) b->setChecked(true);
    if (page == Page::guards) {
        refresh();  // the accessibility trust may have changed meanwhile
        reload();
    }
}

QWidget* SettingsView::makeSidebar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sidebar"));
    bar->setFixedWidth(190);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(10, 16, 10, 16);
    column->setSpacing(4);
    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(6, 0, 0, 10);
    brand->setSpacing(8);
    brand->addWidget(new DS::IconTile("checkmark.shield.fill", Tone::accent, 26, bar));
    brand->addWidget(new DS::Text(QStringLiteral("Korvane"), TextStyle::bodySemibold, bar), 1);
    column->addLayout(brand);
    sidebar_ = new QButtonGroup(bar);
    sidebar_->setExclusive(true);
    for (const auto& entry : kPages) {
        auto* b = new SidebarButton(entry, bar);
        b->setObjectName(QStringLiteral("page-") + QString::fromLatin1(entry.title));
        sidebar_->addButton(b, static_cast<int>(entry.page));
        column->addWidget(b);
    }
    // The clicked id is a Page value, as each button was added with its entry's page as its id.
    connect(sidebar_, &QButtonGroup::idClicked, this, [this](int id) { setPage(static_cast<Page>(id)); });
    column->addStretch(1);
    return bar;
}

QWidget* SettingsView::makeGeneral() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage("generalPage", &column);
    QWidget* host = column->parentWidget();

    auto* system = rowsOf(DS::section(QStringLiteral("System"), column, host));
    // Launch at login has its own field and store call rather than an entry in switches_, so
    // refresh() sets it separately.
    launchAtLogin_ = makeSwitch(QStringLiteral("launchAtLogin"), host);
    settingRow(QStringLiteral("Launch on startup"),
               QStringLiteral("Guards only work while Korvane is running. Recommended."), system, host)
        ->addWidget(launchAtLogin_);
    connect(launchAtLogin_, &QAbstractButton::clicked, this, [this](bool on) { store_.setLaunchAtLogin(on); });
    // Each pair of a title and a setting key gives one switch row; its text is its description.
    for (const auto& [title, text, key] :
         {std::tuple{"Notifications", "Show a macOS notification for cautions. Dangers always open a warning window.",
                     Key::notificationsOn},
          std::tuple{"Clipboard secret auto-clear",
                     "Remove a copied recovery phrase or private key from the clipboard after 60 seconds.",
                     Key::autoClearSecrets}}) {
        auto* s = makeSwitch(keyName(key), host);
        switches_[key] = s;
        settingRow(QString::fromLatin1(title), words(text), system, host)->addWidget(s);
        // The key is copied into the capture, so each switch writes its own setting.
        connect(s, &QAbstractButton::clicked, this, [this, key = key](bool on) { store_.setSetting(key, on); });
    }

    auto* activity = rowsOf(DS::section(QStringLiteral("Activity"), column, host));
    QWidget* historyRow = nullptr;
    auto* clear = button(QStringLiteral("Clear history"), "clearHistory", host);
    // The " " description forces a description label into the row, which the next line picks up
    // for the entry count.
    settingRow(QStringLiteral("Alert history"), QStringLiteral(" "), activity, host, &historyRow)->addWidget(clear);
    historyCount_ = historyRow->findChild<DS::Text*>(QStringLiteral("rowDescription"));
    // Clearing changes the findings, and the findingsChanged connection then refreshes the count.
    connect(clear, &QPushButton::clicked, this, [this] { store_.clear(); });
    column->addStretch(1);
    return page;
}

QWidget* SettingsView::guardSwitches(QVBoxLayout* column) {
    QWidget* host = column->parentWidget();
    auto* card = DS::section(QStringLiteral("Guards"), column, host);
    card->setObjectName(QStringLiteral("guardSwitches"));
    auto* rows = rowsOf(card);
    for (const auto& guard : kGuards) {
        QWidget* row = nullptr;
        auto* trailing = settingRow(QString::fromLatin1(guard.title), words(guard.description), rows, card, &row);
        row->setObjectName(keyName(guard.key) + QStringLiteral("Row"));
        // Kept per key so refresh() can enable or disable the whole row, its buttons included.
        guardRows_[guard.key] = row;
        if (guard.key == Key::addressGuardOn) {
            trustedAddresses_ = button(QStringLiteral("Trusted addresses"), "trustedAddresses", row);
            // The address book opens through open(), which does nothing when no service was given.
            connect(trustedAddresses_, &QPushButton::clicked, this, [this] { open(services_.showAddressBook); });
            trailing->addWidget(trustedAddresses_);
        } else if (guard.key == Key::copyHijackCheckOn) {
            allowAccessibility_ = button(QStringLiteral("Allow in System Settings"), "allowAccessibility", row);
            connect(allowAccessibility_, &QPushButton::clicked, this, [this] {
                if (services_.allowAccessibility) services_.allowAccessibility();
                refresh();  // the trust is read again
            });
            trailing->addWidget(allowAccessibility_);
        }
        auto* s = makeSwitch(keyName(guard.key), row);
        switches_[guard.key] = s;
        trailing->addWidget(s);
        // The click writes to the store; the switch's shown state is set back in refresh().
        connect(s, &QAbstractButton::clicked, this, [this, key = guard.key](bool on) { store_.setSetting(key, on); });
    }
    return card;
}

QWidget* SettingsView::makeGuards() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage("guardsPage", &column);
    QWidget* host = column->parentWidget();
    guardSwitches(column);
    // The card's own rows are the trusted list, so showTrusted() clears and refills all of them.
    trustedRows_ = rowsOf(DS::section(QStringLiteral("Trusted background items"), column, host));
    trustedRows_->parentWidget()->setObjectName(QStringLiteral("trustedItems"));
    auto* appsCard = DS::section(QStringLiteral("Fingerprinted apps"), column, host);
    appsCard->setObjectName(QStringLiteral("fingerprintedApps"));
    auto* appsColumn = rowsOf(appsCard);
    // The app list gets its own widget so that showApps() empties only it and leaves the Rebuild
    // row below in place.
    auto* appsHost = new QWidget(appsCard);
    appRows_ = new QVBoxLayout(appsHost);
    appRows_->setContentsMargins(0, 0, 0, 0);
    appRows_->setSpacing(8);
    appsColumn->addWidget(appsHost);
    auto* rebuild = button(QStringLiteral("Rebuild"), "rebuildBaselines", appsCard);
    settingRow(QStringLiteral("Rebuild all baselines"),
               words("Forget trusted items and fingerprints and record the current state as clean. Only do this on a "
                     "Mac you are sure about."),
               appsColumn, appsCard)
        ->addWidget(rebuild);
    connect(rebuild, &QPushButton::clicked, this, [this] {
        if (services_.resetBaselines) services_.resetBaselines();
        // The lists are read again only after services_.rebuildReloadMs, once the reset has had
        // that long to run.
        QTimer::singleShot(services_.rebuildReloadMs, this, &SettingsView::reload);
    });
    column->addStretch(1);
    return page;
}

void SettingsView::reload() {
    // The worker thread never touches the view; the pointer goes null if the view is deleted
    // before the results arrive.
    const QPointer<SettingsView> self(this);
    // The two functions are copied into the task so it does not read services_ through the view.
    auto trustedPaths = services_.trustedPaths;
    auto baselineList = services_.baselineList;
    QThreadPool::globalInstance()->start([self, trustedPaths, baselineList] {
        auto trusted = trustedPaths ? trustedPaths() : std::vector<std::string>{};
        auto apps = baselineList ? baselineList() : std::vector<AppIntegrityMonitor::BaselineEntry>{};
        // Queued on the application object, so the results are applied on its thread even when the
        // view is gone, in which case the check below drops them.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, trusted = std::move(trusted), apps = std::move(apps)]() mutable {
                if (!self) return;
                self->trusted_ = std::move(trusted);
                self->apps_ = std::move(apps);
                self->showTrusted();
                self->showApps();
                // Emitted after both lists are redrawn.
                Q_EMIT self->reloaded();
            },
            Qt::QueuedConnection);
    });
}

namespace {
void clearRows(QVBoxLayout* rows) {
    // takeAt(0) removes items one by one until the layout is empty, then each layout item itself
    // is deleted.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the window at once; deleted once the button that may have asked for this
            // (Untrust) has returned.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}
}  // namespace

// An empty list shows a single "None" row that explains how items get there.
void SettingsView::showTrusted() {
    clearRows(trustedRows_);
    QWidget* host = trustedRows_->parentWidget();
    if (trusted_.empty()) {
        settingRow(QStringLiteral("None"),
                   QStringLiteral("Items you mark as trusted in a warning window appear here. You can withdraw that "
                                  "trust at any time."),
                   trustedRows_, host);
        return;
    }
    for (const std::string& path : trusted_) {
        auto* untrust = button(QStringLiteral("Untrust"), "untrust", host);
        auto* detail = settingRow(qt(std::filesystem::path(path).filename().string()), qt(path), trustedRows_, host);
        detail->addWidget(untrust);
        // Untrust calls the service, drops the path from the local list and redraws without
        // reloading; the pressed button goes through clearRows() and is deleted later.
        connect(untrust, &QPushButton::clicked, this, [this, path] {
            if (services_.untrust) services_.untrust(path);
            // std::erase removes every entry equal to the path, duplicates included.
            std::erase(trusted_, path);
            showTrusted();
        });
    }
}

void SettingsView::showApps() {
    clearRows(appRows_);
    QWidget* host = appRows_->parentWidget();
    // An empty list shows a single placeholder row instead.
    if (apps_.empty()) {
        settingRow(QStringLiteral("None yet"),
                   QStringLiteral("Wallet and trading apps are fingerprinted the first time the integrity guard runs."),
                   appRows_, host);
        return;
    }
    // One row per app, its name and version as the title, its signer and recorded date below.
    for (const auto& app : apps_)
        settingRow(qt(app.name + " " + app.version),
                   QStringLiteral("Signed by %1. Recorded %2.").arg(qt(app.developer), recordedDate(app.recordedAt)),
                   appRows_, host);
}

QWidget* SettingsView::makePrivacy() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage("privacyPage", &column);
    QWidget* host = column->parentWidget();

    auto* stays = rowsOf(DS::section(words("What stays on this Mac"), column, host));
    auto* headline = new QHBoxLayout;
    headline->setSpacing(10);
    headline->addWidget(DS::symbolLabel("lock.shield.fill", Tone::green, 22, host), 0, Qt::AlignTop);
    // Korvane's one connection is the threat list's download; the headline says so.
    auto* headlineText = new DS::Text(
        QStringLiteral("Everything. Korvane has no account, no analytics and no server. Its only network connection "
                       "downloads the signed threat list, and only while \u201CWeekly updates\u201D is on or when you "
                       "press \u201CUpdate now\u201D. Nothing about you is sent."),
        TextStyle::bodySemibold, host);
    headlineText->setObjectName(QStringLiteral("privacyHeadline"));
    headline->addWidget(headlineText, 1);
    stays->addLayout(headline);
    for (const auto& point : kPrivacyPoints) {
        stays->addWidget(DS::divider(host));
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(DS::symbolLabel("checkmark.circle.fill", Tone::green, 16, host), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new DS::Text(words(point.title), TextStyle::bodySemibold, host));
        texts->addWidget(new DS::Text(words(point.text), TextStyle::caption, host, 1));
        line->addLayout(texts, 1);
        stays->addLayout(line);
    }

    auto* see = rowsOf(DS::section(QStringLiteral("See for yourself"), column, host));
    auto* openFolder = button(QStringLiteral("Open folder"), "openFolder", host);
    settingRow(QStringLiteral("Show what Korvane stores"),
               QStringLiteral("Opens the folder with the alert log, address book, baselines and settings. Plain JSON, "
                              "nothing hidden."),
               see, host)
        ->addWidget(openFolder);
    // The support folder is opened through openURL as a file URL.
    connect(openFolder, &QPushButton::clicked, this, [this] {
        if (services_.openURL) services_.openURL(QUrl::fromLocalFile(qt(services_.supportFolder.string())).toString().toStdString());
    });

    auto* permissions = rowsOf(DS::section(QStringLiteral("Permissions"), column, host));
    // A row with no title, only the permissions text, and a button at the right when a service is
    // given.
    auto* trailing = settingRow(
        QString(),
        words("Korvane asks for Downloads and Desktop (download guard) and Documents (exposure scan). Accessibility "
              "is optional and only used by the copy hijack check. It never asks for Screen Recording, Input "
              "Monitoring or Full Disk Access."),
        permissions, host);
    // The button exists only when a service to open the system's privacy settings was given.
    if (services_.privacySettings) {
        auto* settings = button(QStringLiteral("Open System Settings"), "openSystemSettings", host);
        connect(settings, &QPushButton::clicked, this, [this] { services_.privacySettings(); });
        trailing->addWidget(settings);
    }
    column->addStretch(1);
    return page;
}

QWidget* SettingsView::makeUpdates() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage("updatesPage", &column);
    QWidget* host = column->parentWidget();

    auto* korvane = rowsOf(DS::section(QStringLiteral("Korvane"), column, host));
    const QString version = versionText();
    auto* check = button(QStringLiteral("Check for updates"), "checkForUpdates", host);
    // An empty application version shows as "development build".
    settingRow(QStringLiteral("Korvane is up to date"),
               QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("development build") : version), korvane,
               host)
        ->addWidget(check);
    connect(check, &QPushButton::clicked, this, [this] {
        if (services_.openURL) services_.openURL((website() + QStringLiteral("/download")).toStdString());
    });
    auto* automatic = makeSwitch(QStringLiteral("automaticUpdates"), host);
    // Shown on and disabled, with no handler connected, so clicking it does nothing.
    automatic->setChecked(true);
    automatic->setEnabled(false);
    settingRow(QStringLiteral("Automatic updates"),
               words("Download and install updates in the background. Updates are signed and notarized by Ambrith."),
               korvane, host)
        ->addWidget(automatic);

    auto* list = rowsOf(DS::section(QStringLiteral("Threat list"), column, host));
    QWidget* statusRow = nullptr;
    updateNow_ = button(QStringLiteral("Update now"), "updateNow", host);
    // A " " title and description make both labels exist; they are found by object name next and
    // filled by refreshFeed().
    settingRow(QStringLiteral(" "), QStringLiteral(" "), list, host, &statusRow)->addWidget(updateNow_);
    feedTitle_ = statusRow->findChild<DS::Text*>(QStringLiteral("rowTitle"));
    feedDetail_ = statusRow->findChild<DS::Text*>(QStringLiteral("rowDescription"));
    connect(updateNow_, &QPushButton::clicked, this, [this] {
        // Starts an update at once; the feed's change signal then updates the button through
        // refreshFeed().
        if (feed_) feed_->update(true);
    });
    weeklyUpdates_ = makeSwitch(QStringLiteral("weeklyUpdates"), host);
    settingRow(QStringLiteral("Weekly updates"),
               words("Once a week Korvane downloads the signed list from Ambrith. It is a download only; nothing about "
                     "you or this Mac is sent."),
               list, host)
        ->addWidget(weeklyUpdates_);
    // Only the feed is told; the switch's checked state comes back from feed_->autoUpdate() in
    // refreshFeed().
    connect(weeklyUpdates_, &QAbstractButton::clicked, this, [this](bool on) {
        if (feed_) feed_->setAutoUpdate(on);
    });
    column->addStretch(1);
    return page;
}

QWidget* SettingsView::makeHelp() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage("helpPage", &column);
    QWidget* host = column->parentWidget();
    // Adds a button with the given text and object name to a row's trailing layout and runs run on
    // each click.
    const auto action = [this, host](QHBoxLayout* trailing, const QString& text, const char* name,
                                     std::function<void()> run) {
        auto* b = button(text, name, host);
        connect(b, &QPushButton::clicked, this, std::move(run));
        trailing->addWidget(b);
    };
    // Returns a click handler that opens the website plus path, for example the website followed
    // by "/privacy".
    const auto openPage = [this](const QString& path) {
        return [this, path] {
            if (services_.openURL) services_.openURL((website() + path).toStdString());
        };
    };

    auto* hacked = rowsOf(DS::section(QStringLiteral("Been hacked, or think you have?"), column, host));
    action(settingRow(QStringLiteral("Run the incident check first"),
                      QStringLiteral("It saves evidence before you wipe anything, and gives you the steps in the right "
                                     "order."),
                      hacked, host),
           QStringLiteral("Incident check"), "incidentCheck", [this] { open(services_.showIncident); });

    auto* help = rowsOf(DS::section(QStringLiteral("Get help"), column, host));
    action(settingRow(QStringLiteral("Something not working, or a false alarm?"),
                      words("Report it and we fix it. The report includes your macOS version and the last 20 alert "
                            "titles, nothing else."),
                      help, host),
           QStringLiteral("Report an issue"), "reportIssue", [this] {
               // The report is built from the store's findings at the moment of the click, not at
               // page build time.
               const QUrl url = issueReport(store_.findings(), versionText(), services_.systemName, supportAddress());
               // An invalid URL, such as one strict parsing rejected, opens nothing.
               if (url.isValid() && services_.openURL) services_.openURL(url.toString(QUrl::FullyEncoded).toStdString());
           });
    action(settingRow(QStringLiteral("Show logs"), words("Opens the alert log and baselines in Finder."), help, host),
           QStringLiteral("Show logs"), "showLogs", [this] {
               // Reveals findings.json inside the support folder.
               if (services_.reveal) services_.reveal(services_.supportFolder / "findings.json");
           });
    action(settingRow(QStringLiteral("Welcome tour"),
                      QStringLiteral("See the setup steps again, including the permission checks."), help, host),
           QStringLiteral("Show again"), "welcomeTour", [this] { open(services_.showOnboarding); });
    // A title-only row whose trailing layout holds the two link buttons.
    auto* links = settingRow(QStringLiteral("Privacy and terms"), QString(), help, host);
    for (const auto& [text, name, path] : {std::tuple{"Privacy policy", "privacyPolicy", "/privacy"},
                                           std::tuple{"Terms", "terms", "/terms"}}) {
        auto* link = DS::linkButton(QString::fromLatin1(text), host);
        link->setObjectName(QString::fromLatin1(name));
        connect(link, &QPushButton::clicked, this, openPage(QString::fromLatin1(path)));
        links->addWidget(link);
    }
    // The support address is also shown as a link that opens a mailto URL.
    auto* mail = DS::linkButton(supportAddress(), host);
    mail->setObjectName(QStringLiteral("supportAddress"));
    connect(mail, &QPushButton::clicked, this, [this] {
        if (services_.openURL) services_.openURL("mailto:" + supportAddress().toStdString());
    });
    column->addWidget(mail, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

void SettingsView::refresh() {
    const auto on = [this](Key key) { return store_.setting(key); };
    // Only the switches in switches_ are covered; launch at login is read separately on the next
    // line.
    for (const auto& [key, s] : switches_) s->setChecked(on(key));
    launchAtLogin_->setChecked(store_.launchAtLogin());
    historyCount_->setText(QStringLiteral("%1 entries. Titles and file paths only, never clipboard contents.")
                               .arg(store_.findings().size()));
    // A part of the clipboard guard can only be used while the guard runs, the address checks
    // only while the address guard does; their own settings stay as they are.
    const bool clipboard = on(Key::clipboardGuardOn);
    // With the clipboard guard on and the address guard off, the meeting link row stays usable
    // while the unknown address and copy hijack rows are disabled.
    const bool addresses = clipboard && on(Key::addressGuardOn);
    for (const auto& guard : kGuards) {
        const bool usable = guard.needs == Needs::nothing     ? true
                            : guard.needs == Needs::clipboard ? clipboard
                                                              : addresses;
        guardRows_[guard.key]->setEnabled(usable);
    }
    // A missing trust service counts as not trusted.
    const bool trusted = services_.accessibilityTrusted ? services_.accessibilityTrusted() : false;
    // The Allow button shows only while the copy hijack check is on and trust is not yet given.
    allowAccessibility_->setVisible(on(Key::copyHijackCheckOn) && !trusted);
}

void SettingsView::refreshFeed() {
    // Without a feed, the title reads "Not checked yet", the detail is empty and both controls
    // below are disabled.
    feedTitle_->setText(feed_ ? feed_->statusTitle() : QStringLiteral("Not checked yet"));
    feedDetail_->setText(feed_ ? feed_->statusDetail() : QString());
    const bool updating = feed_ && feed_->isUpdating();
    // While an update runs, the button reads "Updating" and cannot be pressed again.
    updateNow_->setText(updating ? QStringLiteral("Updating") : QStringLiteral("Update now"));
    updateNow_->setEnabled(feed_ && !updating);
    weeklyUpdates_->setChecked(feed_ ? feed_->autoUpdate() : false);
    weeklyUpdates_->setEnabled(feed_ != nullptr);
}

// Runs the action only when one was given.
void SettingsView::open(const std::function<void()>& action) {
    if (action) action();
}

// Builds a mailto URL with a fixed subject and a body holding blank lines for the user's text, the
// version, the system name and up to 20 recent alert titles.
QUrl SettingsView::issueReport(const std::vector<Finding>& findings, const QString& version,
                               const std::string& systemName, const QString& supportAddress) {
    QStringList alerts;
    // Takes the findings in store order and stops at 20, so 25 findings give 20 lines and 3 give
    // all three.
    for (std::size_t i = 0; i < findings.size() && i < 20; ++i) {
        const Severity severity = findings[i].severity;
        // Any severity other than danger or caution is labelled Info.
        const char* word = severity == Severity::danger ? "Danger" : severity == Severity::caution ? "Caution" : "Info";
        alerts << QStringLiteral("- [%1] %2").arg(QLatin1String(word), qt(findings[i].title));
    }
    // An empty version reads "dev", and an empty system name reads "unknown system".
    const QString body = QStringLiteral("Describe what happened:\n\n\n\n---\nKorvane ") +
                         (version.isEmpty() ? QStringLiteral("dev") : version) + QStringLiteral(", ") +
                         (systemName.empty() ? QStringLiteral("unknown system") : qt(systemName)) +
                         QStringLiteral("\nRecent alerts:\n") + alerts.join(QLatin1Char('\n'));
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(QStringLiteral("Korvane issue")) +
                             "&body=" + QUrl::toPercentEncoding(body);
    // The address is percent-encoded with '@' left as it is, and strict parsing turns a malformed
    // result into an invalid URL that the caller checks.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(supportAddress, "@") + "?" + query, QUrl::StrictMode);
}

// Both values come from build-time macros.
QString SettingsView::website() { return QStringLiteral(KORVANE_WEBSITE); }
QString SettingsView::supportAddress() { return QStringLiteral(KORVANE_SUPPORT_EMAIL); }

}  // namespace korvane
