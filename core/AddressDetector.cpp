#include "core/AddressDetector.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/Json.hpp"
#include "core/SecretDetector.hpp"

namespace korvane {

// ---------------------------------------------------------------------------------------------
// Values

namespace chain {

std::string_view rawValue(CryptoAddress::Chain chain) {
    using C = CryptoAddress::Chain;
    switch (chain) {
        case C::bitcoin: return "Bitcoin";
        case C::evm: return "Ethereum / EVM";
        case C::solana: return "Solana";
        case C::tron: return "Tron";
        case C::litecoin: return "Litecoin";
        case C::xrp: return "XRP";
        case C::cosmos: return "Cosmos";
        case C::ton: return "TON";
        case C::dogecoin: return "Dogecoin";
        case C::bitcoinCash: return "Bitcoin Cash";
    }
    return "Bitcoin";
}

std::optional<CryptoAddress::Chain> fromRaw(std::string_view text) {
    for (CryptoAddress::Chain c : allCases)
        if (rawValue(c) == text) return c;
    return std::nullopt;
}

}  // namespace chain

std::string CryptoAddress::normalized() const {
    switch (chain) {
        case Chain::evm: return Text::lowercased(value);
        case Chain::bitcoinCash: return Text::replacingAll(Text::lowercased(value), "bitcoincash:", "");
        default: return value;
    }
}

std::string CryptoAddress::shortForm() const {
    if (Text::length(value) < 15) return value;
    return std::string(Text::prefix(value, 6)) + "\u2026" + std::string(Text::suffix(value, 6));
}

nlohmann::json toJson(const CryptoAddress& address) {
    return {{"chain", chain::rawValue(address.chain)}, {"value", address.value}};
}

nlohmann::json toJson(const AddressBookEntry& entry) {
    return {{"id", entry.id}, {"label", entry.label}, {"address", toJson(entry.address)}};
}

nlohmann::json toJson(const AddressVerdict& verdict) {
    auto entry = [](const std::optional<AddressBookEntry>& e) { return e ? toJson(*e) : nlohmann::json(nullptr); };
    return {{"address", toJson(verdict.address)},
            {"assessment", toJson(verdict.assessment)},
            {"severity", severity::rawValue(verdict.severity())},
            {"matchedEntry", entry(verdict.matchedEntry)},
            {"impersonatedEntry", entry(verdict.impersonatedEntry)}};
}

CryptoAddress cryptoAddressFromJson(const nlohmann::json& j) {
    Json::requireObject(j, "address");
    const std::string name = Json::requireString(j, "chain");
    auto c = chain::fromRaw(name);
    if (!c) throw DecodeError("unknown chain \"" + name + "\"");
    return CryptoAddress{*c, Json::requireString(j, "value")};
}

AddressBookEntry addressBookEntryFromJson(const nlohmann::json& j) {
    Json::requireObject(j, "address book entry");
    const std::string id = Json::requireString(j, "id");
    auto canonical = Uuid::canonical(id);
    if (!canonical) throw DecodeError("\"id\" is not a UUID");
    AddressBookEntry entry;
    entry.id = *canonical;
    entry.label = Json::requireString(j, "label");
    entry.address = cryptoAddressFromJson(Json::require(j, "address"));
    return entry;
}

std::vector<AddressBookEntry> addressBookFromJson(const nlohmann::json& j) {
    Json::requireArray(j, "address book");
    std::vector<AddressBookEntry> out;
    out.reserve(j.size());
    for (const nlohmann::json& item : j) out.push_back(addressBookEntryFromJson(item));
    return out;
}

namespace AddressDetector {

namespace {

using Chain = CryptoAddress::Chain;

// The longest text any pattern matches: "bc1" with 88 more characters.
constexpr std::size_t kLongestAddress = 91;

bool isAddressCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':';
}

Signal matchSignal(const AddressBookEntry& entry, const CryptoAddress& address) {
    return Signal(Severity::info, "Saved address: " + entry.label, address.shortForm());
}

bool equalRange(const std::vector<std::string_view>& a, std::size_t aFrom, const std::vector<std::string_view>& b,
                std::size_t bFrom, std::size_t count) {
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(aFrom),
                      a.begin() + static_cast<std::ptrdiff_t>(aFrom + count),
                      b.begin() + static_cast<std::ptrdiff_t>(bFrom));
}

}  // namespace

