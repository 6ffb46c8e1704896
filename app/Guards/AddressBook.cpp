/*
 * Keeps the trusted-address list. It is loaded from its JSON file at construction and edited on
 * the main thread. After each edit save copies the list into the mutex-guarded snapshot for other
 * threads, emits entriesChanged and writes the file atomically. A file that is unreadable or
 * cannot be decoded gives an empty book, and a failed write is logged.
 */
#include "app/Guards/AddressBook.hpp"

#include <QString>
#include <nlohmann/json.hpp>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane {
namespace {

// A label loses spaces and tabs at its ends, but a line break the user typed stays.
std::string trimmedLabel(std::string_view label) {
    // QChar::isSpace also matches line breaks, so they are excluded by hand: "  Savings\n "
    // becomes "Savings\n", because trimming from the end stops at the newline.
    const QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    const auto isLineBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
               c == QChar(0x2029);
    };
    const auto trims = [&](QChar c) { return c.isSpace() && !isLineBreak(c); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin])) ++begin;
    while (end > begin && trims(text[end - 1])) --end;
    return text.mid(begin, end - begin).toStdString();
}

std::vector<AddressBookEntry> load(const std::filesystem::path& file) {
    const auto bytes = StateFile::read(file);
    if (!bytes) return {};
    try {
        return addressBookFromJson(nlohmann::json::parse(*bytes));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

AddressBook::AddressBook(QObject* parent) : AddressBook(AppPaths::support() / kFileName, parent) {}

AddressBook::AddressBook(std::filesystem::path file, QObject* parent) : QObject(parent), file_(std::move(file)) {
    StateFile::removeLeftovers(file_);
    entries_ = load(file_);
    // Seeds the snapshot under its lock, so snapshot() callers see the loaded list from the start.
    std::lock_guard lock(snapshot_.lock);
    snapshot_.value = entries_;
}

std::optional<std::string> AddressBook::add(std::string_view label, std::string_view rawAddress) {
    // When the trimmed text yields no sole address, kNotAnAddress is returned and nothing is
    // saved.
    const auto address = AddressDetector::soleAddress(Text::trimmed(rawAddress));
    if (!address) return std::string(kNotAnAddress);
    // Duplicates are compared in normalized form, so two spellings that normalize alike count as
    // the same address.
    const auto key = address->normalized();
    for (const auto& entry : entries_) {
        if (entry.address.normalized() == key) return std::string(kAlreadySaved);
    }
    AddressBookEntry entry;
    entry.label = trimmedLabel(label);
    // A label that is empty after trimming becomes the chain's raw value followed by " wallet".
    if (entry.label.empty()) entry.label = std::string(chain::rawValue(address->chain)) + " wallet";
    entry.address = *address;
    entries_.push_back(std::move(entry));
    save();
    return std::nullopt;
}

void AddressBook::remove(const std::string& id) {
    // Saves, and emits entriesChanged, even when no entry matched.
    std::erase_if(entries_, [&](const AddressBookEntry& entry) { return entry.id == id; });
    save();
}

std::vector<AddressBookEntry> AddressBook::snapshot() const {
    std::lock_guard lock(snapshot_.lock);
    return snapshot_.value;
}

// The snapshot and the signal are updated before serializing, so memory and listeners reflect the
// change even when the encoding throws or the write fails.
void AddressBook::save() {
    {
        std::lock_guard lock(snapshot_.lock);
        snapshot_.value = entries_;
    }
    Q_EMIT entriesChanged();
    std::string bytes;
    try {
        auto array = nlohmann::json::array();
        for (const auto& entry : entries_) array.push_back(toJson(entry));
        bytes = array.dump();
    } catch (const std::exception&) {
        return;
    }
    if (!StateFile::writeAtomically(file_, bytes)) {
        Platform::systemLog().write("could not save the address book to " + file_.string());
    }
}

}  // namespace korvane
