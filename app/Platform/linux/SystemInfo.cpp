// The computer's and the system's names, and the Debian paths of the incident check's tools.
#include <unistd.h>

#include <climits>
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

}  // namespace korvane::Platform
