// The operating-system services the application uses, as small interfaces with no Qt types in
// them. Each service has one accessor returning the process-wide implementation for the platform
// the program is built for (posix/ and linux/ here; macos/ lists what the Mac side needs).
//
// Adding a service: declare its interface and accessor below, implement the accessor in one new
// file under posix/ (shared by Linux and macOS), linux/ (no Qt) or linux/qt/ (through Qt), listed
// by name in app/Platform/CMakeLists.txt; no other service changes. Services without Qt are in
// KorvanePlatform (usable by code that has no GUI); those through Qt are in KorvanePlatformQt.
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
    virtual std::filesystem::path documents() const = 0;
    virtual std::filesystem::path pictures() const = 0;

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
    // The marker of content a password manager copied and asked nobody to read or keep. The
    // systems' own markers for it are reported under this name.
    static constexpr std::string_view kConcealedType = "org.nspasteboard.ConcealedType";

    virtual ~Pasteboard() = default;
    // Moves forward whenever the clipboard's content changes (also when this process changes it).
    virtual std::int64_t changeCount() = 0;
    // The type identifiers of the current content (MIME formats on Linux), with kConcealedType
    // added when the content carries the system's concealed marker.
    virtual std::vector<std::string> types() = 0;
    // The plain text of the current content; nothing when it has none.
    virtual std::optional<std::string> text() = 0;
    // Empties the clipboard. Where the system keeps a second selection that every program can
    // paste (PRIMARY on X11), it is emptied too while it holds the same text as the clipboard,
    // and left alone when it holds something else.
    virtual void clear() = 0;
    // Called on the main thread after each change of the content, once the count has moved; one
    // handler at a time, an empty function removes it. Systems that cannot tell never call it.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

// The application in front and what the user selected in it, read through the system's
// accessibility interface (AT-SPI on Linux).
class Accessibility {
public:
    struct Application {
        // The system's identifier of the application, in the Mac's bundle-identifier form
        // ("org.chromium.Chromium"); on X11 mapped from the window class, empty when unknown.
        std::string bundleIdentifier;
        std::optional<std::string> localizedName;
        std::int64_t processIdentifier = 0;
    };

