#include "app/UI/FirstRunView.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Platform/Platform.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

namespace DS = DesignSystem;

struct Point {
    const char* symbol;
    const char* title;
    const char* text;
};

const Point kPoints[] = {
    {"doc.on.clipboard.fill", "Clipboard protection",
     "Stops pasted commands that install malware, swapped wallet addresses, fake meeting links and recovery "
     "phrases left on the clipboard."},
    {"arrow.down.circle.fill", "Fake installers", "Checks new downloads before you open them."},
    {"gearshape.2.fill", "Startup hijacks", "Warns when something makes itself start at every login."},
    {"checkmark.seal.fill", "Tampered wallet apps", "Notices when a wallet or trading app is replaced."},
    {"lock.trianglebadge.exclamationmark.fill", "Fake password prompts",
     "Calls out scripts that draw fake password dialogs."},
};

}  // namespace

FirstRunView::FirstRunView(std::function<void()> finish, QWidget* parent) : QWidget(parent), finish_(std::move(finish)) {
    setObjectName(QStringLiteral("firstRun"));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new DS::IconTile("checkmark.shield.fill", DS::Tone::accent, 48, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new DS::Text(QStringLiteral("Welcome to Korvane"), DS::TextStyle::title3Semibold, this));
    texts->addWidget(new DS::Text(
        QString::fromStdString(Platform::localWords(
            "Korvane watches the few moments in which crypto holders are robbed on this Mac. Everything is checked "
            "here; nothing you copy or download is sent anywhere.")),
        DS::TextStyle::callout, this, 1));
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* card = new DS::Card(this);
    for (const auto& point : kPoints)
        card->layout()->addWidget(new DS::Row(point.symbol, DS::Tone::accent, QString::fromLatin1(point.title),
                                              QString::fromLatin1(point.text), card));
    column->addWidget(card);

    auto* footer = new QHBoxLayout;
    footer->addWidget(new DS::Text(QStringLiteral("You can switch each guard off later in the menu."),
                                   DS::TextStyle::caption, this, 1),
                      1);
    auto* start = DS::prominentButton(QStringLiteral("Start protecting"), DS::Tone::accent, this);
    start->setObjectName(QStringLiteral("finishOnboarding"));
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, [this] {
        if (finish_) finish_();
    });
    footer->addWidget(start);
    column->addLayout(footer);
}

}  // namespace korvane
