// The trusted-addresses window over a real address book: the Add button's rule, Return in the
// address field, the red error line, the list following every add and remove, the empty text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "AppTest.hpp"
#include "app/UI/AddressBookView.hpp"
#include "app/UI/DesignSystem.hpp"
#include "core/Uuid.hpp"

namespace fs = std::filesystem;
namespace DS = korvane::DesignSystem;

namespace korvane {
namespace {

const std::string kEvm = "0xDe0B295669a9FD93d5F28D9Ec85E40f4cb697BAe";
const std::string kBitcoin = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";
const QString kEmpty = "No addresses saved yet. Add the addresses you send to most. Stored only on this computer.";

void screenshots(QWidget& widget, const std::string& name) {
    const auto folder = fs::path(KORVANE_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    widget.grab().save(QString::fromStdString((folder / (name + "-light.png")).string()));
    const QPalette light = widget.palette();
    DS::setDarkTheme(true);
    widget.setPalette(darkThemePalette());
    widget.grab().save(QString::fromStdString((folder / (name + "-dark.png")).string()));
    DS::setDarkTheme(std::nullopt);
    widget.setPalette(light);
}

bool shows(const QWidget& root, const QString& text) {
    for (const auto* t : root.findChildren<DS::Text*>())
        if (t->isVisibleTo(&root) && t->plainText() == text) return true;
    return false;
}

class AddressBookViewTest : public ::testing::Test {
protected:
    AddressBookViewTest() : book(testHome() / ("view-book-" + Uuid::random()) / "address-book.json"), view(book) {
        fs::create_directories(testHome());
        view.resize(700, 560);
        view.show();
    }
    std::vector<QString> rowLabels() {
        std::vector<QString> out;
        for (const auto* row : view.findChildren<QWidget*>("AddressEntry"))
            if (row->isVisibleTo(&view)) out.push_back(row->findChildren<DS::Text*>().front()->plainText());
        return out;
    }
    static void type(QLineEdit* field, const QString& text) { field->setText(text); }

    AddressBook book;
    AddressBookView view;
};

TEST_F(AddressBookViewTest, EmptyBookShowsTheEmptyTextAndAddStaysOffForBlanks) {
    EXPECT_TRUE(shows(view, kEmpty));
    EXPECT_FALSE(view.findChild<QScrollArea*>()->isVisibleTo(&view));
    EXPECT_FALSE(view.addButton()->isEnabled());
    screenshots(view, "addressbook-empty");

    type(view.addressField(), " \t  ");
    EXPECT_FALSE(view.addButton()->isEnabled());
    // Return in the field still runs the add, and the book's answer shows in red.
    QTest::keyClick(view.addressField(), Qt::Key_Return);
    ASSERT_TRUE(view.error());
    EXPECT_EQ(*view.error(), AddressBook::kNotAnAddress);
    EXPECT_TRUE(shows(view, QString::fromStdString(std::string(AddressBook::kNotAnAddress))));
    EXPECT_EQ(view.addressField()->text(), " \t  ") << "a refused address stays for correction";
    screenshots(view, "addressbook-error");
}

TEST_F(AddressBookViewTest, AddingAndRemovingFollowTheBook) {
    type(view.addressField(), "not an address");
    EXPECT_TRUE(view.addButton()->isEnabled());
    view.addButton()->click();
    ASSERT_TRUE(view.error());

    type(view.labelField(), "Ledger ETH");
    type(view.addressField(), QString::fromStdString(kEvm));
    view.addButton()->click();
    EXPECT_FALSE(view.error());
    EXPECT_TRUE(view.labelField()->text().isEmpty());
    EXPECT_TRUE(view.addressField()->text().isEmpty());
    EXPECT_FALSE(shows(view, QString::fromStdString(std::string(AddressBook::kNotAnAddress))));
    EXPECT_FALSE(shows(view, kEmpty));

    type(view.addressField(), QString::fromStdString(kBitcoin));
    QTest::keyClick(view.addressField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return rowLabels().size() == 2; }));
    EXPECT_EQ(rowLabels(), (std::vector<QString>{"Ledger ETH", QString::fromStdString(book.entries()[1].label)}));
    EXPECT_TRUE(shows(view, QString::fromStdString(kEvm.substr(0, 2) + Text::lowercased(kEvm.substr(2)))) ||
                shows(view, QString::fromStdString(book.entries()[0].address.value)));
    screenshots(view, "addressbook-entries");

    // The same address again: the error stays until the next add, removing does not clear it.
    type(view.addressField(), QString::fromStdString(kBitcoin));
    view.addButton()->click();
    ASSERT_TRUE(view.error());
    EXPECT_EQ(*view.error(), AddressBook::kAlreadySaved);

    for (int remaining = 1; remaining >= 0; --remaining) {
        QPushButton* trash = nullptr;
        for (auto* b : view.findChildren<QPushButton*>("RemoveEntry"))
            if (b->isVisibleTo(&view)) trash = b;
        ASSERT_TRUE(trash);
        trash->click();
        EXPECT_TRUE(waitFor([&] { return rowLabels().size() == static_cast<std::size_t>(remaining); }));
        EXPECT_EQ(book.entries().size(), static_cast<std::size_t>(remaining));
    }
    EXPECT_TRUE(view.error()) << "removing keeps the last error";
    EXPECT_TRUE(shows(view, kEmpty));
}

}  // namespace
}  // namespace korvane
