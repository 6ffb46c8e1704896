#include "app/UI/OnboardingView.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Model/KorvaneStore.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

namespace DS = DesignSystem;
using DS::qt;
using DS::TextStyle;
using DS::Tone;
using DS::words;

const char* const kSteps[] = {"Welcome", "Guards", "Permissions", "Addresses"};

struct Line {
    const char* symbol;
    const char* title;
    const char* text;
};

const Line kGuards[] = {
    {"arrow.down.circle.fill", "Fake installers",
     "Look-alike Zoom, Teams and wallet installers are caught before you open them."},
    {"doc.on.clipboard.fill", "Clipboard protection",
     "Malware commands are stopped before you paste them. Copied recovery phrases, swapped wallet addresses and fake "
     "meeting links are flagged."},
    {"gearshape.2.fill", "Startup hijacks",
     "Malware that makes itself start at every login is caught and removed with one click."},
    {"checkmark.seal.fill", "Tampered wallet apps",
     "If Ledger Live, Trezor Suite or Exodus is replaced by a tampered copy, you hear it before you open it."},
    {"lock.trianglebadge.exclamationmark.fill", "Fake password prompts",
     "Fake macOS password dialogs are called out before you type anything."},
};

const Line kPermissions[] = {
    {"folder.fill", "Downloads folder",
     "To check new installers the moment they arrive. Files are inspected, never opened or changed."},
    {"menubar.dock.rectangle", "Desktop folder", "Same check for files saved to the Desktop, and for the exposure scan."},
    {"bell.badge.fill", "Notifications",
     "For cautions. Real dangers always open a warning window, with or without this."},
};

// The footer's step indicator: one capsule per step, the current one long and in the accent
// colour, the others short and faint.
class StepIndicator final : public QWidget {
public:
    explicit StepIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(22 + 3 * 8 + 3 * 6, 8); }
    void setStep(int step) {
        step_ = step;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < 4; ++i) {
            const qreal width = i == step_ ? 22 : 8;
            painter.setBrush(i == step_ ? DS::color(Tone::accent, this)
                                        : DS::withAlpha(palette().color(QPalette::WindowText), 0.15));
            painter.drawRoundedRect(QRectF(x, 0, width, 8), 4, 4);
            x += width + 6;
        }
    }

private:
    int step_ = 0;
};

QVBoxLayout* stepColumn(QWidget* page, int spacing) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(spacing);
    return column;
}

// A line of the guards or permissions step: tile, title over text, and what ends the line.
QHBoxLayout* tourLine(const Line& line, DS::IconTile** tile, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    *tile = new DS::IconTile(line.symbol, Tone::accent, 30, parent);
    row->addWidget(*tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new DS::Text(words(line.title), TextStyle::calloutMedium, parent));
    texts->addWidget(new DS::Text(words(line.text), TextStyle::caption, parent, 1));
    row->addLayout(texts, 1);
    return row;
}

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

}  // namespace

OnboardingView::OnboardingView(KorvaneStore& store, Services services, std::function<void()> finish, QWidget* parent)
    : QWidget(parent), store_(store), services_(std::move(services)), finish_(std::move(finish)) {
    setObjectName(QStringLiteral("onboarding"));
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    steps_ = new QStackedWidget(this);
    steps_->addWidget(makeWelcome());
    steps_->addWidget(makeGuards());
    steps_->addWidget(makePermissions());
    steps_->addWidget(makeAddresses());
    column->addWidget(steps_, 1);
    column->addWidget(DS::divider(this));
    column->addWidget(makeFooter());
    connect(&store_, &KorvaneStore::settingsChanged, this, &OnboardingView::showLaunchAtLogin);
    showLaunchAtLogin();
    refreshSteps();
}

