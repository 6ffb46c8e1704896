// The exposure scan window's content: the include-images switch, Start and Stop, the progress
// text and bar, and the last report (secrets by file, wallet extensions, wallet and messaging
// apps, counters). A report names files and kinds of secrets only, never a secret.
//
// The view reaches the scanner through three calls (start, stop, the current state) so that the
// UI library needs none of the guards' code; scanViewFor() wires one to a WalletScanner.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/Guards/WalletScanner.hpp"

class QProgressBar;
class QPushButton;
class QScrollArea;

namespace korvane {

namespace DesignSystem {
class Switch;
class Text;
}  // namespace DesignSystem

class ScanView : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isScanning = false;
        std::string progressText;
        double progress = 0;
        const WalletScanner::Report* report = nullptr;  // the last finished scan's, if any
    };
    struct Source {
        std::function<void(bool includeImages)> start;
        std::function<void()> stop;
        std::function<State()> state;
    };

    explicit ScanView(Source source, QWidget* parent = nullptr);

    // Reads the source's state again; connected to the scanner's change signal.
    void refresh();

    // Pieces tests press and read.
    DesignSystem::Switch* includeImagesSwitch() const { return includeImages_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* progressBar() const { return bar_; }
    DesignSystem::Text* progressLabel() const { return progressText_; }
    QWidget* reportArea() const { return report_; }

private:
    void rebuildReport(const WalletScanner::Report* report);

    Source source_;
    DesignSystem::Switch* includeImages_;
    QPushButton* start_;
    QPushButton* stop_;
    DesignSystem::Text* progressText_;
    QProgressBar* bar_;
    QScrollArea* scroll_;
    QWidget* report_ = nullptr;
    const WalletScanner::Report* shownReport_ = nullptr;
    bool shownScanning_ = false;
};

// A view on the scanner: Start and Stop call it, and each of its changes refreshes the view.
inline ScanView* scanViewFor(WalletScanner& scanner, QWidget* parent = nullptr) {
    ScanView::Source source{
        [&scanner](bool includeImages) { scanner.start(includeImages); },
        [&scanner] { scanner.stop(); },
        [&scanner] {
            return ScanView::State{scanner.isScanning(), scanner.progressText(), scanner.progress(),
                                   scanner.report() ? &*scanner.report() : nullptr};
        }};
    auto* view = new ScanView(std::move(source), parent);
    QObject::connect(&scanner, &WalletScanner::changed, view, &ScanView::refresh);
    return view;
}

}  // namespace korvane
