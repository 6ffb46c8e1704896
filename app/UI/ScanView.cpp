/*
 * Builds the exposure scan window and keeps it in step with a scanner it reaches only through the
 * Source callbacks. The constructor lays out the heading, a card holding the images switch, the
 * progress text, Stop, Start and the bar, and a scroll area for the report. It then draws an empty
 * report and calls refresh() once. refresh() reads the state, decides which controls can be used,
 * and rebuilds the report only when the report pointer changes or, with no report, when scanning
 * starts or stops. rebuildReport() swaps in a new widget built from the report's summary and its
 * four lists.
 */
#include "app/UI/ScanView.hpp"

#include <QHBoxLayout>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/Platform/Platform.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {
namespace DS = DesignSystem;

namespace {

using DS::counted;
using DS::words;
QString qs(const std::string& text) { return DS::qt(text); }

DS::Tone toneOf(Severity severity) { return DS::severityTone(severity); }

// One row per item; `lines` below the subtitle in secondary text.
DS::Row* row(std::string_view symbol, DS::Tone tone, const QString& title, const QString& subtitle,
             QWidget* parent) {
    // Subtitles here carry full paths, extension IDs and joined signal titles, which can hold long
    // runs without spaces, so each row's subtitle is set to break anywhere.
    auto* r = new DS::Row(symbol, tone, title, subtitle, parent);
    if (r->subtitleLabel() != nullptr) r->subtitleLabel()->setBreakAnywhere(true);
    return r;
}

// Lays the pills side by side in the given order, with no margins, so the box can sit as a row's
// trailing widget.
QWidget* pills(const std::vector<std::pair<QString, DS::Tone>>& items, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const auto& [text, tone] : items) layout->addWidget(new DS::Pill(text, tone, box));
    return box;
}

using DS::section;

// One line per signal title, in the order assessment.sorted() returns them; an assessment with no
// signals gives an empty string.
QString assessmentLines(const Assessment& assessment) {
    QStringList lines;
    for (const Signal& s : assessment.sorted()) lines << qs(s.title());
    return lines.join("\n");
}

}  // namespace

ScanView::ScanView(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    setWindowTitle("Exposure scan");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(14);

    // Heading.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new DS::IconTile("doc.viewfinder", DS::Tone::accent, 40, this), 0, Qt::AlignTop);
    auto* headingText = new QVBoxLayout;
    headingText->setSpacing(2);
    headingText->addWidget(new DS::Text("Exposure scan", DS::TextStyle::title3Semibold, this));
    headingText->addWidget(new DS::Text(words("Looks for recovery phrases and private keys in your documents and "
                                              "screenshots, wallet extensions in your browsers, and wallet and "
                                              "messaging apps on this Mac. Nothing it finds leaves this Mac."),
                                        DS::TextStyle::callout, this, 1));
    heading->addLayout(headingText, 1);
    outer->addLayout(heading);

    // Controls.
    auto* controls = new DS::Card(this);
    auto* imagesRow = new QHBoxLayout;
    auto* imagesText = new QVBoxLayout;
    imagesText->setSpacing(1);
    imagesText->addWidget(new DS::Text("Include screenshots and images", DS::TextStyle::bodySemibold, controls));
    imagesText->addWidget(new DS::Text("Reads the text in up to 2,500 of the newest pictures. Slower.",
                                       DS::TextStyle::caption, controls, 1));
    imagesRow->addLayout(imagesText, 1);
    includeImages_ = new DS::Switch(controls);
    // Images are included by default; the switch's state is read only when Start is pressed.
    includeImages_->setChecked(true);
    includeImages_->setAccessibleName("Include screenshots and images");
    imagesRow->addWidget(includeImages_, 0, Qt::AlignVCenter);
    controls->layout()->addItem(imagesRow);
    controls->layout()->addWidget(DS::divider(controls));

    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(10);
    progressText_ = new DS::Text("", DS::TextStyle::callout, controls, 1);
    progressText_->setBreakAnywhere(true);
    progressRow->addWidget(progressText_, 1);
    stop_ = DS::standardButton("Stop", controls);
    start_ = DS::prominentButton("Start scan", DS::Tone::accent, controls);
    progressRow->addWidget(stop_);
    progressRow->addWidget(start_);
    controls->layout()->addItem(progressRow);
    bar_ = new QProgressBar(controls);
    // The range of 0 to 1000 keeps tenths of a percent: a progress of 0.4567 becomes
    // lround(456.7), which is 457.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(8);
    controls->layout()->addWidget(bar_);
    outer->addWidget(controls);

    // Report.
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_, 1);

    // refresh() runs right after start, so the buttons switch at once even before the scanner's
    // first change signal arrives.
    connect(start_, &QPushButton::clicked, this, [this] {
        if (source_.start) source_.start(includeImages_->isChecked());
        refresh();
    });
    // Disabling Stop marks the scan as stopping: refresh() treats a scan that is running with Stop
    // disabled that way and keeps "Stopping…" until the scan ends.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (source_.stop) source_.stop();
        stop_->setEnabled(false);
        progressText_->setText("Stopping…");
    });

    resize(640, 720);
    // The empty report is drawn first, with shownScanning_ still false; if a scan is already
    // running, the refresh() that follows sees scanningChanged and redraws it with the waiting
    // text.
    rebuildReport(nullptr);
    refresh();
}

