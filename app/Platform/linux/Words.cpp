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
    {"Checks use Apple's own tools", "Checks use the system's own tools"},
    {"Signatures and notarization are checked with codesign and spctl. Text in screenshots is read with on-device "
     "Vision.",
     "Signatures and packages are checked with the system's own tools. Text in screenshots is read on this computer."},
    {"Download and install updates in the background. Updates are signed and notarized by Ambrith.",
     "Your system's package manager keeps Korvane up to date."},
    {"Needs the Accessibility permission;",
     "Needs accessibility switched on for the session (a browser already running must be restarted before its page "
     "text can be read);"},
    {"launch agents, launch daemons, shell startup files and git hooks",
     "autostart entries, systemd user units, shell startup files and git hooks"},
    {"imitate a macOS password dialog", "imitate a system password dialog"},
    {"Show a macOS notification", "Show a desktop notification"},
    {"your macOS version", "your system's name and version"},
    {"baselines in Finder", "baselines in the file manager"},
    {"macOS will ask you to allow each one.", "Korvane checks each one with your system."},
    {"for Macs that hold crypto", "for computers that hold crypto"},
    {"a pasted Terminal command", "a pasted terminal command"},
    {"a Mac you are sure about", "a computer you are sure about"},
    {"most Mac infostealers", "most infostealers"},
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

// Scans the text once from left to right and, at each position, tries kWords in table order,
// taking the first phrase that starts there. So table order settles overlaps: in "Restart your Mac
// now", the match at position 0 is "Restart your Mac", giving "Restart your computer now" before
// "your Mac" is ever tried. Matching is byte-wise and case-sensitive, and empty input returns an
// empty string.
std::string localWords(std::string_view text) {
    std::string out;
    // Replacements can be longer than their phrases, so this size is only a starting capacity and
    // the string may still grow.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : kWords) {
            // substr clamps at the end of the text, so a phrase longer than what remains just
            // compares unequal rather than reading past it.
            if (text.substr(i, from.size()) == from) {
                out += to;
                // Jumping past the whole source phrase means the words inside it are not matched
                // again. Text already substituted is never scanned again either, since only the
                // input is searched.
                i += from.size();
                replaced = true;
                break;
            }
        }
        // With no match here, one byte is copied as is. A multi-byte UTF-8 character is copied
        // intact byte by byte, and the ⌘ entries still match because they compare as byte
        // sequences.
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace korvane::Platform