    virtual ~Accessibility() = default;
    // True when this process can read other applications' accessibility trees now.
    virtual bool isTrusted() = 0;
    // The application owning the active window; nothing when there is none or it is unknown.
    virtual std::optional<Application> frontmostApplication() = 0;
    // The selected text of the process's focused element, else the first non-empty selection
    // among its first `childLimit` children; nothing when there is no focused element, the reads
    // fail or take too long in all, or nothing is selected. May wait on other processes: call it
    // off the main thread.
    virtual std::optional<std::string> selectedText(std::int64_t processIdentifier, std::size_t childLimit) = 0;
    // Opens the system's page for granting (or switching on) accessibility.
    virtual void openSettings() = 0;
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

// The running processes of every user, as `ps -axo pid=,ppid=,args=` lists them.
class ProcessList {
public:
    virtual ~ProcessList() = default;
    struct Process {
        std::int32_t pid = 0;
        std::int32_t ppid = 0;  // the parent's identifier
        std::string args;       // the command line, its arguments separated by spaces
        // Filled in only on request (describe): each argument whole, spaces kept, and the folder
        // the process works in. Empty when unknown.
        std::vector<std::string> arguments{};
        std::string workingFolder{};
        bool operator==(const Process&) const = default;
    };
    // Every process in the system's order. Empty when the list cannot be had at all; a process
    // that ends while being read is left out. Safe from any thread; starts no process.
    virtual std::vector<Process> list() = 0;
    // Fills in `arguments` and `workingFolder` of one listed process, as far as they can be read
    // (not when the process has ended, nor another user's working folder). Safe from any thread.
    virtual void describe(Process& /*process*/) {}
};

// The processes in the output of `ps -axo pid=,ppid=,args=`: one per line, blanks trimmed, the
// identifier and the parent's identifier as decimal 32-bit numbers separated by runs of spaces,
// then one space and the command line. Lines of any other shape are skipped.
std::vector<ProcessList::Process> parseProcessLines(std::string_view text);

// The clipboard managers running in the session: programs that keep a history of everything
// copied (most of them on disk) and may put a cleared text back on the clipboard.
class ClipboardHistory {
public:
    struct Manager {
        std::string name;                // "GPaste", "CopyQ" …
        bool keepsHistoryOnDisk = false;
        bool canForget = false;          // forget() can remove one entry from it
        bool operator==(const Manager&) const = default;
    };
    virtual ~ClipboardHistory() = default;
    // The managers present now, found by their bus names and process names.
    virtual std::vector<Manager> running() = 0;
    // Removes the entries equal to text from every running manager that offers a way, and tells
    // those that only restore (Klipper) to drop their current content. The names of the managers
    // that were asked and answered.
    virtual std::vector<std::string> forget(const std::string& text) = 0;
};

// The managers that the given bus names and processes show, each once, in a fixed order. Pano,
// which has no name of its own, is shown by "io.elhan.Pano" among the names.
std::vector<ClipboardHistory::Manager> recognizeClipboardManagers(const std::vector<std::string>& busNames,
                                                                  const std::vector<ProcessList::Process>& processes);

// The application's own texts say what is true on the system they run on: a text written for the
// Mac ("Show in Finder", "this Mac") comes back in this system's words ("Show in Files", "this
// computer"). Every phrase of the platform's table is replaced wherever it occurs; other text is
// returned unchanged. Applied where the application builds its texts, never to the detection
// core's texts. One table per system (linux/Words.cpp); a new phrase is a new row there.
std::string localWords(std::string_view text);

// This computer's name as the system gives it (the host name); empty when it has none.
std::string computerName();
// Names the calling thread as debuggers and `top -H` show it (cut to what the system keeps).
void nameThisThread(std::string_view name);
// The operating system's own name and version, as it presents itself ("Debian GNU/Linux 12
// (bookworm)"); empty when unknown.
std::string systemName();
// The program and arguments that open the desktop's privacy settings; empty where no desktop
// settings program is installed.
std::vector<std::string> privacySettingsCommand();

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
Accessibility& accessibility();
SystemLog& systemLog();
DownloadOrigins& downloadOrigins();
ProcessList& processList();
LoginItem& loginItem();
// The file loginItem() keeps its entry in.
std::filesystem::path loginItemEntry();
// A login item for `executable` kept in the entry file `entry` (tests use their own folder).
std::unique_ptr<LoginItem> makeLoginItem(std::filesystem::path entry, std::filesystem::path executable);

// Text in images. Safe to call from several threads at once (each thread gets its own engine).
class TextRecognition {
public:
    virtual ~TextRecognition() = default;
    // The text of the file's first image as TextLayout::readings writes it (lines joined with
    // line feeds; where the image has columns side by side, a second reading column by column
    // after a form feed): fast reads the image as it is; accurate reads a cleaned-up copy (grey,
    // twice the size, black on white). Nothing when no reader takes the image or recognition fails.
    virtual std::optional<std::string> recognize(const std::filesystem::path& image, bool accurate) = 0;
    // Answers whether the text read so far is all a caller needs.
    using Enough = std::function<bool(const std::string& textSoFar)>;
    // The fast text, read line by line (the longest lines first, as they hold the most words)
    // and only until `enough` answers true: the text then holds the lines read so far, in reading
    // order. All of it when `enough` never does. Lines may read slightly differently from
    // `recognize`'s whole-page reading.
    virtual std::optional<std::string> recognizeUntil(const std::filesystem::path& image, const Enough& /*enough*/) {
        return recognize(image, false);
    }
};
TextRecognition& textRecognition();
ClipboardHistory& clipboardHistory();

// The desktop's preference for light or dark windows (on Linux the freedesktop settings portal's
// "color-scheme" in "org.freedesktop.appearance").
class Appearance {
public:
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };
    virtual ~Appearance() = default;
    // Asks for the preference without waiting and follows it: `changed` runs on the main thread
    // with the first answer and again after every change. A desktop with no service that answers
    // gives noPreference once. One handler at a time; a later call replaces it, an empty one stops.
    virtual void watch(std::function<void(ColorScheme)> changed) = 0;
};
// A new watcher; the composition root keeps one for the process, tests start one per case.
std::unique_ptr<Appearance> makeAppearance();