const std::vector<std::pair<Chain, Rx::Regex>>& patterns() {
    static const std::vector<std::pair<Chain, Rx::Regex>> table = [] {
        std::vector<std::pair<Chain, Rx::Regex>> t;
        t.emplace_back(Chain::evm, Rx::make(R"(\b0x[0-9a-fA-F]{40}\b)"));
        t.emplace_back(Chain::bitcoin, Rx::make(R"(\b(bc1[qp][a-z0-9]{38,87}|[13][a-km-zA-HJ-NP-Z1-9]{25,34})\b)"));
        t.emplace_back(Chain::litecoin, Rx::make(R"(\b(ltc1[a-z0-9]{38,59}|[LM][a-km-zA-HJ-NP-Z1-9]{26,33})\b)"));
        t.emplace_back(Chain::tron, Rx::make(R"(\bT[a-km-zA-HJ-NP-Z1-9]{33}\b)"));
        t.emplace_back(Chain::xrp, Rx::make(R"(\br[a-km-zA-HJ-NP-Z1-9]{24,34}\b)"));
        t.emplace_back(Chain::cosmos, Rx::make(R"(\b(cosmos|osmo|celestia|inj|sei|dydx)1[a-z0-9]{38}\b)"));
        t.emplace_back(Chain::ton, Rx::make(R"(\b(EQ|UQ)[A-Za-z0-9_-]{46}(?![A-Za-z0-9_-]))"));
        t.emplace_back(Chain::dogecoin, Rx::make(R"(\bD[5-9A-HJ-NP-U][a-km-zA-HJ-NP-Z1-9]{32}\b)"));
        t.emplace_back(Chain::bitcoinCash, Rx::make(R"(\b(bitcoincash:)?[qp][a-z0-9]{41}\b)"));
        t.emplace_back(Chain::solana, Rx::make(R"(\b[1-9A-HJ-NP-Za-km-z]{32,44}\b)"));
        return t;
    }();
    return table;
}

std::vector<CryptoAddress> extract(std::string_view text, std::size_t limit) {
    std::vector<CryptoAddress> answer;
    if (limit == 0) return answer;
    const Rx::Subject subject(text);
    std::vector<Rx::Range> taken;
    for (const auto& [chain, regex] : patterns()) {
        for (const Rx::Range& r : Rx::matchRanges(regex, subject)) {
            const bool overlaps = std::any_of(taken.begin(), taken.end(),
                                              [&](const Rx::Range& t) { return r.begin < t.end && t.begin < r.end; });
            if (overlaps) continue;
            const std::string_view value = text.substr(r.begin, r.end - r.begin);
            if (chain == Chain::solana) {
                auto bytes = SecretDetector::base58Decode(value);
                if (!bytes || bytes->size() != 32) continue;
            }
            taken.push_back(r);
            answer.push_back(CryptoAddress{chain, std::string(value)});
            if (answer.size() >= limit) return answer;
        }
    }
    return answer;
}

std::optional<CryptoAddress> soleAddress(std::string_view text) {
    const std::string_view trimmed = Text::trimmed(text);
    // A text of more than 120 characters or with a space has none. Every pattern matches only
    // ASCII letters, digits, '_', '-' and ':', and at most kLongestAddress of them, so a test of
    // the bytes settles both rules and rejects every other text that cannot be one address.
    if (trimmed.empty() || trimmed.size() > kLongestAddress ||
        !std::all_of(trimmed.begin(), trimmed.end(), isAddressCharacter))
        return std::nullopt;
    auto found = extract(trimmed, 2);
    if (found.size() != 1 || found.front().value != trimmed) return std::nullopt;
    return std::move(found.front());
}

