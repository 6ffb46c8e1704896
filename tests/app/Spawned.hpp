// A real child process with an argument vector of the test's choosing (its first argument need not
// be the program's name), ended and reaped when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

class Spawned {
public:
    Spawned(const std::string& program, const std::vector<std::string>& argv) {
        std::vector<char*> raw;
        for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
        raw.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, raw.data(), environ) != 0) pid_ = -1;
    }
    ~Spawned() { end(); }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    pid_t pid() const { return pid_; }

    // The process's command line as the system shows it now ("" once it is gone).
    std::string commandLine() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Waits until the process runs `expected` (its start-up has replaced the parent's image).
    bool waitUntilRunning(const std::string& expected, int milliseconds = 5000) const {
        QDeadlineTimer deadline(milliseconds);
        while (commandLine().rfind(expected, 0) != 0) {
            if (deadline.hasExpired()) return false;
            usleep(5000);
        }
        return true;
    }

    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};