QWidget* OnboardingView::makeWelcome() {
    auto* page = new QWidget(this);
    auto* column = stepColumn(page, 20);
    column->addWidget(new DS::IconTile("checkmark.shield.fill", Tone::accent, 48, page));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new DS::Text(QStringLiteral("Welcome to Korvane"), TextStyle::largeTitleSemibold, page));
    heading->addWidget(new DS::Text(
        words("A quiet guard for Macs that hold crypto. It watches the few moments where people actually get hacked: a "
              "fake meeting app, a pasted Terminal command, a look-alike wallet address, a tampered wallet app."),
        TextStyle::title3, page, 1));
    column->addLayout(heading);
    column->addWidget(new DS::Text(QStringLiteral("Setup takes about a minute."), TextStyle::caption, page, 2));

    auto* card = new DS::Card(page);
    card->layout()->setSpacing(10);
    auto* promise = new QHBoxLayout;
    promise->setSpacing(6);
    promise->addWidget(DS::symbolLabel("lock.shield.fill", Tone::green, 16, card));
    auto* promiseText = new DS::Text(QStringLiteral("No account. No cloud. No analytics."), TextStyle::calloutSemibold, card);
    promiseText->setTone(Tone::green);
    promise->addWidget(promiseText, 1);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(promise);
    card->layout()->addWidget(new DS::Text(
        words("Everything runs on this Mac and nothing leaves it. What you copy is analysed in memory and forgotten. You "
              "can check the stored files yourself at any time from Settings."),
        TextStyle::callout, card, 1));
    column->addWidget(card);

    auto* print = new QHBoxLayout;
    print->setSpacing(4);
    const auto small = [page](const QString& text) {
        auto* piece = new DS::Text(text, TextStyle::caption2, page, 1);
        piece->setWordWrap(false);  // the pieces make one line
        return piece;
    };
    const auto link = [this, page](const char* text, const char* name, const char* path) {
        auto* b = DS::linkButton(QString::fromLatin1(text), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(DS::font(TextStyle::caption2));
        connect(b, &QPushButton::clicked, this, [this, path] {
            if (services_.openURL) services_.openURL((services_.website + QString::fromLatin1(path)).toStdString());
        });
        return b;
    };
    print->addWidget(small(QStringLiteral("By continuing you accept the")));
    print->addWidget(link("terms", "terms", "/terms"));
    print->addWidget(small(QStringLiteral("and")));
    print->addWidget(link("privacy policy", "privacyPolicy", "/privacy"));
    print->addWidget(small(words(". Everything runs on this Mac.")));
    print->addStretch(1);
    column->addLayout(print);
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::makeGuards() {
    auto* page = new QWidget(this);
    auto* column = stepColumn(page, 16);
    column->addWidget(new DS::Text(QStringLiteral("Five guards, all on by default"), TextStyle::titleSemibold, page));
    column->addWidget(new DS::Text(QStringLiteral("Each one covers a different way funds get stolen. You can switch any "
                                                  "of them off later in Settings."),
                                   TextStyle::callout, page, 1));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    for (const auto& guard : kGuards) {
        DS::IconTile* tile = nullptr;
        auto* row = tourLine(guard, &tile, page);
        row->addWidget(DS::symbolLabel("checkmark.circle.fill", Tone::green, 16, page), 0, Qt::AlignVCenter);
        lines->addLayout(row);
    }
    column->addLayout(lines);
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::permissionLine(int index) {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("permission%1").arg(index));
    auto* row = tourLine(kPermissions[index], &permissionTiles_[index], line);
    auto* allowed = new QWidget(line);
    allowed->setObjectName(QStringLiteral("allowed"));
    auto* allowedRow = new QHBoxLayout(allowed);
    allowedRow->setContentsMargins(0, 0, 0, 0);
    allowedRow->setSpacing(4);
    allowedRow->addWidget(DS::symbolLabel("checkmark.circle.fill", Tone::green, 12, allowed));
    auto* allowedText = new DS::Text(QStringLiteral("Allowed"), TextStyle::caption, allowed);
    allowedText->setTone(Tone::green);
    allowedRow->addWidget(allowedText);
    allowed_[index] = allowed;
    row->addWidget(allowed, 0, Qt::AlignVCenter);
    allow_[index] = DS::prominentButton(QStringLiteral("Allow"), Tone::accent, line);
    allow_[index]->setObjectName(QStringLiteral("allow"));
    row->addWidget(allow_[index], 0, Qt::AlignVCenter);
    connect(allow_[index], &QPushButton::clicked, this, [this, index] {
        if (index == 0) return requestFolder(services_.downloads);
        if (index == 1) return requestFolder(services_.desktop);
        if (services_.requestNotifications) services_.requestNotifications();
        refreshPermissions(false);
    });
    auto* outer = new QVBoxLayout(line);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row);
    return line;
}

