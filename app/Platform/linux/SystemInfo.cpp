// The computer's and the system's names, and the Debian paths of the incident check's tools.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <fstream>
#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

std::string computerName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0) return {};
    name[HOST_NAME_MAX] = '\0';
    return name;
}

std::string systemName() {
    // PRETTY_NAME of os-release (the file in /etc, else the one the distribution ships), with the
    // quotes of its shell-like form removed.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            constexpr std::string_view key = "PRETTY_NAME=";
            if (line.rfind(key, 0) != 0) continue;
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

IncidentTools incidentTools() { return {"/bin/ps", "/usr/bin/lsof", "/usr/bin/sqlite3"}; }

namespace {
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}
}  // namespace

std::vector<std::string> privacySettingsCommand() {
    // GNOME's settings open at their privacy page; KDE's have no single privacy page, so they
    // open at their start.
    if (onPath("gnome-control-center")) return {"gnome-control-center", "privacy"};
    if (onPath("systemsettings")) return {"systemsettings"};
    return {};
}

}  // namespace korvane::Platform
