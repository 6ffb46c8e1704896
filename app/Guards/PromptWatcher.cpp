#include "app/Guards/PromptWatcher.hpp"

#include <QTimer>
#include <algorithm>
#include <array>
#include <string_view>

#include "core/Core.hpp"
#include "core/StandardFolders.hpp"

namespace korvane {
namespace {

using namespace std::string_view_literals;

const Rx::Regex& dialogRegex() {
    static const Rx::Regex regex = Rx::make(
        R"((display\s+dialog|displayDialog|display\s+alert|askpass|hidden\s+answer|with\s+hidden|default\s+answer|tkinter|NSSecureTextField|getpass))",
        true);
    return regex;
}

const Rx::Regex& passwordWords() {
    static const Rx::Regex regex = Rx::make(
        "(password|passcode|credential|wachtwoord|contrase\u00f1a|keychain|unlock|verify|verification|authenticat)",
        true);
    return regex;
}

// Developer tools keep their files in these folders; a script inside one of them is not "hidden",
// wherever the folder is. The standard per-user folders of the core's table are not either.
constexpr std::array kDeveloperFolders{
    ".pyenv"sv,   ".venv"sv,  ".local"sv,   ".nvm"sv,         ".cargo"sv,  ".rustup"sv,
    ".npm"sv,     ".conda"sv, ".asdf"sv,    ".vscode"sv,      ".cursor"sv, ".config"sv,
    ".cache"sv,   ".virtualenvs"sv, ".poetry"sv, ".bun"sv,    ".deno"sv,   ".homebrew"sv,
    ".claude"sv,  ".codex"sv, ".ollama"sv,  ".swiftpm"sv,     ".gradle"sv, ".m2"sv,
    // Their Linux counterparts: VSCodium's extensions, the editors' remote servers, PlatformIO's
    // Python environment, Homebrew on Linux.
    ".vscode-oss"sv, ".vscode-server"sv, ".vscodium-server"sv, ".cursor-server"sv, ".platformio"sv,
    ".linuxbrew"sv,
};

// Folders where malware drops what it runs.
constexpr std::array kDropFolders{"/tmp/"sv, "/var/folders/"sv, "/library/caches/"sv, "/users/shared/"sv, "/dev/shm/"sv};

// The programs Linux scripts use to draw dialogs (a fake password prompt among them), and the
// options of theirs that ask for typed input.
constexpr std::array kDialogTools{"zenity"sv, "kdialog"sv, "yad"sv};
constexpr std::array kInputOptions{"--entry"sv,    "--password"sv,    "--hide-text"sv, "--inputbox"sv,
                                   "--passwordbox"sv, "--newpassword"sv, "--form"sv};

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive tests for ASCII needles, without copying the command line: every process passes
// through them once a second.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == asciiLower(t); });
}

bool containsNoCase(std::string_view text, std::string_view needle) {
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char t, char n) { return asciiLower(t) == n; }) != text.end();
}

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// The first space-separated word of a command line: the program.
std::string_view program(std::string_view args) { return args.substr(0, args.find(' ')); }

// The last component of a path ("/usr/bin/python3" gives "python3").
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

bool isDialogTool(std::string_view args) {
    const std::string_view name = lastComponent(program(args));
    return std::any_of(kDialogTools.begin(), kDialogTools.end(), [&](std::string_view tool) {
        return name.size() == tool.size() && startsWithNoCase(name, tool);
    });
}

bool isInterpreter(std::string_view args) {
    return startsWithNoCase(args, "osascript") || containsNoCase(args, "/osascript ") ||
           startsWithNoCase(args, "python") || containsNoCase(args, "/python") ||
           startsWithNoCase(args, "/usr/bin/osascript");
}

// What an interpreter runs: the script file (its first argument that is not an option), or program
// text given on the command line (python -c, osascript -e). A script read from standard input
// ("-") or a module (python -m) is neither.
struct Runs {
    std::string script;
    std::vector<std::string_view> code;
};

