// The frame of korvane-check: subcommands register themselves here, one source file each.
#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

namespace korvane::check {

// A mistake in how the tool was called: message on standard error, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    std::vector<std::string> args;  // the arguments after the subcommand's name
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

struct Subcommand {
    std::string_view name;
    std::string_view usage;    // e.g. "link TEXT"
    std::string_view summary;  // one line for the help text
    int (*run)(Context&);
};

const std::vector<Subcommand>& subcommands();

// A static instance in a subcommand's source file adds it to the tool.
struct Registration {
    explicit Registration(const Subcommand& subcommand);
};

// Small argument helpers shared by the subcommands.
// Removes "--name VALUE" from args and returns VALUE; empty optional when absent.
std::optional<std::string> takeOption(std::vector<std::string>& args, std::string_view name);
// Removes "--name" from args; true when it was there.
bool takeFlag(std::vector<std::string>& args, std::string_view name);
// Throws UsageError unless exactly count positional arguments remain.
void expectPositional(const std::vector<std::string>& args, std::size_t count, std::string_view usage);

// Everything on the stream, as bytes.
std::string readAll(std::istream& in);
// Everything in the file, as bytes; throws UsageError naming the file when it does not read.
std::string readFile(const std::string& path);
// {"assessment": …, "severity": N}: how every grading subcommand reports its verdict; callers add
// their own keys beside these.
nlohmann::json gradedJson(const Assessment& assessment);
// Prints a JSON value, indented, followed by a line feed.
void printJson(std::ostream& out, const nlohmann::json& value);

}  // namespace korvane::check
