// The operating-system services the application uses, as small interfaces with no Qt types in
// them. Each service has one accessor returning the process-wide implementation for the platform
// the program is built for (posix/ and linux/ here; macos/ lists what the Mac side needs).
//
// Adding a service: declare its interface and accessor below, implement the accessor in one new
// file under posix/ (shared by Linux and macOS), linux/ (no Qt) or linux/qt/ (through Qt). The
// build picks the file up; no other service changes. Services without Qt are in the library
// KorvanePlatform (usable by code that has no GUI); those through Qt are in KorvaneApp.
#pragma once

#include <spawn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Platform {

// The user's folders, and the root under which absolute system locations are resolved.
class Folders {
public:
    virtual ~Folders() = default;
    // The user's application-support location, without the application's own subfolder.
    virtual std::filesystem::path applicationSupport() const = 0;
    virtual std::filesystem::path home() const = 0;
    virtual std::filesystem::path downloads() const = 0;
    virtual std::filesystem::path desktop() const = 0;
    virtual std::filesystem::path temporary() const = 0;

    // "/" unless changed; tests point it at a temporary folder.
    virtual std::filesystem::path root() const = 0;
    virtual void setRoot(std::filesystem::path root) = 0;
    // An absolute location such as "/Library/LaunchAgents" below root().
    std::filesystem::path system(std::string_view absolute) const;
};

// System notifications.
class Notifications {
public:
    virtual ~Notifications() = default;
    // Asks for permission, or on systems without permissions checks that a notification service
    // answers. True when notifications can be delivered as far as can be told.
    virtual bool setUp() = 0;
    // Submits a notification with the default sound now; the outcome is not reported.
    virtual void post(const std::string& title, const std::string& body) = 0;
};

// The desktop's file manager and URL handling.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Moves a file or folder to the user's Trash; false when it could not.
    virtual bool moveToTrash(const std::filesystem::path& path) = 0;
    // Opens a file-manager window with the item selected (or at least its folder).
    virtual void reveal(const std::filesystem::path& path) = 0;
    // Opens a URL (web page, settings page, file) with the desktop's handler.
    virtual bool open(const std::string& url) = 0;
};

// The general clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void clear() = 0;
};

// Problems the user cannot act on: one line in the system log.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    // Writes "Korvane: " followed by the message.
    virtual void write(std::string_view message) = 0;
};

// Starting the application at login: on Linux the XDG autostart entry
// ~/.config/autostart/korvane.desktop.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Registers (true) or removes (false) the entry. False with a description of the error when
    // that failed.
    virtual bool setEnabled(bool enabled, std::string& error) = 0;
    // Whether the system would start the application at login, read back from the system.
    virtual bool isEnabled() const = 0;
};

// Where a downloaded file came from, as the system recorded it beside the file (extended
// attributes written by browsers and download tools).
class DownloadOrigins {
public:
    virtual ~DownloadOrigins() = default;
    struct Record {
        // Addresses stored as plain texts, in their order (download address first). Empty texts
        // are kept; the caller drops them.
        std::vector<std::string> addresses;
        // Addresses stored as the bytes of a property list (an array of texts), for the caller to
        // decode. Absent where the system stores plain texts or nothing was recorded.
        std::optional<std::string> propertyList;
    };
    // Follows symbolic links. A file without the attributes, or one that cannot be read, gives an
    // empty record.
    virtual Record read(const std::filesystem::path& file) = 0;
};

// The application's own texts say what is true on the system they run on: a text written for the
// Mac ("Show in Finder", "this Mac") comes back in this system's words ("Show in Files", "this
// computer"). Every phrase of the platform's table is replaced wherever it occurs; other text is
// returned unchanged. Applied where the application builds its texts, never to the detection
// core's texts. One table per system (linux/Words.cpp); a new phrase is a new row there.
std::string localWords(std::string_view text);

// This computer's name as the system gives it (the host name); empty when it has none.
std::string computerName();
// The operating system's own name and version, as it presents itself ("Debian GNU/Linux 12
// (bookworm)"); empty when unknown.
std::string systemName();

// Where the tools the incident check runs are installed on this system.
struct IncidentTools {
    std::string ps;       // the process list
    std::string lsof;     // open network connections
    std::string sqlite3;  // the privacy-permission database
};
IncidentTools incidentTools();

Folders& folders();
Notifications& notifications();
Workspace& workspace();
Pasteboard& pasteboard();
SystemLog& systemLog();
DownloadOrigins& downloadOrigins();
LoginItem& loginItem();
// A login item for `executable` kept in the entry file `entry` (tests use their own folder).
std::unique_ptr<LoginItem> makeLoginItem(std::filesystem::path entry, std::filesystem::path executable);

// Streams a regular file to consume, piece by piece, without waiting: the open does not block, so
// a FIFO or device put in the place of a file (an archive can carry one) fails at once instead of
// hanging the caller until someone writes to it. False when the path is not a regular file, cannot
// be read, or holds more than maxBytes bytes (also when it grows past them while being read); the
// pieces consumed until then are not taken back.
bool readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                     const std::function<void(std::string_view piece)>& consume);

// Writes a new file beside `path` readable and writable by its owner alone, flushes it to disk and
// renames it over `path`: readers see the old or the new content, and a symbolic link at `path` is
// replaced, never written through. False, with nothing left behind, when any step fails.
bool writeFilePrivately(const std::filesystem::path& path, std::string_view bytes);

// The steps of starting a child process with posix_spawn that differ between systems.
namespace Spawn {
// A pipe whose two ends are close-on-exec from the moment they exist, so that a child started by
// another thread at the same time cannot inherit them. False, with errno set, on failure.
bool makePipe(int fds[2]);
// Makes the described child keep no descriptor above 2 other than those the actions place on
// 0, 1 and 2. Call after setting the attributes' other flags. 0, or an errno value.
int closeOtherDescriptors(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes);
}  // namespace Spawn

}  // namespace korvane::Platform
