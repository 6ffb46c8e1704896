// The login item as an XDG autostart entry (~/.config/autostart/korvane.desktop). The entry's
// Exec is the absolute path of the running program, quoted as the desktop-entry format asks;
// the status is read back from the file, honouring Hidden=true and a switched-off
// X-GNOME-Autostart-enabled.
#include <QCoreApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

// A desktop entry's Exec argument: in double quotes, with `"`, `` ` ``, `$` and `\` escaped by a
// backslash, then every backslash doubled for the file's string escaping and `%` doubled for the
// field codes.
std::string quotedExec(const std::string& path) {
    std::string argument;
    for (const char c : path) {
        if (c == '\n' || c == '\r') continue;  // a line break would end the entry's line
        if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
        argument += c;
    }
    std::string value = "\"";
    for (const char c : argument) {
        if (c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    return value + "\"";
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

class AutostartEntry final : public LoginItem {
public:
    AutostartEntry(std::filesystem::path entry, std::filesystem::path executable)
        : entry_(std::move(entry)), executable_(std::move(executable)) {}

    bool setEnabled(bool enabled, std::string& error) override {
        std::error_code ec;
        if (!enabled) {
            std::filesystem::remove(entry_, ec);
            if (ec) error = ec.message();
            return !ec;
        }
        std::filesystem::create_directories(entry_.parent_path(), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        const std::string text = "[Desktop Entry]\nType=Application\nName=Korvane\n"
                                 "Comment=Guards your crypto against clipboard, download and startup tricks\n"
                                 "Exec=" + quotedExec(executable_.string()) + "\n"
                                 "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
        QSaveFile file(QString::fromStdString(entry_.string()));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
            !file.commit()) {
            error = file.errorString().toStdString();
            return false;
        }
        return true;
    }

    bool isEnabled() const override {
        std::ifstream in(entry_);
        if (!in) return false;
        bool inEntry = false;
        bool hasExec = false;
        std::string line;
        while (std::getline(in, line)) {
            line = trimmed(line);
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                inEntry = line == "[Desktop Entry]";
                continue;
            }
            if (!inEntry) continue;
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = trimmed(line.substr(0, equals));
            const std::string value = trimmed(line.substr(equals + 1));
            if (key == "Hidden" && value == "true") return false;
            if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
            if (key == "Exec" && !value.empty()) hasExec = true;
        }
        return hasExec;
    }

private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
};

}  // namespace

std::unique_ptr<LoginItem> makeLoginItem(std::filesystem::path entry, std::filesystem::path executable) {
    return std::make_unique<AutostartEntry>(std::move(entry), std::move(executable));
}

std::filesystem::path loginItemEntry() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/autostart/korvane.desktop";
}

LoginItem& loginItem() {
    static const auto instance = makeLoginItem(loginItemEntry(), QCoreApplication::applicationFilePath().toStdString());
    return *instance;
}

}  // namespace korvane::Platform