QWidget* OnboardingView::makePermissions() {
    auto* page = new QWidget(this);
    auto* column = stepColumn(page, 16);
    column->addWidget(new DS::Text(QStringLiteral("Three permissions"), TextStyle::titleSemibold, page));
    column->addWidget(new DS::Text(words("macOS will ask you to allow each one. Here is why Korvane needs them, and what "
                                         "it never asks for."),
                                   TextStyle::callout, page, 1));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    for (int i = 0; i < 3; ++i) lines->addWidget(permissionLine(i));
    column->addLayout(lines);
    auto* card = new DS::Card(page, 12);
    auto* note = new QHBoxLayout;
    note->setSpacing(10);
    note->addWidget(DS::symbolLabel("hand.raised.fill", std::nullopt, 16, card, 1), 0, Qt::AlignTop);
    note->addWidget(new DS::Text(words("Korvane never asks for Screen Recording, Input Monitoring or Full Disk Access. "
                                       "Accessibility is optional, off by default, and only used by the copy hijack "
                                       "check in Settings. If a security app asks for more, ask why."),
                                 TextStyle::caption, card, 1),
                    1);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(note);
    column->addWidget(card);
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::makeAddresses() {
    auto* page = new QWidget(this);
    auto* column = stepColumn(page, 16);
    column->addWidget(new DS::Text(QStringLiteral("Add your first trusted address"), TextStyle::titleSemibold, page));
    column->addWidget(new DS::Text(
        QStringLiteral("Your own wallets and exchange deposit addresses. When you later copy an address that looks like "
                       "one of these but differs in the middle, Korvane stops you. That trick, address poisoning, cost "
                       "one trader $50 million this year."),
        TextStyle::callout, page, 1));

    auto* form = new DS::Card(page, 12);
    label_ = new QLineEdit(form);
    label_->setObjectName(QStringLiteral("label"));
    label_->setPlaceholderText(QStringLiteral("Label, for example Ledger BTC"));
    form->layout()->addWidget(label_);
    auto* entry = new QHBoxLayout;
    address_ = new QLineEdit(form);
    address_->setObjectName(QStringLiteral("address"));
    address_->setPlaceholderText(QStringLiteral("Address"));
    address_->setFont(DS::font(TextStyle::monospacedBody));
    entry->addWidget(address_, 1);
    add_ = DS::prominentButton(QStringLiteral("Add"), Tone::accent, form);
    add_->setObjectName(QStringLiteral("add"));
    entry->addWidget(add_);
    static_cast<QVBoxLayout*>(form->layout())->addLayout(entry);
    status_ = new QWidget(form);
    status_->setObjectName(QStringLiteral("addStatus"));
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusSymbol_ = DS::symbolLabel("checkmark.circle.fill", Tone::green, 12, status_);
    statusRow->addWidget(statusSymbol_, 0, Qt::AlignTop);
    statusText_ = new DS::Text(QString(), TextStyle::caption, status_);
    statusText_->setObjectName(QStringLiteral("addStatusText"));
    statusRow->addWidget(statusText_, 1);
    form->layout()->addWidget(status_);
    column->addWidget(form);
    connect(address_, &QLineEdit::textChanged, this, &OnboardingView::refreshSteps);
    connect(add_, &QPushButton::clicked, this, &OnboardingView::addAddress);
    connect(address_, &QLineEdit::returnPressed, this, &OnboardingView::addAddress);

    auto* tip = new QHBoxLayout;
    tip->setSpacing(6);
    tip->addWidget(DS::symbolLabel("lightbulb", std::nullopt, 12, page, 2));
    tip->addWidget(new DS::Text(QStringLiteral("Copy the address from the wallet app itself, never from a transaction "
                                               "history."),
                                TextStyle::caption, page, 2),
                   1);
    column->addLayout(tip);
    column->addStretch(1);

    auto* login = new DS::Card(page);
    auto* loginRow = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new DS::Text(QStringLiteral("Open Korvane at login"), TextStyle::calloutMedium, login));
    texts->addWidget(new DS::Text(QStringLiteral("Guards only work while the app is running. Recommended."),
                                  TextStyle::caption, login, 1));
    loginRow->addLayout(texts, 1);
    openAtLogin_ = new DS::Switch(login);
    openAtLogin_->setObjectName(QStringLiteral("openAtLogin"));
    connect(openAtLogin_, &QAbstractButton::clicked, this, [this](bool on) {
        loginTouched_ = true;
        store_.setLaunchAtLogin(on);
    });
    loginRow->addWidget(openAtLogin_, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(login->layout())->addLayout(loginRow);
    column->addWidget(login);
    return page;
}

QWidget* OnboardingView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 14, 24, 14);
    row->setSpacing(6);
    auto* stepper = new StepIndicator(footer);
    indicator_ = stepper;
    indicator_->setObjectName(QStringLiteral("stepIndicator"));
    row->addWidget(indicator_, 0, Qt::AlignVCenter);
    stepName_ = new DS::Text(QString(), TextStyle::caption, footer, 1);
    stepName_->setObjectName(QStringLiteral("stepName"));
    row->addWidget(stepName_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    back_ = DS::standardButton(QStringLiteral("Back"), footer);
    back_->setObjectName(QStringLiteral("back"));
    connect(back_, &QPushButton::clicked, this, &OnboardingView::back);
    row->addWidget(back_);
    primary_ = DS::prominentButton(QStringLiteral("Continue"), Tone::accent, footer);
    primary_->setObjectName(QStringLiteral("primary"));
    primary_->setDefault(true);
    primary_->setAutoDefault(true);
    connect(primary_, &QPushButton::clicked, this, &OnboardingView::next);
    row->addWidget(primary_);
    return footer;
}

