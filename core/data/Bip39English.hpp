// The BIP-39 English word list: 2048 words, one per line, "abandon" first and "zoo" last, exactly
// the bytes of core/data/bip39-english.txt (SHA-256
// 2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda).
#pragma once

#include <string_view>

namespace korvane::data {

std::string_view bip39English();

}  // namespace korvane::data
