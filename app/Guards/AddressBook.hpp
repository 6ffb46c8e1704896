// The user's trusted wallet addresses: the list the address book view edits on the main thread,
// saved to "address-book.json" in the support folder after every change, and a locked copy of it
// that any thread (the clipboard guard's analysis among them) can read without tearing.
#pragma once

#include <QObject>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AddressDetector.hpp"

namespace korvane {

class AddressBook : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view kFileName = "address-book.json";
    static constexpr std::string_view kNotAnAddress = "That does not look like a wallet address.";
    static constexpr std::string_view kAlreadySaved = "This address is already saved.";

    // The copy readers on other threads take; `value` is read or written only under `lock`.
    struct SnapshotBox {
        std::mutex lock;
        std::vector<AddressBookEntry> value;
    };

    // Loads "address-book.json" from the support folder, or the given file; a file that is
    // missing or does not decode as a list of entries gives an empty book, replaced at the next
    // save.
    explicit AddressBook(QObject* parent = nullptr);
    explicit AddressBook(std::filesystem::path file, QObject* parent = nullptr);

    // Main thread.
    const std::vector<AddressBookEntry>& entries() const { return entries_; }
    // Saves the address the text consists of (trimmed) under the label (trimmed of spaces; the
    // chain's name + " wallet" when empty). One of the two error texts above, or nothing when
    // the entry was added.
    std::optional<std::string> add(std::string_view label, std::string_view rawAddress);
    // Removes every entry with this id and saves, also when none had it.
    void remove(const std::string& id);

    // Any thread: a consistent copy of the entries.
    std::vector<AddressBookEntry> snapshot() const;

    const std::filesystem::path& file() const { return file_; }

Q_SIGNALS:
    void entriesChanged();

private:
    void save();

    std::filesystem::path file_;
    std::vector<AddressBookEntry> entries_;
    mutable SnapshotBox snapshot_;
};

}  // namespace korvane
