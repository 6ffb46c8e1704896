#include "core/ShellProfileAnalyzer.hpp"

#include "core/CommandAnalyzer.hpp"
#include "core/PatternScan.hpp"

namespace korvane::ShellProfileAnalyzer {

namespace {

std::string_view trimmedOfBlanks(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// Places and tools that start-up files of real users rarely name. The script in a hidden folder,
// `/\.[a-z0-9_-]+/.*\.(sh|py|scpt)`, is answered apart in one pass (hiddenFolderScript): as one
// pattern it re-scans the rest of the line for every hidden folder named, which takes quadratic
// time on one long line.
const Rx::Regex& suspiciousPattern() {
    static const Rx::Regex regex = Rx::make(
        R"((/tmp/|/var/folders/|/Library/Caches/|\.hidden|nohup|osascript|curl |wget |base64|\$\(curl|eval ))", true);
    return regex;
}

}  // namespace

bool hiddenFolderScript(const Rx::Subject& text) {
    static const Rx::Regex folder = Rx::make(R"(/\.[a-z0-9_-]+/)", true);
    static const Rx::Regex script = Rx::make(R"(\.(sh|py|scpt))", true);
    // "." stops at every line terminator the pattern engine knows.
    return PatternScan::followedBy(text, folder, script, u"\n\u000b\u000c\r\u0085\u2028\u2029");
}

bool isSuspicious(std::string_view text) {
    const Rx::Subject subject(text);
    return Rx::test(suspiciousPattern(), subject) || hiddenFolderScript(subject);
}

Assessment analyze(const std::vector<std::string>& addedLines, std::string_view file) {
    Assessment result;
    std::string text;
    for (const std::string& line : addedLines) {
        const std::string_view kept = trimmedOfBlanks(line);
        if (kept.empty() || kept.front() == '#') continue;
        if (!text.empty()) text += '\n';
        text += kept;
    }
    if (text.empty()) return result;
    const std::string name(file);

    const Assessment verdict = CommandAnalyzer::analyze(text);
    if (verdict.severity() == Severity::danger) {
        result.add(Signal(Severity::danger, "Startup file now runs a malware style command",
                          name + " was changed to run: " + std::string(Text::prefix(text, 160))));
        result.add(verdict.warnings());
        return result;
    }
    if (isSuspicious(text)) {
        result.add(Signal(Severity::danger, "Startup file runs something from a hidden or temporary location",
                          name + " now contains: " + std::string(Text::prefix(text, 160))));
        return result;
    }
    if (Text::endsWith(file, ".gitconfig") && Text::contains(text, "hooksPath")) {
        result.add(Signal(Severity::caution, "Global git hooks path changed",
                          "Every git command will now run scripts from the configured hooks folder. MacSync uses git "
                          "hooks to restart itself."));
        return result;
    }
    result.add(Signal(Severity::info, "Startup file changed", name + ": " + std::string(Text::prefix(text, 120))));
    return result;
}

}  // namespace korvane::ShellProfileAnalyzer
