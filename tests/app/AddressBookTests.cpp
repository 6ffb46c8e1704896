// The trusted address book: what add accepts and how it stores it, the file it keeps, and the
// copy other threads read.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "AppTest.hpp"
#include "app/Guards/AddressBook.hpp"
#include "app/Guards/StateFile.hpp"

using namespace korvane;
using Chain = CryptoAddress::Chain;

namespace {

const std::string kEvm = "0xDe0B295669a9FD93d5F28D9Ec85E40f4cb697BAe";
const std::string kBitcoin = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";
const std::string kSolana = "EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v";
const std::string kTon = "EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl-";

class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        file = testHome() / ("book-" + std::to_string(counter++)) / "address-book.json";
        std::filesystem::create_directories(file.parent_path());
    }
    void write(const std::string& bytes) { std::ofstream(file) << bytes; }
    nlohmann::json stored() { return nlohmann::json::parse(*StateFile::read(file)); }

    std::filesystem::path file;
};

TEST_F(AddressBookTest, AddTrimsLabelsAndAddressesAndRefusesWhatItCannotSave) {
    AddressBook book(file);
    int changes = 0;
    QObject::connect(&book, &AddressBook::entriesChanged, [&] { ++changes; });

    EXPECT_EQ(book.add("  Cold storage \t", " \n" + kEvm + " \r\n"), std::nullopt);
    EXPECT_EQ(book.add("", kBitcoin), std::nullopt);
    EXPECT_EQ(book.add(" \t ", kTon), std::nullopt);
    ASSERT_EQ(book.entries().size(), 3u);
    EXPECT_EQ(book.entries()[0].label, "Cold storage");
    EXPECT_EQ(book.entries()[0].address, (CryptoAddress{Chain::evm, kEvm}));
    EXPECT_EQ(book.entries()[1].label, "Bitcoin wallet");
    EXPECT_EQ(book.entries()[2].label, "TON wallet");
    EXPECT_EQ(book.entries()[2].address.value, kTon);
    EXPECT_EQ(changes, 3);

    const std::vector<std::pair<std::string, std::string_view>> refused = {
        {Text::lowercased(kEvm), AddressBook::kAlreadySaved},
        {"0x" + Text::uppercased(kEvm.substr(2)), AddressBook::kAlreadySaved},
        {kBitcoin, AddressBook::kAlreadySaved},
        {kEvm + " " + kBitcoin, AddressBook::kNotAnAddress},
        {kSolana + " thanks", AddressBook::kNotAnAddress},
        {"", AddressBook::kNotAnAddress},
        {"hello", AddressBook::kNotAnAddress},
    };
    for (const auto& [raw, error] : refused) EXPECT_EQ(book.add("x", raw), std::string(error)) << raw;
    EXPECT_EQ(book.entries().size(), 3u);
    EXPECT_EQ(changes, 3);

    // Base58 is case-sensitive: the same letters in another case are another address.
    EXPECT_EQ(book.add("", kSolana), std::nullopt);
    EXPECT_EQ(book.add("", "1BoatsLRHtKNngkdXEeobR76b53LETtpyT"), std::nullopt);
    EXPECT_EQ(book.entries().size(), 5u);
}

TEST_F(AddressBookTest, EveryChangeIsSavedAndLoadedBack) {
    {
        AddressBook book(file);
        ASSERT_EQ(book.add("Exchange", kEvm), std::nullopt);
        ASSERT_EQ(book.add("Savings", kBitcoin), std::nullopt);
        ASSERT_EQ(book.add("", kTon), std::nullopt);
        book.remove(book.entries()[1].id);
        const auto json = stored();
        ASSERT_TRUE(json.is_array());
        ASSERT_EQ(json.size(), 2u);
        EXPECT_EQ(json[0]["label"], "Exchange");
        EXPECT_EQ(json[0]["address"]["chain"], "Ethereum / EVM");
        EXPECT_EQ(json[0]["address"]["value"], kEvm);
    }
    AddressBook again(file);
    ASSERT_EQ(again.entries().size(), 2u);
    EXPECT_EQ(again.entries()[0].label, "Exchange");
    EXPECT_EQ(again.entries()[1].address.value, kTon);
    EXPECT_EQ(again.snapshot(), again.entries());

    // Removing an id nobody has changes nothing but still writes the file.
    std::filesystem::remove(file);
    again.remove("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(again.entries().size(), 2u);
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(AddressBookTest, AFileThatDoesNotDecodeIsAnEmptyBookReplacedByTheNextSave) {
    const std::string entry = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","label":"a","address":{"chain":"Bitcoin","value":")" + kBitcoin + R"("}})";
    const std::vector<std::string> broken = {
        "{}",
        R"({"entries":[)" + entry + "]}",
        R"([{"label":"a","address":{"chain":"Bitcoin","value":")" + kBitcoin + R"("}}])",
        "[" + entry + ",{\"id\":1}]",
        "[" + entry,
        "\xff\xfe",
    };
    for (const auto& bytes : broken) {
        write(bytes);
        AddressBook book(file);
        EXPECT_TRUE(book.entries().empty()) << bytes;
        EXPECT_TRUE(book.snapshot().empty()) << bytes;
        ASSERT_EQ(book.add("New", kEvm), std::nullopt);
        const auto json = stored();
        ASSERT_EQ(json.size(), 1u) << bytes;
        EXPECT_EQ(json[0]["label"], "New");
    }
    write("[" + entry + "]");
    EXPECT_EQ(AddressBook(file).entries().size(), 1u);
}

TEST_F(AddressBookTest, OtherThreadsReadWholeListsIncludingTheLatestAdd) {
    AddressBook book(file);
    std::atomic<bool> done{false};
    std::atomic<bool> torn{false};
    std::thread reader([&] {
        std::size_t seen = 0;
        while (!done) {
            const auto copy = book.snapshot();
            // Entries only grow here, each complete.
            if (copy.size() < seen) torn = true;
            for (const auto& e : copy)
                if (e.label.empty() || e.address.value.empty()) torn = true;
            seen = copy.size();
        }
    });
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 64; ++i) {
        const std::string address = "0x" + std::string(38, 'a') + hex[i / 16] + hex[i % 16];
        ASSERT_EQ(book.add("n" + std::to_string(i), address), std::nullopt);
        if (i % 16 == 0) {
            // A reader started after add returned sees the new entry.
            std::vector<AddressBookEntry> copy;
            std::thread([&] { copy = book.snapshot(); }).join();
            ASSERT_EQ(copy.size(), static_cast<std::size_t>(i + 1));
            EXPECT_EQ(copy.back().address.value, address);
        }
    }
    done = true;
    reader.join();
    EXPECT_FALSE(torn);
}

}  // namespace
