// The exposure scan's constant tables: official wallet extension IDs, wallet brand names, the
// browsers and the applications it looks for, and the file types it reads.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane::WalletData {

// Chrome Web Store extension ID -> wallet name.
const std::unordered_map<std::string, std::string>& knownWalletExtensions();
// Wallet names in lower case; the first one contained in a display name is the one it claims.
const std::vector<std::string_view>& walletBrandNames();
// Claimed wallet name -> the wallet's official Firefox add-on IDs.
const std::unordered_map<std::string, std::set<std::string>>& firefoxWalletIDs();

struct Browser {
    std::string_view name;
    std::string_view folder;  // relative to the home folder; empty when the browser has no Linux build
};
// Chromium-family browsers in the order their results are listed.
const std::vector<Browser>& browsers();
// Firefox's profiles folder, relative to the home folder.
inline constexpr std::string_view firefoxProfiles = ".mozilla/firefox";

// Desktop wallet and trading applications, without ".app", in the order they are checked.
const std::vector<std::string_view>& applications();

// File-name extensions (lower case, without the dot) read as text and as images.
bool isTextExtension(std::string_view extension);
bool isImageExtension(std::string_view extension);

// The wallet a display name claims ("MetaMask Pro" -> "Metamask"); nothing when it names none.
std::optional<std::string> walletNameClaimed(std::string_view displayName);

}  // namespace korvane::WalletData
