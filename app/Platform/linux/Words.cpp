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
    {"Then erase the Mac and reinstall macOS from Recovery. Do not restore from a Time Machine backup made after the "
     "infection.",
     "Then erase the computer and reinstall the operating system from trusted installation media. Do not restore "
     "from a backup made after the infection."},
    {"not readable without Full Disk Access; check System Settings > Privacy & Security > Screen Recording, "
     "Accessibility, Input Monitoring",
     "not readable: this system keeps no privacy permission database; check your desktop's settings and autostart "
     "entries for apps that record the screen, control the computer or read the keyboard"},
    {"Do this before you reinstall macOS. Once the Mac is wiped,",
     "Do this before you reinstall the operating system. Once the computer is wiped,"},
    {"leaves the Mac.", "leaves the computer."},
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
