// The Linux build's words for the application's texts written for the Mac.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

// Longer phrases first where one contains another, so the longer one wins.
constexpr std::pair<std::string_view, std::string_view> kWords[] = {
    {"Restart your Mac", "Restart your computer"},
    {"macOS never asks for your password through a script.",
     "Your system never asks for your password through a script."},
    {"wants your Keychain", "wants your keyring"},
    {"macOS password dialogs", "system password dialogs"},
    {"Show in Finder", "Show in Files"},
    {"most Mac stealers", "most stealers"},
    {"this Mac", "this computer"},
    {"This Mac", "This computer"},
    {"your Mac", "your computer"},
    {"Your Mac", "Your computer"},
    {"\u2318,", "Ctrl+,"},
    {"\u2318Q", "Ctrl+Q"},
    {"Mac infostealers", "Infostealers"},
    {"another Mac", "another computer"},
};

}  // namespace

std::string localWords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : kWords) {
            if (text.substr(i, from.size()) == from) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace korvane::Platform