// Streams a regular file to consume, piece by piece, without waiting: the open does not block, so
// a FIFO or device put in the place of a file (an archive can carry one) fails at once instead of
// hanging the caller until someone writes to it. False when the path is not a regular file, cannot
// be read, or holds more than maxBytes bytes (also when it grows past them while being read); the
// pieces consumed until then are not taken back.
bool readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                     const std::function<void(std::string_view piece)>& consume);
// The first maxBytes bytes of a regular file (all of a shorter one), opened as readRegularFile
// opens it; nothing when the path is not a regular file or cannot be read.
std::optional<std::string> readRegularFileHead(const std::filesystem::path& file, std::size_t maxBytes);

// The content of a regular file of at most `limit` bytes; of a larger one its first and its last
// limit/2 bytes, joined by a line feed (padding cannot push what matters out of reach). Nothing
// when the path is not a regular file or cannot be read. Never blocks on a FIFO.
std::optional<std::string> readFileEnds(const std::filesystem::path& file, std::size_t limit);

// The last `lastBytes` bytes of a regular file (the whole file when it is smaller), opened as
// readRegularFile opens it, so a FIFO at the name fails at once. Memory and reading stay within
// `lastBytes` however large the file is; `skipped`, when given, is set to the number of bytes
// before the part read. False, with `out` empty, when the path is not a regular file or cannot be
// read.
bool readRegularFileTail(const std::filesystem::path& file, std::uintmax_t lastBytes, std::string& out,
                         std::uintmax_t* skipped = nullptr);

// Writes a new file beside `path` readable and writable by its owner alone, flushes it to disk and
// renames it over `path`: readers see the old or the new content, and a symbolic link at `path` is
// replaced, never written through. False, with nothing left behind, when any step fails.
// The new file's name is privateWritePrefix(path) followed by six letters or digits.
bool writeFilePrivately(const std::filesystem::path& path, std::string_view bytes);
// The start of the temporary names writeFilePrivately uses for `path`: "." + its name + ".korvane-".
// Distinct enough that cleaning up after an interrupted write never touches a user's own file.
std::string privateWritePrefix(const std::filesystem::path& path);

// The steps of starting a child process with posix_spawn that differ between systems.
namespace Spawn {
// A pipe whose two ends are close-on-exec from the moment they exist, so that a child started by
// another thread at the same time cannot inherit them. False, with errno set, on failure.
bool makePipe(int fds[2]);
// Makes the described child keep no descriptor above 2 other than those the actions place on
// 0, 1 and 2. Call after setting the attributes' other flags. 0, or an errno value.
int closeOtherDescriptors(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes);
}  // namespace Spawn

// Installed copies of applications where this system puts them: desktop entries in the XDG data
// folders (user, system, Flatpak exports, Snap) resolved to the program they start (through a shell
// wrapper to the program it runs), AppImages in the usual folders, apps unpacked under /opt. And
// what stands for a valid signature there: the package manager's own record of the files.
namespace InstalledApps {

enum class Origin { package, flatpak, appImage, unpacked };

struct Install {
    std::string name;                              // the name it was found under
    std::filesystem::path program;                 // the program it starts
    std::optional<std::filesystem::path> payload;  // code kept outside the program (Electron's app.asar)
    Origin origin = Origin::unpacked;
    std::optional<std::string> version;
    std::optional<std::string> package;  // the Debian package that installed it, or the Flatpak app
    std::optional<std::string> commit;   // a Flatpak app's deployed commit
};

// Where to look: system locations below root, the user's under home.
struct Places {
    std::filesystem::path root = "/";
    std::filesystem::path home;
};

// Every install of each name (exact desktop entry Name; AppImage and /opt folder names compared
// without case, spaces, dashes, underscores or dots), one per program, in name order.
std::vector<Install> find(const std::vector<std::string>& names, const Places& places);

// The Debian package that owns a file (an absolute path below root) as dpkg records it.
struct PackageRecord {
    std::string package;
    std::optional<std::string> version;
    std::optional<std::string> maintainer;
    // Whether each file asked about has the MD5 the package recorded for it; false for a file the
    // package does not list.
    bool filesMatch = false;
};
std::optional<PackageRecord> debianRecord(const std::filesystem::path& root, const std::filesystem::path& program,
                                          const std::vector<std::filesystem::path>& files);

}  // namespace InstalledApps

}  // namespace korvane::Platform