void OnboardingView::next() {
    if (step_ < kLastStep) {
        ++step_;
        refreshSteps();
        primary_->setFocus();  // Return keeps moving on
    } else {
        // Opening at login is on by default on the first tour: the user who kept it gets it now.
        if (openAtLogin_->isChecked() && !store_.launchAtLogin()) store_.setLaunchAtLogin(true);
        if (finish_) finish_();
    }
}

void OnboardingView::back() {
    if (step_ == 0) return;
    --step_;
    refreshSteps();
    primary_->setFocus();
}

void OnboardingView::addAddress() {
    addError_ = services_.addAddress ? services_.addAddress(label_->text().toStdString(), address_->text().toStdString())
                                     : std::optional<std::string>("That does not look like a wallet address.");
    if (!addError_) {
        ++addedCount_;
        label_->clear();
        address_->clear();
    }
    refreshSteps();
}

void OnboardingView::requestFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    // Listing the folder is what makes a system that guards its folders ask the user; the
    // answer is read again a moment later.
    const QPointer<OnboardingView> self(this);
    const auto canList = services_.canList;
    const int delay = services_.folderRecheckMs;
    QThreadPool::globalInstance()->start([self, canList, folder, delay] {
        if (canList) canList(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, delay] {
                if (self) QTimer::singleShot(delay, self.data(), [self] { self->refreshPermissions(true); });
            },
            Qt::QueuedConnection);
    });
}

void OnboardingView::refreshPermissions(bool probeFolders) {
    if (probeFolders && services_.canList) {
        downloadsOK_ = !services_.downloads.empty() && services_.canList(services_.downloads);
        desktopOK_ = !services_.desktop.empty() && services_.canList(services_.desktop);
    }
    notificationsOK_ = services_.notificationsAllowed && services_.notificationsAllowed();
    refreshSteps();
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the primary button's, except in the address step's fields, which add instead.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QWidget* focus = focusWidget();
    if (enter && focus != label_ && focus != address_) {
        primary_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPermissions(false);
    primary_->setFocus();
}

void OnboardingView::showLaunchAtLogin() {
    // Before the first tour is finished the switch proposes opening at login until the user
    // says otherwise; afterwards it shows what the system reports.
    openAtLogin_->setChecked(store_.launchAtLogin() || (!loginTouched_ && !store_.setupFinished()));
}

void OnboardingView::refreshSteps() {
    steps_->setCurrentIndex(step_);
    static_cast<StepIndicator*>(indicator_)->setStep(step_);
    stepName_->setText(QString::fromLatin1(kSteps[step_]));
    back_->setVisible(step_ >= 1);
    const bool foldersOK = downloadsOK_ && desktopOK_;
    primary_->setText(step_ == kLastStep                 ? QStringLiteral("Finish")
                      : step_ == 2 && !foldersOK ? QStringLiteral("Skip for now")
                                                          : QStringLiteral("Continue"));
    const bool granted[] = {downloadsOK_, desktopOK_, notificationsOK_};
    for (int i = 0; i < 3; ++i) {
        permissionTiles_[i]->setSymbol(kPermissions[i].symbol, granted[i] ? Tone::green : Tone::accent);
        allowed_[i]->setVisible(granted[i]);
        allow_[i]->setVisible(!granted[i]);
    }
    add_->setEnabled(!trimmedSpacesAndTabs(address_->text()).isEmpty());
    status_->setVisible(addError_ || addedCount_ >= 1);
    if (addError_) {
        DS::setSymbol(statusSymbol_, "exclamationmark.circle", Tone::red);
        statusText_->setTone(Tone::red);
        statusText_->setText(qt(*addError_));
    } else if (addedCount_ >= 1) {
        DS::setSymbol(statusSymbol_, "checkmark.circle.fill", Tone::green);
        statusText_->setTone(Tone::green);
        statusText_->setText(QStringLiteral("%1 address%2 saved. Add more now or later from the menu.")
                                 .arg(addedCount_)
                                 .arg(addedCount_ == 1 ? QString() : QStringLiteral("es")));
    }
}

}  // namespace korvane