void ScanView::refresh() {
    // With no state callback, a default State is used: not scanning and no report, which shows the
    // idle view.
    const State state = source_.state ? source_.state() : State{};
    // Stop is armed again for every new scan; once pressed it stays off until that scan ends.
    if (state.isScanning && !shownScanning_) stop_->setEnabled(true);
    // Only a press of Stop can leave Stop disabled while scanning, because the line above enables
    // it as each scan begins.
    const bool stopping = state.isScanning && !stop_->isEnabled();
    // Compared before shownScanning_ takes the new value, so this holds only on the refresh where
    // scanning starts or stops.
    const bool scanningChanged = state.isScanning != shownScanning_;
    shownScanning_ = state.isScanning;
    start_->setEnabled(!state.isScanning);
    includeImages_->setEnabled(!state.isScanning);
    stop_->setVisible(state.isScanning);
    // While stopping, the progress text stays "Stopping…" and is not overwritten by the scanner's
    // own text.
    if (!stopping)
        progressText_->setText(state.progressText.empty() ? QString("Not scanned yet") : qs(state.progressText));
    // Out-of-range progress is clamped first: 1.2 gives 1000 and -0.1 gives 0.
    bar_->setValue(static_cast<int>(std::lround(std::clamp(state.progress, 0.0, 1.0) * 1000)));
    // The bar is hidden only when idle with no report; after a scan it stays visible with the last
    // value.
    bar_->setVisible(state.isScanning || state.report != nullptr);
    QPalette barPalette = bar_->palette();
    // The highlight is set again from the accent tone on every refresh.
    barPalette.setColor(QPalette::Highlight, DS::color(DS::Tone::accent, this));
    bar_->setPalette(barPalette);
    // Pointers are compared, not contents: the same report object is never rebuilt. With no
    // report, the text is redrawn when scanning flips, so it moves between "Start a scan…" and
    // "The report appears here…".
    if (state.report != shownReport_ || (state.report == nullptr && scanningChanged)) rebuildReport(state.report);
}