void pythonRuns(const std::vector<std::string>& argv, Runs& runs) {
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string_view a = argv[i];
        if (a == "-") return;
        if (a == "--") {
            if (i + 1 < argv.size()) runs.script = argv[i + 1];
            return;
        }
        if (a.starts_with("--")) {
            if (a == "--check-hash-based-pycs") ++i;
            continue;
        }
        if (a.size() < 2 || a[0] != '-') {
            runs.script = argv[i];
            return;
        }
        // A cluster of one-letter flags; c, m, W and X take the rest of it, or the next argument.
        for (std::size_t j = 1; j < a.size(); ++j) {
            const char flag = a[j];
            if (flag != 'c' && flag != 'm' && flag != 'W' && flag != 'X') continue;
            std::string_view value = a.substr(j + 1);
            if (value.empty() && i + 1 < argv.size()) value = argv[++i];
            if (flag == 'c') runs.code.push_back(value);
            if (flag == 'c' || flag == 'm') return;
            break;
        }
    }
}

void osascriptRuns(const std::vector<std::string>& argv, Runs& runs) {
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string_view a = argv[i];
        if (a == "-e" || a == "-l" || a == "-s") {
            if (i + 1 < argv.size() && a == "-e") runs.code.push_back(argv[i + 1]);
            ++i;
        } else if (a == "-i") {
            continue;
        } else if (a == "-") {
            return;
        } else {
            runs.script = argv[i];
            return;
        }
    }
}

// The arguments from the interpreter on: "env" with its options and assignments in front of it is
// passed over.
std::vector<std::string> argumentsOf(const PromptWatcher::Process& process) {
    std::vector<std::string> argv = process.arguments;
    if (argv.empty())
        for (std::size_t start = 0; start < process.args.size();) {
            const std::size_t end = std::min(process.args.find(' ', start), process.args.size());
            if (end > start) argv.emplace_back(process.args, start, end - start);
            start = end + 1;
        }
    if (!argv.empty() && lastComponent(argv[0]) == "env") {
        std::size_t first = 1;
        while (first < argv.size() && (argv[first].starts_with('-') || argv[first].find('=') != std::string::npos)) ++first;
        argv.erase(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(std::min(first, argv.size())));
    }
    return argv;
}

bool inDropFolder(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    return std::any_of(kDropFolders.begin(), kDropFolders.end(), [&](std::string_view f) { return contains(lower, f); });
}

// A dot-folder outside the standard folders that is not a developer tool's own. Each dot-named
// component counts: a hidden folder inside a tool's folder is still hidden.
bool inHiddenFolder(std::string_view path, std::string_view home) {
    const auto isDeveloperFolder = [](std::string_view component) {
        return std::any_of(kDeveloperFolders.begin(), kDeveloperFolders.end(), [&](std::string_view name) {
            return component.size() == name.size() && startsWithNoCase(component, name);
        });
    };
    std::string_view rest = path;
    for (auto hidden = StandardFolders::hiddenComponent(rest, home); hidden;
         hidden = StandardFolders::hiddenComponent(rest, {})) {
        if (!isDeveloperFolder(*hidden)) return true;
        rest.remove_prefix(static_cast<std::size_t>(hidden->data() - rest.data()) + hidden->size());
    }
    return false;
}

std::string parentName(const PromptWatcher::Process& process, const std::vector<PromptWatcher::Process>& all) {
    const auto parent = std::find_if(all.begin(), all.end(),
                                     [&](const PromptWatcher::Process& p) { return p.pid == process.ppid; });
    if (parent == all.end()) return "unknown";
    return std::string(lastComponent(program(parent->args)));
}

}  // namespace

PromptWatcher::PromptWatcher() : PromptWatcher(Settings{}) {}

PromptWatcher::PromptWatcher(Settings settings) : settings_(std::move(settings)), queue_(".prompts") {
    if (!settings_.listProcesses) settings_.listProcesses = [] { return Platform::processList().list(); };
    if (!settings_.describe) settings_.describe = [](Process& process) { Platform::processList().describe(process); };
    if (!settings_.home) settings_.home = Platform::folders().home().string();
}

PromptWatcher::~PromptWatcher() {
    queue_.sync([this] { running_ = false; });
}

void PromptWatcher::start() {
    queue_.post([this] {
        if (running_) return;
        running_ = true;
        timer_ = new QTimer(queue_.context());
        timer_->setTimerType(Qt::PreciseTimer);
        // The first tick comes after the first delay; from then on the timer repeats at the interval.
        QObject::connect(timer_, &QTimer::timeout, queue_.context(), [this] {
            if (timer_->interval() != static_cast<int>(settings_.interval.count())) timer_->setInterval(settings_.interval);
            poll();
        });
        timer_->start(settings_.firstDelay);
    });
}

