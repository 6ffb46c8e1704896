#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <unordered_set>

#include "core/AddressDetector.hpp"
#include "core/Json.hpp"
#include "core/SecretDetector.hpp"

using namespace korvane;
namespace AD = korvane::AddressDetector;
using Chain = CryptoAddress::Chain;

namespace {

// Real addresses: well-known ones (the Ethereum Foundation, the genesis coinbase, the BIP-13 and
// cashaddr examples, the Tron USDT contract, the XRP genesis account, the wrapped SOL and USDC
// mints) and ones generated with the chains' reference encodings (Base58Check versions, Bech32,
// Bech32m, TON's user-friendly form) from random hashes.
const std::vector<std::pair<Chain, std::string>> kReal = {
    {Chain::evm, "0xde0B295669a9FD93d5F28D9Ec85E40f4cb697BAe"},
    {Chain::evm, "0x0000000000000000000000000000000000000000"},
    {Chain::bitcoin, "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa"},
    {Chain::bitcoin, "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"},
    {Chain::bitcoin, "bc1qw0wclklvcamh8qk6jcczlnvr0xsemje0l3v8mf"},
    {Chain::bitcoin, "bc1qrpey6fqh38878vdzp2v0ke0kwwnmm8dx9z0s84y8zq8sjv8p8kvsdsrdp8"},
    {Chain::bitcoin, "bc1pqlrhv5msjltn9ppm5d9h7qdfz466w3mgl7xlamkhzk65z5xz82psqrywmc"},
    {Chain::litecoin, "LSnXkpUHEZpknpS2rP3egTHsfvw8HR6wjF"},
    {Chain::litecoin, "M9UJuSMgBmYBNg7xFHUtCj1Cwhfz8YEtuz"},
    {Chain::litecoin, "ltc1qfyr3ryxyrdnphkz2vggl2pxc4uqrvd0dx7vkre"},
    {Chain::tron, "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"},
    {Chain::tron, "TQr56EdpSmaZDzUNBS4C2kp3uf5ptgLpcu"},
    {Chain::xrp, "rHb9CJAWyB4rj91VRWn96DkukG4bwdtyTh"},
    {Chain::cosmos, "cosmos1ayxhsc86k4jkky5s5yev0tz92cty74gr3hsuff"},
    {Chain::cosmos, "osmo17e5v9mq7yglmgxgzpamuclpd468nqu5z0cdtgp"},
    {Chain::cosmos, "celestia1xr7th3ppdwjxy8t9d07nvqz9mhu0nnvhge9dh6"},
    {Chain::cosmos, "inj1fhl7ypf49aj0ak565jf3jzhay5m8zsszgcxpd3"},
    {Chain::cosmos, "sei1ckw9f4ztvgfpx9e4jk3ruquete0e7apqh3kurf"},
    {Chain::cosmos, "dydx17kt8h4vnytwkyt4qya87swk3nslmjvpggqjyzh"},
    {Chain::ton, "EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWlm"},
    {Chain::ton, "UQAs7bj6ESA6eo-n2p2dEkc26uo0vwQRRGlyPw8LLUhehwm9"},
    {Chain::dogecoin, "DTrqw7JHeVqRGpbUcHvFsAWQnecihcE46B"},
    {Chain::bitcoinCash, "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"},
    {Chain::bitcoinCash, "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"},
    {Chain::solana, "So11111111111111111111111111111111111111112"},
    {Chain::solana, "EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v"},
    {Chain::solana, "C9MA8w8FQsRahASdD7Y2NwV8Fq2RcesEuWaav3zkYL3x"},
};

const std::string kEvm = "0xde0B295669a9FD93d5F28D9Ec85E40f4cb697BAe";

CryptoAddress evm(std::string value) {
    return {Chain::evm, std::move(value)};
}

AddressBookEntry entry(std::string label, CryptoAddress address) {
    AddressBookEntry e;
    e.label = std::move(label);
    e.address = std::move(address);
    return e;
}

struct Expected {
    Severity severity;
    std::string title;
    std::string detail;
    bool operator==(const Expected&) const = default;
};
void PrintTo(const Expected& e, std::ostream* os) {
    *os << severity::label(e.severity) << " \"" << e.title << "\" \"" << e.detail << "\"";
}
Expected only(const AddressVerdict& v) {
    EXPECT_EQ(v.assessment.signals().size(), 1u);
    const Signal& s = v.assessment.signals().at(0);
    return {s.severity(), s.title(), s.detail()};
}

const std::string kPoisonDetail =
    "First and last characters match your saved address, the middle does not. This is address poisoning: a "
    "scammer planted a look-alike in your transaction history. Copy the address from a trusted source, never from "
    "history.";

}  // namespace

