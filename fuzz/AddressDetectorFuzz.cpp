// Feeds arbitrary bytes to the address recogniser and the address-book check, and checks the
// promises callers rely on: no crash, at most limit addresses, each one a piece of the text, a
// sole address equal to the trimmed text, verdicts with at most one entry, and JSON that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/AddressDetector.hpp"
#include "core/Json.hpp"
#include "fuzz/FuzzCheck.hpp"

using korvane::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::size_t limit = size % 23;
    const auto found = AddressDetector::extract(text, limit);
    require(found.size() <= limit);
    std::vector<AddressBookEntry> book;
    for (const CryptoAddress& a : found) {
        require(!a.value.empty() && text.find(a.value) != std::string_view::npos);
        require(cryptoAddressFromJson(Json::parse(Json::dump(toJson(a)))) == a);
        AddressBookEntry e;
        e.label = "saved";
        e.address = a;
        book.push_back(e);
    }

    // The sole address exactly as defined, without the shortcuts.
    {
        const std::string_view trimmed = Text::trimmed(text);
        std::optional<CryptoAddress> expected;
        if (Text::length(trimmed) <= 120 && trimmed.find(' ') == std::string_view::npos) {
            auto two = AddressDetector::extract(trimmed, 2);
            if (two.size() == 1 && two[0].value == trimmed) expected = two[0];
        }
        require(AddressDetector::soleAddress(text) == expected);
    }

    if (auto sole = AddressDetector::soleAddress(text)) {
        require(sole->value == Text::trimmed(text));
        require(AddressDetector::extract(sole->value, 2).size() == 1);
        const AddressVerdict v = AddressDetector::check(*sole, book);
        require(v.assessment.signals().size() == 1);
        require(!(v.matchedEntry && v.impersonatedEntry));
        if (v.matchedEntry) require(v.severity() == Severity::info);
        for (const CryptoAddress& other : found) {
            require(AddressDetector::looksLikeClipperSwap(*sole, other, 1.0) ==
                    AddressDetector::looksLikeClipperSwap(other, *sole, 1.0));
            require(!AddressDetector::looksLikeClipperSwap(*sole, other, 3.5));
        }
        require(!AddressDetector::looksLikeCopyHijack(text, *sole));
    }
    // Every found address checked against the others: never more than one entry named.
    for (const CryptoAddress& a : found) {
        const AddressVerdict v = AddressDetector::check(a, book);
        require(v.assessment.signals().size() == 1 && !(v.matchedEntry && v.impersonatedEntry));
        require(v.matchedEntry.has_value());  // the book holds the address itself
        a.shortForm();
    }
    return 0;
}
