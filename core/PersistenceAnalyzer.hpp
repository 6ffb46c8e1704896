// Grades one launch agent or launch daemon: labels and places known from malware, names that
// impersonate Apple or the Google updater, programs in temporary or hidden folders, scripts
// started at login, and the program's signature.
#pragma once

#include <string_view>
#include <unordered_set>

#include "core/Core.hpp"
#include "core/LaunchItemFacts.hpp"

namespace korvane::PersistenceAnalyzer {

// Program names that run scripts rather than being programs of their own.
const std::unordered_set<std::string_view>& interpreters();

// The program's file name, lower-cased, is an interpreter, with or without leading and trailing
// digits and dots ("python3.11", "ZSH", "node18"; not "pythonw").
bool isInterpreter(std::string_view programPath);

// home is the user's home folder (without a trailing slash): a leading "~" of a path stands for it.
Assessment analyze(const LaunchItemFacts& facts, std::string_view home);

}  // namespace korvane::PersistenceAnalyzer