TEST(AddressDetector, RealAddressesOfEveryChain) {
    std::set<Chain> seen;
    for (const auto& [chain, value] : kReal) {
        auto sole = AD::soleAddress("  " + value + "\n");
        ASSERT_TRUE(sole) << value;
        EXPECT_EQ(*sole, (CryptoAddress{chain, value})) << value;
        const auto found = AD::extract("Send to " + value + ", thanks.", 10);
        ASSERT_EQ(found.size(), 1u) << value;
        EXPECT_EQ(found[0], (CryptoAddress{chain, value}));
        seen.insert(chain);
    }
    EXPECT_EQ(seen.size(), std::size(chain::allCases));
}

TEST(AddressDetector, Extract) {
    const std::string btc = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
    const std::string sol = "So11111111111111111111111111111111111111112";
    const std::string text = "pay " + sol + " or " + btc + " or " + kEvm + " again " + kEvm;
    // Pattern order first, then text order.
    EXPECT_EQ(AD::extract(text, 10),
              (std::vector<CryptoAddress>{evm(kEvm), evm(kEvm), {Chain::bitcoin, btc}, {Chain::solana, sol}}));
    EXPECT_EQ(AD::extract(text, 2), (std::vector<CryptoAddress>{evm(kEvm), evm(kEvm)}));
    EXPECT_TRUE(AD::extract(text, 0).empty());
    EXPECT_TRUE(AD::extract("", 5).empty());

    const std::vector<std::pair<std::string, std::vector<CryptoAddress>>> cases = {
        {"0x" + std::string(39, 'a'), {}},
        {"0x" + std::string(41, 'a'), {}},
        {"0x" + std::string(40, 'g'), {}},
        {"x0x" + std::string(40, 'a'), {}},
        {"(0x" + std::string(40, 'a') + ")", {evm("0x" + std::string(40, 'a'))}},
        // 44 Base58 characters that decode to 33 bytes, and 44 that decode to 44 zero bytes.
        {std::string(44, 'z'), {}},
        {std::string(44, '1'), {}},
        // A Base58 text of the right size inside a longer word is not an address.
        {"So11111111111111111111111111111111111111112x_", {}},
        // The TON pattern allows '-': the earlier patterns never see a piece of it.
        {"EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWlm",
         {{Chain::ton, "EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWlm"}}},
        {"caf\u00E9 0x" + std::string(40, 'B') + " \u2014 ok", {evm("0x" + std::string(40, 'B'))}},
        // A TON address may end on '-' or '_' (one in 32 does), and is found before any
        // punctuation; one more character of its alphabet makes it no address.
        {"EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl-",
         {{Chain::ton, "EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl-"}}},
        {"to UQAs7bj6ESA6eo-n2p2dEkc26uo0vwQRRGlyPw8LLUhehwm-.",
         {{Chain::ton, "UQAs7bj6ESA6eo-n2p2dEkc26uo0vwQRRGlyPw8LLUhehwm-"}}},
        {"EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl_ ok",
         {{Chain::ton, "EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl_"}}},
        {"EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWl--", {}},
        {"EQC9ofCNMq_zY-F7mhRrDBobCYP2QT29tGRBa9LnmH1LhWlmx", {}},
    };
    for (const auto& [t, expected] : cases) EXPECT_EQ(AD::extract(t, 5), expected) << t;

    // Tron, Bitcoin and Dogecoin addresses are Base58 texts of Solana's length too, yet never
    // reported as Solana.
    for (const auto& [chain, value] : kReal) {
        if (chain == Chain::solana) continue;
        for (const CryptoAddress& a : AD::extract(value + " " + value, 10)) EXPECT_NE(a.chain, Chain::solana) << value;
    }
}

