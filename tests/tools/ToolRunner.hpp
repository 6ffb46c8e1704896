// Runs a command-line tool for a test: arguments without a shell, text on standard input,
// both outputs and the exit status captured.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane::testing {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
    nlohmann::json json() const { return nlohmann::json::parse(out); }
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& args, const std::string& input = "");

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

}  // namespace korvane::testing
