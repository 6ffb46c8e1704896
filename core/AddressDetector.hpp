// Recognises crypto-currency wallet addresses in text and compares a copied address with the
// user's trusted addresses: exact matches, look-alikes planted by address poisoning, copy hijacks
// and clipboard swaps.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Core.hpp"
#include "core/Uuid.hpp"

namespace korvane {

struct CryptoAddress {
    enum class Chain { bitcoin, evm, solana, tron, litecoin, xrp, cosmos, ton, dogecoin, bitcoinCash };

    Chain chain = Chain::bitcoin;
    std::string value;  // exactly as found

    // evm: lower case; bitcoinCash: lower case without "bitcoincash:"; others: the value itself.
    std::string normalized() const;
    // The value when it has fewer than 15 characters, else its first 6, "…" and its last 6.
    // (The name `short` is taken by the language.)
    std::string shortForm() const;

    bool operator==(const CryptoAddress&) const = default;
};

namespace chain {
inline constexpr CryptoAddress::Chain allCases[] = {CryptoAddress::Chain::bitcoin,  CryptoAddress::Chain::evm,
                                                    CryptoAddress::Chain::solana,   CryptoAddress::Chain::tron,
                                                    CryptoAddress::Chain::litecoin, CryptoAddress::Chain::xrp,
                                                    CryptoAddress::Chain::cosmos,   CryptoAddress::Chain::ton,
                                                    CryptoAddress::Chain::dogecoin, CryptoAddress::Chain::bitcoinCash};
// The display name and JSON value, e.g. "Ethereum / EVM".
std::string_view rawValue(CryptoAddress::Chain chain);
// Nothing for a text that is not one of the ten values.
std::optional<CryptoAddress::Chain> fromRaw(std::string_view text);
}  // namespace chain

struct AddressBookEntry {
    std::string id = Uuid::random();  // canonical upper-case UUID text
    std::string label;
    CryptoAddress address;

    bool operator==(const AddressBookEntry&) const = default;
};

struct AddressVerdict {
    CryptoAddress address;
    Assessment assessment;
    std::optional<AddressBookEntry> matchedEntry;       // the saved entry the address equals
    std::optional<AddressBookEntry> impersonatedEntry;  // the saved entry the address imitates

    Severity severity() const { return assessment.severity(); }
};

// JSON forms. Reading is strict: every key is required, a chain must be one of the ten texts and
// an id must be a UUID (stored in its canonical upper-case form). DecodeError otherwise.
nlohmann::json toJson(const CryptoAddress& address);
nlohmann::json toJson(const AddressBookEntry& entry);
// {"address", "assessment", "severity", "matchedEntry", "impersonatedEntry"}; absent entries are null.
nlohmann::json toJson(const AddressVerdict& verdict);
CryptoAddress cryptoAddressFromJson(const nlohmann::json& j);
AddressBookEntry addressBookEntryFromJson(const nlohmann::json& j);
// A JSON array of entries (the address book file).
std::vector<AddressBookEntry> addressBookFromJson(const nlohmann::json& j);

namespace AddressDetector {

// Characters at each end of an address that people usually compare by eye.
inline constexpr std::size_t visibleEdge = 4;

// The address patterns in the order they are tried.
const std::vector<std::pair<CryptoAddress::Chain, Rx::Regex>>& patterns();

// Addresses in the text in discovery order (pattern by pattern), each stretch of text giving at
// most one, at most limit of them.
std::vector<CryptoAddress> extract(std::string_view text, std::size_t limit);
// The address when the text, trimmed, is exactly one address and nothing else.
std::optional<CryptoAddress> soleAddress(std::string_view text);
// Exact match, look-alike (poisoning) or unknown, against the saved entries on the same chain.
AddressVerdict check(const CryptoAddress& address, const std::vector<AddressBookEntry>& entries);
// True when the selected text is one address of the clipboard address's chain but another value.
bool looksLikeCopyHijack(std::string_view selected, const CryptoAddress& clipboard);
// True when two different same-chain addresses followed each other within 3 seconds.
bool looksLikeClipperSwap(const CryptoAddress& previous, const CryptoAddress& current, double secondsApart);

}  // namespace AddressDetector
}  // namespace korvane

template <>
struct std::hash<korvane::CryptoAddress> {
    std::size_t operator()(const korvane::CryptoAddress& a) const noexcept;
};

template <>
struct std::hash<korvane::AddressBookEntry> {
    std::size_t operator()(const korvane::AddressBookEntry& e) const noexcept;
};
