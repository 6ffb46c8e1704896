// Shared by the end-to-end tests: the X server and temporary HOME this process started, and
// running the programs that act as the user.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "AppTest.hpp"

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end (at most 10 s) with `input` on its standard input.
ProgramResult runProgram(const QString& program, const QStringList& arguments, const std::string& input = {});
// What `xclip -o` prints for the selection ("clipboard" or "primary"); nothing when it fails.
std::optional<std::string> xclipRead(const char* selection);
// Puts the text into the selection with xclip, which keeps serving it in the background.
void xclipWrite(const char* selection, const std::string& text);