TEST(AddressDetector, SoleAddress) {
    const std::vector<std::pair<std::string, std::optional<CryptoAddress>>> cases = {
        {kEvm, evm(kEvm)},
        {"\t\n " + kEvm + " \r\n", evm(kEvm)},
        {"0x" + std::string(40, '0'), evm("0x" + std::string(40, '0'))},
        {"0x" + std::string(39, '0'), std::nullopt},
        {"0x" + std::string(41, '0'), std::nullopt},
        {kEvm + " thanks", std::nullopt},
        {kEvm + "\n" + kEvm, std::nullopt},
        {kEvm + "," + kEvm, std::nullopt},
        {kEvm + ".", std::nullopt},
        {"to:" + kEvm, std::nullopt},
        {kEvm + "\u00A0x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::string(121, 'a'), std::nullopt},
        {"bitcoincash:" + std::string("qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"),
         CryptoAddress{Chain::bitcoinCash, "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"}},
        {"bc1p" + std::string(87, 'q'), CryptoAddress{Chain::bitcoin, "bc1p" + std::string(87, 'q')}},
        {"bc1p" + std::string(116, 'q'), std::nullopt},
    };
    for (const auto& [t, expected] : cases) EXPECT_EQ(AD::soleAddress(t), expected) << t;
}

TEST(AddressDetector, SoleAddressShortcutsChangeNothing) {
    // The character and length pre-checks answer exactly as the definition: trim, at most 120
    // characters, no space, then one address that is the whole text.
    std::mt19937 random(42);
    std::vector<std::string> pieces = {" ", "\n", "-", "_", ":", ".", "\u00E9", "bitcoincash:", "0x", "1", "T", "EQ"};
    for (const auto& [chain, value] : kReal) {
        pieces.push_back(value);
        pieces.push_back(value.substr(0, value.size() / 2));
        pieces.push_back(value.substr(value.size() / 2));
    }
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        const std::string_view trimmed = Text::trimmed(text);
        std::optional<CryptoAddress> expected;
        if (Text::length(trimmed) <= 120 && trimmed.find(' ') == std::string_view::npos) {
            auto two = AD::extract(trimmed, 2);
            if (two.size() == 1 && two[0].value == trimmed) expected = two[0];
        }
        ASSERT_EQ(AD::soleAddress(text), expected) << text;
    }
}

TEST(AddressDetector, NormalizedAndShort) {
    EXPECT_EQ(evm(kEvm).normalized(), "0xde0b295669a9fd93d5f28d9ec85e40f4cb697bae");
    // Equality and hashing take the value as stored.
    EXPECT_NE(evm(kEvm), evm(Text::lowercased(kEvm)));
    EXPECT_EQ((std::unordered_set<CryptoAddress>{evm(kEvm), evm(kEvm), evm(Text::lowercased(kEvm))}.size()), 2u);
    EXPECT_NE(evm(kEvm), (CryptoAddress{Chain::solana, kEvm}));
    EXPECT_EQ((CryptoAddress{Chain::bitcoinCash, "BitcoinCash:QPM2"}).normalized(), "qpm2");
    EXPECT_EQ((CryptoAddress{Chain::bitcoinCash, "bitcoincash:bitcoincash:qp"}).normalized(), "qp");
    EXPECT_EQ((CryptoAddress{Chain::solana, "AbC"}).normalized(), "AbC");
    EXPECT_EQ((CryptoAddress{Chain::tron, "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"}).normalized(),
              "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");

    EXPECT_EQ(evm(kEvm).shortForm(), "0xde0B\u2026697BAe");
    EXPECT_EQ(evm("0x1234567890ab").shortForm(), "0x1234567890ab");  // 14 characters
    EXPECT_EQ(evm("0x1234567890abc").shortForm(), "0x1234\u2026890abc");
    EXPECT_EQ(evm("").shortForm(), "");
    EXPECT_EQ(evm("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9abc\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9").shortForm(),
              "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u2026\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");
}