void PromptWatcher::stop() {
    queue_.post([this] {
        running_ = false;
        delete timer_;
        timer_ = nullptr;
    });
}

void PromptWatcher::pollNow() {
    queue_.sync([this] { poll(); });
}

bool PromptWatcher::isCandidate(const Process& process) {
    return isDialogTool(process.args) || isInterpreter(process.args);
}

std::optional<std::pair<Finding, Presentation>> PromptWatcher::assess(const Process& process,
                                                                      const std::vector<Process>& all,
                                                                      std::string_view home) {
    const std::string_view args = process.args;
    const bool dialogTool = isDialogTool(args);
    if (!dialogTool && !isInterpreter(args)) return std::nullopt;

    const std::string lower = Text::lowercased(args);
    const Rx::Subject subject(args);
    bool dialog = Rx::test(dialogRegex(), subject);
    if (dialogTool && std::any_of(kInputOptions.begin(), kInputOptions.end(),
                                  [&](std::string_view option) { return contains(lower, option); }))
        dialog = true;
    // Where the program and the script it runs live decide, not any file named on the line: a
    // script given a temporary file to work on runs from where it is.
    const std::vector<std::string> argv = argumentsOf(process);
    Runs runs;
    if (!dialogTool && !argv.empty()) {
        if (containsNoCase(lastComponent(argv[0]), "osascript")) osascriptRuns(argv, runs);
        else pythonRuns(argv, runs);
    }
    if (!runs.script.empty() && runs.script.front() != '/' && !process.workingFolder.empty())
        runs.script = process.workingFolder + "/" + runs.script;
    const std::string_view executable = argv.empty() ? std::string_view{} : std::string_view(argv[0]);
    const bool droppedScript = inDropFolder(executable) || (!runs.script.empty() && inDropFolder(runs.script)) ||
                               std::any_of(runs.code.begin(), runs.code.end(), inDropFolder);
    const bool hidden = inHiddenFolder(executable, home) || (!runs.script.empty() && inHiddenFolder(runs.script, home));
    if (!droppedScript && !hidden && !dialog) return std::nullopt;

    const bool password = contains(lower, "hidden answer") || contains(lower, "with hidden") ||
                          contains(lower, "getpass") || contains(lower, "nssecuretextfield") ||
                          (dialogTool && contains(lower, "--hide-text")) || Rx::test(passwordWords(), subject);
    const Severity severity = password || !dialog ? Severity::danger : Severity::caution;
    const std::string parent = parentName(process, all);

    std::vector<Signal> signals;
    if (severity == Severity::danger) {
        signals.emplace_back(
            Severity::danger,
            password ? "A script is showing a password prompt" : "A script from a temporary folder is running",
            Platform::localWords("macOS never asks for your password through a script. Dialogs like \"System needs "
                                 "your password to fix audio\" or \"unexpected system error\" come from malware that "
                                 "wants your Keychain."));
        signals.emplace_back(Severity::danger, "Do not type anything into it",
                             "Close the dialog with Cancel. Then run the exposure scan and the incident check.");
    } else {
        signals.emplace_back(Severity::caution, "A script is showing a dialog",
                             "Could be a legitimate automation. If it asks for a password or a recovery phrase, "
                             "cancel it.");
    }
    signals.emplace_back(Severity::info, "Started by " + parent,
                         "Process " + std::to_string(process.pid) + ": " + std::string(Text::prefix(args, 200)));

    const bool danger = severity == Severity::danger;
    Finding finding(FindingSource::persistence, severity,
                    danger ? "Fake password prompt detected" : "Script dialog detected", "From " + parent,
                    std::move(signals));
    return std::pair{std::move(finding), danger ? Presentation::panel : Presentation::notify};
}

void PromptWatcher::poll() {
    if (!running_) return;
    const std::vector<Process> all = settings_.listProcesses();
    std::unordered_set<std::int32_t> alive;
    alive.reserve(all.size());
    for (const Process& process : all) {
        alive.insert(process.pid);
        if (reported_.contains(process.pid) || !isCandidate(process)) continue;
        Process described = process;
        settings_.describe(described);
        auto result = assess(described, all, *settings_.home);
        if (!result) continue;
        reported_.insert(process.pid);
        Q_EMIT finding(std::move(result->first), result->second);
    }
    // Forget processes that ended, so that an identifier used again later can be reported again.
    std::erase_if(reported_, [&](std::int32_t pid) { return !alive.contains(pid); });
}

}  // namespace korvane
