// Which clipboard managers a session runs, from the names on the session bus and the processes.
#include <algorithm>
#include <string_view>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

std::string_view programName(std::string_view args) {
    const auto end = args.find(' ');
    auto first = args.substr(0, end);
    const auto slash = first.rfind('/');
    return slash == std::string_view::npos ? first : first.substr(slash + 1);
}

bool hasArgument(std::string_view args, std::string_view word) {
    std::size_t at = 0;
    while ((at = args.find(word, at)) != std::string_view::npos) {
        const bool startOk = at == 0 || args[at - 1] == ' ' || args[at - 1] == '/';
        const bool endOk = at + word.size() == args.size() || args[at + word.size()] == ' ';
        if (startOk && endOk) return true;
        at += word.size();
    }
    return false;
}

}  // namespace

std::vector<ClipboardHistory::Manager> recognizeClipboardManagers(const std::vector<std::string>& busNames,
                                                                  const std::vector<ProcessList::Process>& processes) {
    const auto onBus = [&](std::string_view name) {
        return std::find(busNames.begin(), busNames.end(), name) != busNames.end();
    };
    const auto runs = [&](std::string_view program) {
        return std::any_of(processes.begin(), processes.end(),
                           [&](const ProcessList::Process& p) { return programName(p.args) == program; });
    };
    // wl-paste --watch feeding a history tool: "wl-paste --watch cliphist store".
    const auto watchFeeds = [&](std::string_view tool) {
        return std::any_of(processes.begin(), processes.end(), [&](const ProcessList::Process& p) {
            return programName(p.args) == "wl-paste" && hasArgument(p.args, "--watch") && hasArgument(p.args, tool);
        });
    };
    std::vector<ClipboardHistory::Manager> out;
    const auto add = [&](bool present, std::string name, bool canForget) {
        if (present) out.push_back({std::move(name), true, canForget});
    };
    // Klipper has no single delete: forget() only stops it restoring the cleared content.
    add(onBus("org.kde.klipper") || runs("klipper"), "Klipper", false);
    add(onBus("org.gnome.GPaste") || runs("gpaste-daemon"), "GPaste", true);
    add(onBus("org.gnome.zeitgeist.Engine") && runs("diodon"), "Diodon", true);
    add(runs("copyq"), "CopyQ", true);
    add(runs("parcellite"), "Parcellite", false);
    add(runs("clipit"), "ClipIt", false);
    add(runs("xfce4-clipman"), "xfce4-clipman", false);
    add(watchFeeds("cliphist"), "cliphist", true);
    add(watchFeeds("clipman"), "clipman", false);
    // A GNOME Shell extension: found by the object it exports on the shell's connection.
    add(onBus("io.elhan.Pano"), "Pano", false);
    return out;
}

}  // namespace korvane::Platform
