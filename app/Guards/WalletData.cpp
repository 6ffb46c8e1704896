/*
 * Holds the scan's lookup tables, each built once as a function-local static on the first call and
 * returned by reference, so callers share one copy for the program's run. walletNameClaimed ties
 * two of them together: it searches walletBrandNames in list order, and the capitalised name it
 * returns is the form used as a key in firefoxWalletIDs.
 */
#include "app/Guards/WalletData.hpp"

#include <algorithm>
#include <array>

#include "core/Core.hpp"

namespace korvane::WalletData {

// Keys are matched exactly, so a lookup succeeds only for an ID in the same case and length as
// listed here.
const std::unordered_map<std::string, std::string>& knownWalletExtensions() {
    static const std::unordered_map<std::string, std::string> table = {
        {"nkbihfbeogaeaoehlefnkodbefgpgknn", "MetaMask"},
        {"bfnaelmomeimhlpmgjnjophhpkkoljpa", "Phantom"},
        {"acmacodkjbdgmoleebolmdjonilkdbch", "Rabby"},
        {"hnfanknocfeofbddgcijnmhnfnkdnaad", "Coinbase Wallet"},
        {"egjidjbpglichdcondbcbdnbeeppgdph", "Trust Wallet"},
        {"dmkamcknogkgcdfhhbddcghachkejeap", "Keplr"},
        {"mcohilncbfahbmgdjkbpemcciiolgcge", "OKX Wallet"},
        {"aflkmfhebedbjioipglgcbcmnbpgliof", "Backpack"},
        {"fhbohimaelbohpjbbldcngcnapndodjp", "Binance Wallet"},
        {"ibnejdfjmmkpcnlpebklmnkoeoihofec", "TronLink"},
        {"aiifbnbfobpmeekipheeijimdpnlpgpp", "Station (Terra)"},
        {"ejbalbakoplchlghecdalmeeeajnimhm", "MetaMask (Edge)"},
        {"jbdaocneiiinmjbjlgalhcelgbejmnid", "Nightly"},
        {"ppbibelpcjmhbdihakflkdcoccbgbkpo", "UniSat"},
        {"omaabbefbmiijedngplfjmnooppbclkk", "Tonkeeper"},
        {"nphplpgoakhhjchkkhmiggakijnkhfnd", "TON Wallet"},
        {"hpglfhgfnhbgpjdenjgmdgoeiappafln", "Guarda"},
        {"fnjhmkhhmkbjkkabndcnnogagogbneec", "Ronin"},
        {"nngceckbapebfimnlniiiahkandclblb", "Bitwarden"},
        {"aeachknmefphepccionboohckonoeemg", "Coin98"},
        {"kkpllkodjeloidieedojogacfhpaihoh", "Enkrypt"},
        {"mcbigmjiafegjnnogedioegffbooigli", "Ethos Sui"},
        {"opcgpfmipidbgpenhmajoajpbobppdil", "Sui Wallet"},
        {"cjelfplplebdjjenllpjcblmjkfcffne", "Jaxx Liberty"},
        {"anokgmphncpekkhclmingpimjmcooifb", "Compass"},
        {"efbglgofoippbgcjepnhiblaibcnclgk", "Martian"},
        {"fcfcfllfndlomdhbehjjcoimbgofdncg", "Leap Cosmos"},
        {"cnmamaachppnkjgnildpdmkaakejnhae", "Auro"},
        {"ffnbelfdoeiohenkjibnmadjiehjhajb", "Yoroi"},
        {"bcopgchhojmggmffilplmbdicgaihlkp", "Hiro"},
        {"ldinpeekobnhjjdofggfgjlcehhmanlj", "Leather"},
        {"pdliaogehgdbhbnmkklieghmmjkpigpa", "Bybit Wallet"},
        {"flpiciilemghbmfalicajoolhkkenfel", "Jupiter"},
    };
    return table;
}

// Order decides the claim: the first entry found anywhere in the lowered display name wins, even
// when a later one would match too.
const std::vector<std::string_view>& walletBrandNames() {
    static const std::vector<std::string_view> names = {
        "metamask", "phantom",   "rabby",   "coinbase wallet", "trust wallet", "keplr",      "okx wallet",
        "backpack", "binance wallet", "tronlink", "tonkeeper", "jupiter",   "bitget wallet", "exodus",
        "ledger",   "trezor",    "solflare", "unisat",         "xverse",       "leather",    "argent",
        "safepal",  "mathwallet", "sui wallet", "nightly",     "zerion",       "uniswap wallet"};
    return names;
}

// The key "Metamask" is spelled the way walletNameClaimed capitalises "metamask", so its result
// can be looked up here directly.
const std::unordered_map<std::string, std::set<std::string>>& firefoxWalletIDs() {
    // MetaMask's add-on on addons.mozilla.org (addons.mozilla.org/firefox/addon/ether-metamask/)
    // carries this ID in its manifest's browser_specific_settings.
    static const std::unordered_map<std::string, std::set<std::string>> table = {
        {"Metamask", {"webextension@metamask.io"}},
    };
    return table;
}

// A browser with an empty folder still takes its place in the listed order; callers must skip it
// rather than resolve an empty path against the home folder.
const std::vector<Browser>& browsers() {
    static const std::vector<Browser> table = {
        {"Chrome", ".config/google-chrome"},
        {"Brave", ".config/BraveSoftware/Brave-Browser"},
        {"Edge", ".config/microsoft-edge"},
        {"Arc", ""},  // no Linux build
        {"Vivaldi", ".config/vivaldi"},
        {"Chromium", ".config/chromium"},
        {"Opera", ".config/opera"},
    };
    return table;
}

const std::vector<std::string_view>& applications() {
    static const std::vector<std::string_view> names = {
        "Exodus",        "Electrum",       "Ledger Live", "Trezor Suite", "Atomic Wallet", "Sparrow",
        "Wasabi Wallet", "Guarda",         "Coinomi",     "Bitcoin Core", "Feather Wallet", "Frame",
        "Rabby Wallet",  "Phantom",        "TradingView", "MetaTrader 5", "MetaTrader 4"};
    return names;
}

// A case-sensitive linear search over 21 entries; "TXT" or ".txt" is not found, so callers pass
// the extension lower-cased and without its dot.
bool isTextExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 21> kText = {
        "txt", "md",  "rtf", "csv", "json", "log",    "text",   "conf", "ini",  "env", "yml",
        "yaml", "toml", "key", "pem", "wallet", "backup", "bak", "html", "xml", "tsv"};
    return std::find(kText.begin(), kText.end(), extension) != kText.end();
}

bool isImageExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 9> kImage = {"png",  "jpg", "jpeg", "heic", "tiff",
                                                               "tif",  "webp", "bmp", "gif"};
    return std::find(kImage.begin(), kImage.end(), extension) != kImage.end();
}

// Returns only the first brand the display name contains, not every one.
std::optional<std::string> walletNameClaimed(std::string_view displayName) {
    const std::string lower = Text::lowercased(displayName);
    // An empty name stops here, before the brand list is searched.
    if (lower.empty()) return std::nullopt;
    for (std::string_view brand : walletBrandNames()) {
        // A substring test, not a word match: "superphantomx" still claims "phantom".
        if (lower.find(brand) == std::string::npos) continue;
        std::string claim(brand);
        bool wordStart = true;
        // Upper-cases an ASCII letter that starts the text or follows a space, so "coinbase
        // wallet" becomes "Coinbase Wallet" and "okx wallet" becomes "Okx Wallet". A letter after
        // any other character stays lower case.
        for (char& c : claim) {
            if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            wordStart = c == ' ';
        }
        // The claim keeps the brand's own spelling and spaces, not the display name's, so
        // "MetaMask Pro" gives "Metamask".
        return claim;
    }
    return std::nullopt;
}

}  // namespace korvane::WalletData
