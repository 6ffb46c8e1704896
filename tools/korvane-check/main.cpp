// korvane-check: the detection core from the command line. JSON on standard output; usage
// errors on standard error with exit status 2.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "KorvaneBuildInfo.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {

namespace {
std::vector<Subcommand>& registry() {
    static std::vector<Subcommand> list;
    return list;
}
}  // namespace

Registration::Registration(const Subcommand& subcommand) { registry().push_back(subcommand); }

const std::vector<Subcommand>& subcommands() {
    auto& list = registry();
    std::sort(list.begin(), list.end(), [](const Subcommand& a, const Subcommand& b) { return a.name < b.name; });
    return list;
}

std::optional<std::string> takeOption(std::vector<std::string>& args, std::string_view name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return value;
    }
    return std::nullopt;
}

bool takeFlag(std::vector<std::string>& args, std::string_view name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

void expectPositional(const std::vector<std::string>& args, std::size_t count, std::string_view usage) {
    for (const std::string& a : args)
        if (a.size() > 2 && a.rfind("--", 0) == 0) throw UsageError("unknown option " + a + "\nusage: korvane-check " + std::string(usage));
    if (args.size() != count) throw UsageError("usage: korvane-check " + std::string(usage));
}

std::string readAll(std::istream& in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string readFile(const std::string& path) {
    // A folder opens as a stream on Linux and fails only on the first read, with the library's
    // own message; name the mistake instead.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw UsageError(path + " is a folder, not a file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError("cannot read " + path);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw UsageError("cannot read " + path);
    return bytes;
}

nlohmann::json gradedJson(const Assessment& assessment) {
    return {{"assessment", toJson(assessment)}, {"severity", severity::rawValue(assessment.severity())}};
}

void printJson(std::ostream& out, const nlohmann::json& value) { out << Json::pretty(value) << '\n'; }

namespace {

void printHelp(std::ostream& out) {
    out << "usage: korvane-check [--threat-list FILE] COMMAND [ARGS]\n"
           "       korvane-check --help | --version\n\n"
           "  --threat-list FILE   install a threat list document (unsigned) before analysing\n"
           "  -h, --help           show this help and exit\n"
           "  --version            print the version and exit\n\ncommands:\n";
    for (const Subcommand& s : subcommands()) {
        std::string usage(s.usage);
        out << "  " << usage << std::string(usage.size() < 34 ? 34 - usage.size() : 1, ' ') << s.summary << '\n';
    }
    out << "\nexit status: 0 done (the verdict is in the JSON), 1 an unexpected failure,\n             2 a usage error or input that cannot be read\n";
}

int run(std::vector<std::string> args) {
    std::optional<std::string> threatList;
    while (!args.empty() && args.front().rfind("--", 0) == 0) {
        if (args.front() == "--help" || args.front() == "-h") {
            printHelp(std::cout);
            return 0;
        }
        if (args.front() == "--version") {
            std::cout << "korvane-check " << BuildInfo::version << '\n';
            return 0;
        }
        if (args.front() == "--threat-list") {
            if (args.size() < 2) throw UsageError("--threat-list needs a file");
            threatList = args[1];
            args.erase(args.begin(), args.begin() + 2);
            continue;
        }
        throw UsageError("unknown option " + args.front());
    }
    if (args.empty()) {
        printHelp(std::cerr);
        return 2;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    const auto& all = subcommands();
    auto it = std::find_if(all.begin(), all.end(), [&](const Subcommand& s) { return s.name == name; });
    if (it == all.end()) throw UsageError("unknown command " + name + " (see korvane-check --help)");

    if (threatList) {
        const std::string bytes = readFile(*threatList);
        try {
            ThreatIntel::shared().install(ThreatList::decode(bytes));
        } catch (const DecodeError& e) {
            throw UsageError(*threatList + " is not a readable threat list: " + e.what());
        }
    }
    Context context{std::move(args), std::cin, std::cout, std::cerr};
    return it->run(context);
}

}  // namespace
}  // namespace korvane::check

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        return korvane::check::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const korvane::check::UsageError& e) {
        std::cerr << "korvane-check: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "korvane-check: " << e.what() << '\n';
        return 1;
    }
}