AddressVerdict check(const CryptoAddress& address, const std::vector<AddressBookEntry>& entries) {
    AddressVerdict verdict;
    verdict.address = address;
    std::vector<const AddressBookEntry*> sameChain;
    for (const AddressBookEntry& e : entries)
        if (e.address.chain == address.chain) sameChain.push_back(&e);

    const std::string normalized = address.normalized();
    for (const AddressBookEntry* e : sameChain) {
        if (e->address.normalized() == normalized) {
            verdict.assessment.add(matchSignal(*e, address));
            verdict.matchedEntry = *e;
            return verdict;
        }
    }

    const bool evm = address.chain == Chain::evm;
    const std::size_t skip = evm ? 2 : 0;
    const std::size_t minimum = evm ? 10 : 8;
    const std::vector<std::string_view> mine = Text::characters(normalized);
    for (const AddressBookEntry* e : sameChain) {
        const std::string savedNormalized = e->address.normalized();
        const std::vector<std::string_view> saved = Text::characters(savedNormalized);
        const std::size_t longer = std::max(mine.size(), saved.size());
        const std::size_t shorter = std::min(mine.size(), saved.size());
        if (longer - shorter > 2) continue;
        if (shorter <= minimum) continue;
        const bool head = equalRange(mine, skip, saved, skip, visibleEdge);
        const bool tail = equalRange(mine, mine.size() - visibleEdge, saved, saved.size() - visibleEdge, visibleEdge);
        if (head && tail) {
            verdict.assessment.add(
                Signal(Severity::danger, "Looks like " + e->label + " but is a different address",
                       "First and last characters match your saved address, the middle does not. This is address "
                       "poisoning: a scammer planted a look-alike in your transaction history. Copy the address from a "
                       "trusted source, never from history."));
            verdict.impersonatedEntry = *e;
            return verdict;
        }
        if (!head && !tail) continue;
        const std::size_t run = std::min<std::size_t>((shorter - skip) / 2, 8);
        const bool startEqual = equalRange(mine, skip, saved, skip, run);
        const bool endEqual = equalRange(mine, mine.size() - run, saved, saved.size() - run, run);
        if (!startEqual && !endEqual) continue;
        verdict.assessment.add(Signal(Severity::caution, "Partly matches " + e->label,
                                      std::string(startEqual ? "The start" : "The end") +
                                          " matches your saved address but the rest differs. Check every character "
                                          "before sending."));
        verdict.impersonatedEntry = *e;
        return verdict;
    }

    verdict.assessment.add(Signal(Severity::info, "Not in your address book",
                                  std::string(chain::rawValue(address.chain)) + " address " + address.shortForm()));
    return verdict;
}

bool looksLikeCopyHijack(std::string_view selected, const CryptoAddress& clipboard) {
    auto sole = soleAddress(selected);
    return sole && sole->chain == clipboard.chain && sole->normalized() != clipboard.normalized();
}

bool looksLikeClipperSwap(const CryptoAddress& previous, const CryptoAddress& current, double secondsApart) {
    return previous.chain == current.chain && previous.normalized() != current.normalized() && secondsApart <= 3.0;
}

}  // namespace AddressDetector
}  // namespace korvane

std::size_t std::hash<korvane::CryptoAddress>::operator()(const korvane::CryptoAddress& a) const noexcept {
    return std::hash<std::string>()(a.value) * 31 + static_cast<std::size_t>(a.chain);
}

std::size_t std::hash<korvane::AddressBookEntry>::operator()(const korvane::AddressBookEntry& e) const noexcept {
    std::size_t h = std::hash<std::string>()(e.id);
    h = h * 31 + std::hash<std::string>()(e.label);
    return h * 31 + std::hash<korvane::CryptoAddress>()(e.address);
}
