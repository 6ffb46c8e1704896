/*
 * Builds the incident-check window and the widget that shows one finished check. IncidentView lays
 * out a header, a card with the stop checkbox and the run button, a busy row, a scroll area and a
 * closing note. It then redraws through render each time the responder emits changed. render sets
 * the button's text and enabled state from the responder's running state and result, and puts a
 * freshly built IncidentResultView into the scroll area whenever a result exists.
 * IncidentResultView turns a Result into score tiles, a report row whose buttons go through the
 * workspace, the findings sorted by severity, the checklist and the check's duration.
 */
#include "app/UI/IncidentView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/UI/DesignSystem.hpp"

namespace fs = std::filesystem;

namespace korvane {

namespace {

using namespace DesignSystem;


// A filled circle in a severity's colour.
class SeverityDot : public QWidget {
public:
    // The whole rect is filled as an ellipse, so the dot stays round only because width and height
    // are equal.
    SeverityDot(Severity severity, QWidget* parent) : QWidget(parent), severity_(severity) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is looked up on every paint with this widget as argument, so the dot follows
        // a theme change without being rebuilt.
        painter.setBrush(color(severityTone(severity_), this));
        painter.drawEllipse(rect());
    }

private:
    Severity severity_;
};

DesignSystem::Text* heading(const QString& text, QWidget* parent) { return new DesignSystem::Text(text, TextStyle::bodySemibold, parent); }

}  // namespace

IncidentView::IncidentView(IncidentResponder& responder, Platform::Workspace& workspace, QWidget* parent)
    : QWidget(parent), responder_(responder), workspace_(workspace) {
    setObjectName(QStringLiteral("IncidentView"));
    setMinimumSize(640, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new HeroHeader(
        "cross.case.fill", Tone::red, words("I think this Mac is infected"),
        words("Korvane first saves evidence (background items, processes, connections, shell history), then stops "
              "suspicious background items, and writes a report to your Desktop with the steps to take, in order. "
              "Nothing is deleted."),
        this));

    auto* controls = new Card(this, 12);
    auto* controlRow = new QHBoxLayout;
    stop_ = new QCheckBox(tr("Stop suspicious background items in my user account"), controls);
    stop_->setChecked(true);
    run_ = prominentButton(tr("Run incident check"), Tone::red, controls);
    run_->setDefault(true);
    run_->setAutoDefault(true);
    controlRow->addWidget(stop_);
    controlRow->addStretch(1);
    controlRow->addWidget(run_);
    // The cast relies on Card's layout being a QVBoxLayout; the row is added inside the card's own
    // column.
    static_cast<QVBoxLayout*>(controls->layout())->addLayout(controlRow);
    column->addWidget(controls);
    // Return runs the check from anywhere in the window, as the default action.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and Enter (keypad) are separate keys, so each gets its own shortcut on this
        // window.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // render disables the button while a check runs, so this test keeps Return from
            // starting a second run.
            if (run_->isEnabled()) run_->click();
        });
    }
    // The checkbox is read at click time, so toggling it after the view was built still counts.
    connect(run_, &QPushButton::clicked, this, [this] { responder_.run(stop_->isChecked()); });

    progress_ = new QWidget(this);
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(8);
    auto* spinner = new QProgressBar(progress_);
    // A range of 0 to 0 puts QProgressBar into its busy mode, with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 8);
    progressText_ = new DesignSystem::Text({}, TextStyle::caption, progress_, 1);
    progressRow->addWidget(spinner);
    progressRow->addWidget(progressText_, 1);
    column->addWidget(progress_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // With the bar always shown, the content width does not change when the findings grow past the
    // view's height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);

    note_ = new DesignSystem::Text(words("Do this before you reinstall macOS. Once the Mac is wiped, nobody can tell what happened or "
                           "what was taken."),
                     TextStyle::caption, this, 2);
    column->addWidget(note_);
    column->addStretch(0);

    // The single update path: every state change of the responder goes through render.
    connect(&responder_, &IncidentResponder::changed, this, &IncidentView::render);
    // Called once here so the first frame matches the responder before any changed signal arrives.
    render();
}

bool IncidentView::stopSuspicious() const { return stop_->isChecked(); }

void IncidentView::render() {
    const bool running = responder_.isRunning();
    const auto& result = responder_.result();
    // Any result, even an old one, turns the label into "Run again".
    run_->setText(result ? tr("Run again") : tr("Run incident check"));
    run_->setEnabled(!running);
    progress_->setVisible(running);
    progressText_->setText(qt(responder_.progressText()));
    // The note is shown only before the first run, never while running or once a result exists.
    note_->setVisible(!result && !running);
    scroll_->setVisible(result.has_value());
    if (result) {
        // A new result view is built on every render that has a result, even when only the
        // progress text changed; setWidget makes the scroll area delete the previous one.
        scroll_->setWidget(new IncidentResultView(*result, workspace_));
    } else if (QWidget* old = scroll_->takeWidget()) {
        // takeWidget hands ownership back, so the old view must be deleted here; deleteLater
        // leaves that to the event loop.
        old->deleteLater();
    }
}