void ScanView::rebuildReport(const WalletScanner::Report* report) {
    // Recorded first so the next refresh() compares the state's report against the one now drawn.
    shownReport_ = report;
    // A new widget is built on every call; setWidget() below makes the scroll area destroy the one
    // it held before.
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(8);

    if (report == nullptr) {
        // shownScanning_ was already updated by refresh() before it called here, so the text
        // matches the current state.
        auto* empty = new DS::Text(shownScanning_ ? QString("The report appears here when the scan ends.")
                                                  : words("Start a scan to see where wallet secrets and wallets are "
                                                          "exposed on this Mac."),
                                   DS::TextStyle::callout, area, 2);
        empty->setAlignment(Qt::AlignCenter);
        // Stretches of 1 above and 2 below place the text about a third of the way down.
        layout->addStretch(1);
        layout->addWidget(empty);
        layout->addStretch(2);
        // Nothing to scroll: a wrapping label's first height guess would otherwise show a bar.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        report_ = area;
        scroll_->setWidget(area);
        return;
    }

    // Reset for every report, since the empty view turned the vertical bar off.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Summary, as the finding logged for it.
    const Finding summary = WalletScanner::summaryFinding(*report);
    auto* summaryCard = new DS::Card(area);
    // An info summary leaves the card untinted; caution and danger tint it with their severity's
    // tone.
    summaryCard->setTint(summary.severity == Severity::info ? std::optional<DS::Tone>()
                                                            : std::optional<DS::Tone>(toneOf(summary.severity)));
    auto* top = row(DS::severitySymbol(summary.severity), toneOf(summary.severity), qs(summary.title),
                    qs(summary.subtitle), summaryCard);
    // A cancelled scan still shows its partial report, marked with a "Stopped" pill.
    if (report->cancelled) top->setTrailing(new DS::Pill("Stopped", DS::Tone::orange, top));
    summaryCard->layout()->addWidget(top);
    for (const Signal& s : summary.signals)
        summaryCard->layout()->addWidget(new DS::Text("• " + qs(s.title()), DS::TextStyle::callout, summaryCard));
    // The two counts fill %1 and %2; the duration fills %3 in its own arg() call with one decimal,
    // so a duration of 4 prints "4.0 s".
    QString facts = QString("%1 · %2 · %3 s")
                        .arg(counted(report->filesScanned, "text file"), counted(report->imagesScanned, "image"))
                        .arg(report->duration, 0, 'f', 1);
    summaryCard->layout()->addWidget(new DS::Text(facts, DS::TextStyle::caption, summaryCard, 1));
    // Folders the scan could not open are listed in orange under the counters.
    if (!report->unreadableFolders.empty()) {
        QStringList names;
        for (const std::string& name : report->unreadableFolders) names << qs(name);
        auto* unreadable = new DS::Text("Could not open: " + names.join(", "), DS::TextStyle::caption, summaryCard);
        unreadable->setTone(DS::Tone::orange);
        summaryCard->layout()->addWidget(unreadable);
    }
    layout->addWidget(summaryCard);

    // Secrets.
    if (!report->secrets.empty()) {
        auto* card = section("Secrets in plain sight", layout, area);
        for (const auto& hit : report->secrets) {
            QStringList kinds;
            for (const SecretFinding& f : hit.findings) kinds << qs(f.summary);
            const std::filesystem::path path(hit.path);
            // Every secret row is red; the symbol and the added note show whether the text was
            // read from an image.
            auto* r = row(hit.fromImage ? "doc.viewfinder" : "lock.trianglebadge.exclamationmark.fill", DS::Tone::red,
                          qs(path.filename().string()),
                          qs(hit.path) + "\n" + kinds.join("; ") + (hit.fromImage ? " — read from the image" : ""),
                          card);
            // A clipboard history is a place, not a file to show: it is cleared in its manager.
            if (!hit.fromHistory) {
                auto* reveal = DS::standardButton(words("Show in Finder"), r);
                // The path is captured by value, so the button works after the loop's hit is gone.
                connect(reveal, &QPushButton::clicked, r, [path] { Platform::workspace().reveal(path); });
                r->setTrailing(reveal);
            }
            card->layout()->addWidget(r);
        }
        auto* advice = new DS::Text(
            "Anyone who reads a recovery phrase or private key controls the wallet. Move the funds to a new wallet "
            "if the file was ever synced, shared or exposed, then delete it.",
            DS::TextStyle::caption, card, 1);
        card->layout()->addWidget(advice);
    }

    // Extensions.
    if (!report->extensions.empty()) {
        auto* card = section("Browser wallet extensions", layout, area);
        for (const auto& hit : report->extensions) {
            // Three cases: verified compared equal to false gives red and "Not the official ID";
            // otherwise a true verified gives green and "Official"; otherwise the row is grey and
            // "Unverified".
            const bool bad = hit.verified == false;
            const DS::Tone tone = bad ? DS::Tone::red : hit.verified ? DS::Tone::green : DS::Tone::grey;
            auto* r = row(bad ? "exclamationmark.octagon.fill" : "checkmark.seal.fill", tone, qs(hit.wallet),
                          qs(hit.browser + " · " + hit.profile + " · " + hit.extensionID), card);
            std::vector<std::pair<QString, DS::Tone>> marks;
            // The "New" pill, when present, comes before the verification pill.
            if (hit.isNew) marks.push_back({"New", DS::Tone::accent});
            marks.push_back(bad            ? std::pair<QString, DS::Tone>{"Not the official ID", DS::Tone::red}
                            : hit.verified ? std::pair<QString, DS::Tone>{"Official", DS::Tone::green}
                                           : std::pair<QString, DS::Tone>{"Unverified", DS::Tone::grey});
            r->setTrailing(pills(marks, r));
            card->layout()->addWidget(r);
        }
    }

    // Applications.
    if (!report->apps.empty()) {
        auto* card = section("Wallet and trading apps", layout, area);
        for (const auto& app : report->apps) {
            // Each app's row takes its symbol and tone from its own assessment's severity.
            const Severity severity = app.assessment.severity();
            auto* r = row(DS::severitySymbol(severity), toneOf(severity), qs(app.name),
                          qs(app.path) + "\n" + assessmentLines(app.assessment), card);
            card->layout()->addWidget(r);
        }
    }

    // Messengers.
    if (!report->messengers.empty()) {
        auto* card = section("Messaging apps", layout, area);
        for (const auto& check : report->messengers) {
            const Severity severity = check.assessment.severity();
            // A messenger's title joins the app name and its version with a space.
            auto* r = row(DS::severitySymbol(severity), toneOf(severity), qs(check.app + " " + check.version),
                          assessmentLines(check.assessment), card);
            card->layout()->addWidget(r);
            // Signals with a detail get it as a caption under the row, in sorted order; signals
            // without one add nothing.
            for (const Signal& s : check.assessment.sorted()) {
                if (s.detail().empty()) continue;
                card->layout()->addWidget(new DS::Text(qs(s.detail()), DS::TextStyle::caption, card, 1));
            }
        }
    }

    // With all four lists empty, this line appears under the summary card, which is always shown.
    if (report->secrets.empty() && report->extensions.empty() && report->apps.empty() &&
        report->messengers.empty()) {
        layout->addWidget(new DS::Text(words("No recovery phrases, keys, wallet extensions or wallet apps were found "
                                             "on this Mac."),
                                       DS::TextStyle::callout, area, 1));
    }
    // The trailing stretch keeps the cards at the top when they are shorter than the view.
    layout->addStretch(1);
    report_ = area;
    scroll_->setWidget(area);
}

}  // namespace korvane
