// The selection of another program read over a private accessibility bus (at-spi2-core, started
// by this suite's own session bus).
#include <gtest/gtest.h>

#include <QProcess>
#include <unistd.h>

#include "EndToEnd.hpp"
#include "app/Guards/SelectionReader.hpp"

using namespace korvane;

namespace {

TEST(SelectionReaderBus, TheSelectionOfAnotherProgramIsReadOnceAccessibilityIsOn) {
    auto& a11y = Platform::accessibility();
    a11y.openSettings();  // the "Allow Accessibility" action: switches the bus's status on
    ASSERT_TRUE(waitFor([&] { return a11y.isTrusted(); }, 10'000));

    const std::string address = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";
    QProcess window;
    window.start(QStringLiteral(KORVANE_SELECTED_TEXT),
                 {QString::fromStdString("send to " + address + " today"), QString::fromStdString(address)});
    ASSERT_TRUE(window.waitForReadyRead(10'000));
    const SelectionReader::Application app{"org.chromium.Chromium", "Chromium", window.processId()};
    std::optional<std::string> selected;
    EXPECT_TRUE(waitFor([&] { return (selected = SelectionReader::selectedText(app, a11y)).has_value(); }, 15'000));
    EXPECT_EQ(selected.value_or("<none>"), address);

    // Another process's tree, or one that exposes none, gives nothing.
    EXPECT_EQ(SelectionReader::selectedText({"org.chromium.Chromium", "Chromium", getpid()}, a11y), std::nullopt);
    window.kill();
    window.waitForFinished();
}

}  // namespace