TEST(AddressDetector, CheckAgainstTheBook) {
    const std::string saved = "0x52908400098527886e0f7030069857d2e4169ee7";
    const std::string base58 = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";
    const std::vector<AddressBookEntry> book = {
        entry("Cold wallet", evm(saved)),
        entry("Exchange", {Chain::tron, base58}),
        entry("Cash", {Chain::bitcoinCash, "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"}),
        entry("Short", evm("0x12345678")),
    };
    const std::string checksummed = "0x52908400098527886E0F7030069857D2E4169EE7";
    std::string poisoned = saved;  // same "0x5290" … "9ee7", another middle
    poisoned[20] = poisoned[20] == 'a' ? 'b' : 'a';
    std::string caseFlip = base58;
    caseFlip[15] = 'c';  // was 'C'
    const std::string startOnly = saved.substr(0, 10) + std::string(28, 'a') + "1234";
    const std::string endOnly = "0xabcdef12" + std::string(20, 'a') + saved.substr(30);
    const std::string firstFour = saved.substr(0, 6) + std::string(32, 'a') + "1234";

    struct Case {
        CryptoAddress address;
        Expected signal;
        std::optional<std::size_t> matched, impersonated;
    };
    const std::vector<Case> cases = {
        {evm(saved), {Severity::info, "Saved address: Cold wallet", "0x5290\u2026169ee7"}, 0, {}},
        {evm(checksummed), {Severity::info, "Saved address: Cold wallet", "0x5290\u2026169EE7"}, 0, {}},
        {{Chain::bitcoinCash, "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"},
         {Severity::info, "Saved address: Cash", "bitcoi\u20262gdx6a"},
         2,
         {}},
        {evm(poisoned), {Severity::danger, "Looks like Cold wallet but is a different address", kPoisonDetail}, {}, 0},
        {{Chain::tron, caseFlip},
         {Severity::danger, "Looks like Exchange but is a different address", kPoisonDetail},
         {},
         1},
        {evm(startOnly),
         {Severity::caution, "Partly matches Cold wallet",
          "The start matches your saved address but the rest differs. Check every character before sending."},
         {},
         0},
        {evm(endOnly),
         {Severity::caution, "Partly matches Cold wallet",
          "The end matches your saved address but the rest differs. Check every character before sending."},
         {},
         0},
        {evm(firstFour),
         {Severity::info, "Not in your address book", "Ethereum / EVM address 0x5290\u2026aa1234"},
         {},
         {}},
        // Another chain is never compared, even with the same text.
        {{Chain::solana, base58},
         {Severity::info, "Not in your address book", "Solana address TR7NHq\u2026gjLj6t"},
         {},
         {}},
        // Three characters longer: never a look-alike.
        {evm(saved + "abc"),
         {Severity::info, "Not in your address book", "Ethereum / EVM address 0x5290\u2026ee7abc"},
         {},
         {}},
        // Two characters longer still is.
        {evm(saved.substr(0, 20) + "ab" + saved.substr(20)),
         {Severity::danger, "Looks like Cold wallet but is a different address", kPoisonDetail},
         {},
         0},
        // Values no longer than the minimum length are never look-alikes.
        {evm("0x12345699"), {Severity::info, "Not in your address book", "Ethereum / EVM address 0x12345699"}, {}, {}},
    };
    for (const Case& c : cases) {
        const AddressVerdict v = AD::check(c.address, book);
        EXPECT_EQ(v.address, c.address);
        EXPECT_EQ(only(v), c.signal) << c.address.value;
        EXPECT_EQ(v.severity(), c.signal.severity);
        EXPECT_EQ(v.matchedEntry, c.matched ? std::optional(book[*c.matched]) : std::nullopt) << c.address.value;
        EXPECT_EQ(v.impersonatedEntry, c.impersonated ? std::optional(book[*c.impersonated]) : std::nullopt)
            << c.address.value;
    }

    // Every entry is tried for an exact match before any look-alike test.
    const std::vector<AddressBookEntry> lookAlikeFirst = {entry("Decoy", evm(poisoned)), entry("Real", evm(saved))};
    EXPECT_EQ(only(AD::check(evm(saved), lookAlikeFirst)).title, "Saved address: Real");
    EXPECT_EQ(only(AD::check(evm(saved), {})).title, "Not in your address book");
}

