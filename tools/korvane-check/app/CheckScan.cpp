// korvane-check scan: the exposure scan of the current user's home folder, as the scan window runs
// it. Progress goes to standard error (a bar on a terminal, plain lines otherwise); the report goes
// to standard output as JSON: paths, kinds, counts and marks, and the summary finding. Never a
// secret. Like the window, it records the extensions seen, so the next run marks what is new.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/Guards/WalletScanner.hpp"
#include "core/Json.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "scan [--no-images]";
constexpr int kBarWidth = 30;

int run(Context& c) {
    const bool noImages = takeFlag(c.args, "--no-images");
    expectPositional(c.args, 0, kUsage);
    const bool terminal = &c.err == &std::cerr && isatty(STDERR_FILENO) == 1;

    std::mutex lock;  // progress arrives from the scan's worker threads too
    bool barShown = false;
    auto progress = [&](const std::string& text, double fraction) {
        std::lock_guard guard(lock);
        const int percent = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
        if (terminal) {
            const int filled = percent * kBarWidth / 100;
            // The name shown is cut to keep the bar on one line.
            const std::string shown = Text::validUTF8(text.substr(0, 60));
            // One write per line: standard error is unbuffered, and a scan posts thousands of lines.
            c.err << ("\r\033[K[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent) +
                      "% " + shown)
                  << std::flush;
            barShown = true;
        } else {
            c.err << (std::to_string(percent) + "% " + Text::validUTF8(text) + '\n') << std::flush;
        }
    };

    CancelFlag cancel;
    const WalletScanner::Report report = WalletScanner::run(!noImages, cancel, progress);
    if (barShown) c.err << "\r\033[K" << std::flush;
    c.err << (report.cancelled ? "Scan stopped" : "Scan complete") << '\n';

    const Finding summary = WalletScanner::summaryFinding(report);
    nlohmann::json out = toJson(report);
    nlohmann::json signals = nlohmann::json::array();
    for (const Signal& s : summary.signals) signals.push_back(toJson(s));
    out["summary"] = {{"title", summary.title},
                      {"subtitle", summary.subtitle},
                      {"severity", severity::rawValue(summary.severity)},
                      {"signals", signals}};
    printJson(c.out, out);
    return 0;
}

const Registration registration({"scan", kUsage,
                                 "the exposure scan of this user's folders, browsers and applications (JSON report)",
                                 run});

}  // namespace
}  // namespace korvane::check
