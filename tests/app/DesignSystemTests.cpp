/*
 * Tests the design-system widgets and colour lookups. The theme test checks that dark mode follows
 * an explicit preference first and otherwise the widget's palette. Other tests check that a long
 * unbroken name wraps instead of being cut, and that a guard row signals only when the user clicks
 * its toggle. A sample window is built in both themes and saved as screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <filesystem>

#include "AppTest.hpp"
#include "app/UI/DesignSystem.hpp"

using namespace korvane;
namespace DS = korvane::DesignSystem;

namespace {

// Renders the widget into a PNG under the build folder's screenshots directory, creating that
// directory first.
void save(QWidget* widget, const std::string& name) {
    const auto folder = std::filesystem::path(KORVANE_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

}  // namespace

TEST(DesignSystem, ThemeFollowsThePreferenceElseThePalette) {
    QWidget light;
    QWidget dark;
    dark.setPalette(darkThemePalette());
    EXPECT_FALSE(DS::isDark(&light));
    EXPECT_TRUE(DS::isDark(&dark));
    // A widget with the default palette counts as light. Its colour therefore equals the one
    // looked up with dark set to false.
    EXPECT_EQ(DS::color(DS::Tone::red, &light), DS::color(DS::Tone::red, false));
    EXPECT_NE(DS::color(DS::Tone::accent, &dark), DS::color(DS::Tone::accent, false));

    // An explicit preference overrides the palette, so a light-palette widget reads as dark.
    DS::setDarkTheme(true);
    EXPECT_TRUE(DS::isDark(&light));
    // Clearing the preference restores palette-based detection. Without this, the forced dark
    // theme would stay in effect for later tests.
    DS::setDarkTheme(std::nullopt);
    EXPECT_FALSE(DS::isDark(&light));
    for (const auto severity : {Severity::info, Severity::caution, Severity::danger})
        EXPECT_EQ(DS::severityColor(severity, &light), DS::color(DS::severityTone(severity), false));
}

TEST(DesignSystem, UnbrokenNameWrapsAnywhereInsteadOfBeingCut) {
    const QString name = QStringLiteral("WalletSetupOfficialInstallerForMacAndLinuxUniversalEditionFinal2025.dmg");
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* text = new DS::Text(name, DS::TextStyle::title3Semibold, &host);
    text->setBreakAnywhere(true);
    column->addWidget(text);
    // Fixing the width at 260 makes the name, which has no spaces, longer than one line, so it has
    // to wrap.
    host.setFixedWidth(260);
    host.show();
    // Waits until layout has given the text a width; measuring before that would divide by a
    // zero-width layout.
    ASSERT_TRUE(waitFor([&] { return text->width() > 0; }));
    EXPECT_EQ(text->plainText(), name);
    // Every character is laid out: the wrapped lines together are as long as the name.
    const QFontMetrics metrics(text->font());
    // Line count is the wrapped height divided by the line spacing. For example, a height of 60
    // with a spacing of 20 gives 3 lines.
    const int lines = text->heightForWidth(text->width()) / metrics.lineSpacing();
    EXPECT_GE(lines, 2);
    // If the lines together are at least as wide as the whole name, no part of it was cut off.
    EXPECT_GE(lines * text->width(), metrics.horizontalAdvance(name));
    EXPECT_LE(text->width(), 260);
}

TEST(DesignSystem, GuardRowEmitsOnlyForTheUsersToggle) {
    DS::GuardRow row("gearshape.2.fill", QStringLiteral("Startup hijacks"), QStringLiteral("Warns."));
    QSignalSpy spy(&row, &DS::GuardRow::toggled);
    // Setting the state from code must not emit the signal.
    row.setChecked(true);
    EXPECT_TRUE(row.isChecked());
    EXPECT_EQ(spy.count(), 0);
    // A click on the toggle flips it from on to off. That emits exactly once, carrying the new
    // state, false.
    row.toggle()->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
}

TEST(DesignSystem, PiecesInLightAndDarkThemes) {
    for (const bool dark : {false, true}) {
        QWidget window;
        // The dark palette is set on the window before its children are created, so the card
        // inherits it. The isDark check further down confirms this.
        if (dark) window.setPalette(darkThemePalette());
        window.setAutoFillBackground(true);
        window.setFixedWidth(400);
        auto* column = new QVBoxLayout(&window);
        auto* header = new DS::SectionHeader(QStringLiteral("Guards"), &window);
        header->setTrailing(DS::linkButton(QStringLiteral("Clear"), &window));
        column->addWidget(header);
        auto* card = new DS::Card(&window);
        auto* guard = new DS::GuardRow("doc.on.clipboard.fill", QStringLiteral("Clipboard protection"),
                                       QStringLiteral("Stops you from pasting a command that installs malware."), card);
        guard->setChecked(true);
        card->layout()->addWidget(guard);
        card->layout()->addWidget(DS::divider(card));
        auto* row = new DS::Row("antenna.radiowaves.left.and.right", DS::Tone::accent,
                                QStringLiteral("Weekly threat list"), QStringLiteral("Updated today"), card);
        row->setTrailing(new DS::Pill(QStringLiteral("Protected"), DS::Tone::green, card));
        card->layout()->addWidget(row);
        column->addWidget(card);
        auto* banner = new DS::Card(&window);
        banner->setTint(DS::Tone::red);
        banner->layout()->addWidget(new DS::Text(QStringLiteral("Do not paste this into Terminal"),
                                                 DS::TextStyle::bodySemibold, banner));
        banner->layout()->addWidget(DS::prominentButton(QStringLiteral("Review"), DS::Tone::red, banner));
        column->addWidget(banner);
        column->addWidget(new DS::ToolButton("magnifyingglass", QStringLiteral("Exposure scan"), &window));
        column->addWidget(new DS::ToolButton("cross.case.fill", QStringLiteral("I think this computer is infected"),
                                             &window, DS::Tone::red));
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
        window.adjustSize();
        EXPECT_EQ(DS::isDark(card), dark);
        // The pill is wide enough for its word.
        auto* pill = window.findChild<DS::Pill*>();
        // The pill must be at least as wide as its label's rendered width, or its text would be
        // clipped.
        EXPECT_GE(pill->width(), QFontMetrics(pill->font()).horizontalAdvance(pill->text()));
        save(&window, dark ? "design-system-dark" : "design-system-light");
    }
}