IncidentResultView::IncidentResultView(const IncidentResponder::Result& result, Platform::Workspace& workspace,
                                       QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    QWidget* view = this;
    setObjectName(QStringLiteral("IncidentResult"));
    auto* column = new QVBoxLayout(view);
    // The right margin of 12 keeps the content clear of the always-shown vertical scroll bar.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(16);

    const int dangers = result.dangerCount();
    const int cautions = static_cast<int>(std::count_if(result.items.begin(), result.items.end(),
                                                        [](const auto& i) { return i.severity == Severity::caution; }));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // A count of zero uses Severity::info, so an empty tile is drawn neutral. For example, dangers
    // = 0 gives info, and dangers = 2 gives danger.
    tiles->addWidget(new ScoreTile(tr("Problems found"), dangers, dangers > 0 ? Severity::danger : Severity::info, view));
    tiles->addWidget(new ScoreTile(tr("Items to review"), cautions, cautions > 0 ? Severity::caution : Severity::info, view));
    tiles->addWidget(new ScoreTile(tr("Background items stopped"), static_cast<int>(result.stoppedItems.size()),
                                   Severity::info, view));
    column->addLayout(tiles);

    auto* reportRow = new QHBoxLayout;
    // A report that could not be written is said so, with nothing to show or open.
    const QString where = result.reportSaved ? tr("Report saved: ") + qt(fs::path(result.reportPath).filename().string())
                                             : tr("Report could not be saved");
    auto* saved = new DesignSystem::Text(where, TextStyle::callout, view);
    saved->setBreakAnywhere(true);
    reportRow->addWidget(saved, 1);
    if (result.reportSaved) {
        auto* show = standardButton(tr("Show report"), view);
        auto* open = standardButton(tr("Open"), view);
        // The path is copied into a string the lambdas capture by value, so the buttons do not
        // refer to `result`, which the view does not own.
        const std::string report = result.reportPath;
        connect(show, &QPushButton::clicked, this, [this, report] { workspace_.reveal(report); });
        connect(open, &QPushButton::clicked, this,
                [this, report] { workspace_.open(QUrl::fromLocalFile(qt(report)).toString().toStdString()); });
        reportRow->addWidget(show);
        reportRow->addWidget(open);
    }
    column->addLayout(reportRow);

    if (!result.items.empty()) {
        column->addWidget(heading(tr("Findings"), view));
        // Sorting pointers leaves result.items untouched. stable_sort keeps the responder's order
        // among items of equal severity, and the comparator puts greater Severity values first.
        std::vector<const IncidentResponder::Item*> sorted;
        for (const auto& item : result.items) sorted.push_back(&item);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->severity > b->severity; });
        for (const auto* item : sorted) column->addWidget(itemRow(*item));
    } else {
        column->addWidget(new DesignSystem::Text(tr("Nothing suspicious found. That is good news, but not a guarantee. If you ran a "
                                      "pasted command or installed an app you did not fully trust, still follow the "
                                      "checklist below."),
                                   TextStyle::callout, view, 1));
    }

    column->addWidget(heading(tr("What to do now, in this order"), view));
    auto* steps = new QVBoxLayout;
    steps->setSpacing(6);
    for (const std::string& line : IncidentResponder::checklist())
        steps->addWidget(new DesignSystem::Text(qt(line), TextStyle::callout, view));
    column->addLayout(steps);

    // The duration is clamped at zero and rounded down. For example, 12.9 seconds shows as
    // "Checked in 12 seconds", and -0.3 shows as 0.
    const auto seconds = static_cast<long long>(std::floor(std::max(0.0, result.duration)));
    column->addWidget(new DesignSystem::Text(tr("Checked in %1 seconds.").arg(seconds), TextStyle::caption, view, 2));
    column->addStretch(1);
}

QWidget* IncidentResultView::itemRow(const IncidentResponder::Item& item) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("IncidentItem"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* dotColumn = new QVBoxLayout;
    // The top margin of 5 lines the dot up with the title's first line; the stretch below keeps it
    // at the top when the detail wraps.
    dotColumn->setContentsMargins(0, 5, 0, 0);
    dotColumn->addWidget(new SeverityDot(item.severity, row));
    dotColumn->addStretch(1);
    line->addLayout(dotColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new DesignSystem::Text(qt(item.title), TextStyle::callout, row);
    // Copies the callout font and only raises its weight, so size and family stay those of the
    // style.
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    auto* detail = new DesignSystem::Text(qt(item.detail), TextStyle::caption, row, 1);
    detail->setBreakAnywhere(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still gets a Show button. Passing
    // ec keeps a failing lookup from throwing; the status is then empty, exists gives false, and
    // no button is added.
    if (item.path && fs::exists(fs::symlink_status(*item.path, ec))) {
        auto* show = linkButton(tr("Show"), row);
        const std::string path = *item.path;
        connect(show, &QPushButton::clicked, this, [this, path] { workspace_.reveal(path); });
        line->addWidget(show, 0, Qt::AlignTop);
    }
    return row;
}

}  // namespace korvane