TEST(AddressDetector, HijackAndSwap) {
    const CryptoAddress a = evm(kEvm);
    const CryptoAddress b = evm("0x52908400098527886e0f7030069857d2e4169ee7");
    const CryptoAddress tron{Chain::tron, "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"};
    EXPECT_TRUE(AD::looksLikeClipperSwap(a, b, 3.0));
    EXPECT_TRUE(AD::looksLikeClipperSwap(a, b, 0.0));
    EXPECT_FALSE(AD::looksLikeClipperSwap(a, b, 3.01));
    EXPECT_FALSE(AD::looksLikeClipperSwap(a, evm(Text::lowercased(kEvm)), 1.0));
    EXPECT_FALSE(AD::looksLikeClipperSwap(a, tron, 0.5));

    EXPECT_TRUE(AD::looksLikeCopyHijack(" " + kEvm + "\n", b));
    EXPECT_FALSE(AD::looksLikeCopyHijack(kEvm, evm(Text::lowercased(kEvm))));
    EXPECT_FALSE(AD::looksLikeCopyHijack(kEvm, tron));
    EXPECT_FALSE(AD::looksLikeCopyHijack("send it to my usual address", b));
    EXPECT_FALSE(AD::looksLikeCopyHijack(kEvm + " please", b));
}

TEST(AddressDetector, JsonForms) {
    const AddressBookEntry e = entry("Cold \u2744 wallet", evm(kEvm));
    ASSERT_TRUE(Uuid::canonical(e.id));
    EXPECT_EQ(*Uuid::canonical(e.id), e.id);
    EXPECT_NE(entry("x", evm(kEvm)).id, e.id);
    const nlohmann::json j = toJson(e);
    EXPECT_EQ(j, (nlohmann::json{{"id", e.id},
                                 {"label", "Cold \u2744 wallet"},
                                 {"address", {{"chain", "Ethereum / EVM"}, {"value", kEvm}}}}));
    EXPECT_EQ(addressBookEntryFromJson(Json::parse(Json::dump(j))), e);
    for (Chain c : chain::allCases) EXPECT_EQ(chain::fromRaw(chain::rawValue(c)), c);
    EXPECT_FALSE(chain::fromRaw("Ethereum"));

    nlohmann::json lower = j;
    lower["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(addressBookEntryFromJson(lower).id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    auto broken = [&](auto change) {
        nlohmann::json copy = j;
        change(copy);
        return copy;
    };
    const std::vector<nlohmann::json> bad = {
        broken([](nlohmann::json& x) { x["address"]["chain"] = "Ethereum"; }),
        broken([](nlohmann::json& x) { x.erase("id"); }),
        broken([](nlohmann::json& x) { x.erase("label"); }),
        broken([](nlohmann::json& x) { x["address"].erase("value"); }),
        broken([](nlohmann::json& x) { x["id"] = "not-a-uuid"; }),
        broken([](nlohmann::json& x) { x["label"] = 3; }),
        nlohmann::json::array(),
    };
    for (const auto& b : bad) EXPECT_THROW(addressBookEntryFromJson(b), DecodeError) << b.dump();
    EXPECT_THROW(addressBookFromJson(nlohmann::json::object()), DecodeError);
    EXPECT_EQ(addressBookFromJson(nlohmann::json::array({j, j})).size(), 2u);

    AddressVerdict v = AD::check(evm(kEvm), {e});
    EXPECT_EQ(toJson(v), (nlohmann::json{{"address", toJson(evm(kEvm))},
                                         {"assessment", toJson(v.assessment)},
                                         {"severity", 0},
                                         {"matchedEntry", j},
                                         {"impersonatedEntry", nullptr}}));
}
