#include "app/System/Shell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <system_error>

#include "app/Platform/Platform.hpp"
#include "core/Core.hpp"

extern char** environ;

namespace korvane::Shell {

std::string Result::out() const {
    return Text::validUTF8(stdout);
}
std::string Result::err() const {
    return Text::validUTF8(stderr);
}

namespace {

using Clock = std::chrono::steady_clock;

// One end of a pipe, closed with the object.
class Fd {
public:
    Fd() = default;
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int* address() { return &fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read, write;
    bool open() {
        int fds[2];
        if (!Platform::Spawn::makePipe(fds)) return false;
        *read.address() = fds[0];
        *write.address() = fds[1];
        return true;
    }
};

// One posix_spawn setting object (file actions or attributes), destroyed with its owner when its
// initialisation succeeded.
template <typename T, int (*init)(T*), int (*destroy)(T*)>
class SpawnSetting {
public:
    SpawnSetting() { ok_ = init(&value_) == 0; }
    ~SpawnSetting() {
        if (ok_) destroy(&value_);
    }
    SpawnSetting(const SpawnSetting&) = delete;
    SpawnSetting& operator=(const SpawnSetting&) = delete;
    bool ok() const { return ok_; }
    T& get() { return value_; }

private:
    T value_;
    bool ok_ = false;
};

using SpawnActions =
    SpawnSetting<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnSetting<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

Result notStarted(const std::string& why) {
    Result result;
    result.status = -1;
    result.stderr = why;
    return result;
}

std::string describe(int error) {
    return std::generic_category().message(error);
}

// Writes to a pipe without letting SIGPIPE end the process when the reader is gone: the signal is
// blocked in this thread for the call and, if the write raised it, taken back before unblocking.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

int milliseconds(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

}  // namespace

Result run(const std::string& path, const std::vector<std::string>& args, const std::optional<std::string>& input,
           double timeout) {
    if (path.empty() || path.front() != '/') return notStarted("cannot start \"" + path + "\": not an absolute path");
    if (path.find('\0') != std::string::npos)
        return notStarted("cannot start \"" + path + "\": the path holds a NUL byte");
    for (const std::string& a : args)
        if (a.find('\0') != std::string::npos)
            return notStarted("cannot start \"" + path + "\": an argument holds a NUL byte");

    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) return notStarted("cannot create a pipe: " + describe(errno));

    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) return notStarted("cannot start \"" + path + "\": out of memory");
    posix_spawn_file_actions_adddup2(&actions.get(), in.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.get(), out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.get(), err.write.get(), STDERR_FILENO);
    // The tool starts with no signal blocked and the usual signals at their defaults, whatever
    // this thread blocks or this process ignores.
    sigset_t noSignals, defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes.get(), &noSignals);
    posix_spawnattr_setsigdefault(&attributes.get(), &defaults);
    posix_spawnattr_setflags(&attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (int rc = Platform::Spawn::closeOtherDescriptors(actions.get(), attributes.get()); rc != 0)
        return notStarted("cannot start \"" + path + "\": " + describe(rc));

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int started = posix_spawn(&pid, path.c_str(), &actions.get(), &attributes.get(), argv.data(), environ);
    // The child holds its own copies; closing ours lets the readers see end of file.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    if (started != 0) return notStarted("cannot start \"" + path + "\": " + describe(started));

    // Standard input: closed at once without text, otherwise written as the tool reads it.
    const std::string text = input.value_or(std::string());
    std::size_t written = 0;
    if (text.empty()) {
        in.write.reset();
    } else {
        fcntl(in.write.get(), F_SETFL, fcntl(in.write.get(), F_GETFL) | O_NONBLOCK);
    }

    const auto startTime = Clock::now();
    const bool limited = std::isfinite(timeout) && timeout < 1e9;
    const auto limit = startTime + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(limited ? std::max(timeout, 0.0) : 0.0));
    const auto grace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killGraceSeconds));
    const auto killTime = limit + grace;

    Result result;
    bool terminated = false, killed = false, exited = false;
    int waitStatus = 0;
    bool statusKnown = false;
    Clock::time_point readUntil{};
    char buffer[65536];

    for (;;) {
        if (!exited) {
            const pid_t r = waitpid(pid, &waitStatus, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                exited = true;
                statusKnown = r == pid;
                readUntil = Clock::now() + grace;
            }
        }
        const bool outputsOpen = out.read.get() >= 0 || err.read.get() >= 0;
        if (exited && !outputsOpen) break;
        const auto now = Clock::now();
        if (exited && now >= readUntil) break;  // a leftover child holds an output open
        if (!exited && limited) {
            if (!terminated && now >= limit) {
                kill(pid, SIGTERM);
                terminated = true;
            }
            if (terminated && !killed && now >= killTime) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }

        // Sleep until something can be read or written, the next deadline, or (while the tool runs)
        // a short interval: its exit is noticed by polling, as no signal handler is installed.
        Clock::duration wait = outputsOpen ? std::chrono::milliseconds(50) : std::chrono::milliseconds(5);
        if (exited) wait = std::min<Clock::duration>(wait, readUntil - now);
        if (!exited && limited && !terminated) wait = std::min<Clock::duration>(wait, limit - now);
        if (!exited && terminated && !killed) wait = std::min<Clock::duration>(wait, killTime - now);

        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (out.read.get() >= 0) {
            outIndex = static_cast<int>(count);
            fds[count++] = {out.read.get(), POLLIN, 0};
        }
        if (err.read.get() >= 0) {
            errIndex = static_cast<int>(count);
            fds[count++] = {err.read.get(), POLLIN, 0};
        }
        if (in.write.get() >= 0) {
            inIndex = static_cast<int>(count);
            fds[count++] = {in.write.get(), POLLOUT, 0};
        }
        const int ready = poll(count ? fds : nullptr, count, milliseconds(wait));
        if (ready <= 0) continue;  // time passed, or interrupted

        for (auto [index, pipe, sink] :
             {std::tuple{outIndex, &out, &result.stdout}, std::tuple{errIndex, &err, &result.stderr}}) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
            const ssize_t n = ::read(pipe->read.get(), buffer, sizeof buffer);
            if (n > 0) {
                sink->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipe->read.reset();
            }
        }
        if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) {
            const ssize_t n = writeWithoutSigpipe(in.write.get(), text.data() + written, text.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Everything written, or the tool no longer reads: close, ignoring how that goes.
            if (written == text.size() || (n < 0 && errno != EINTR && errno != EAGAIN)) in.write.reset();
        }
    }

    if (!statusKnown) {
        result.status = -1;
    } else if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.status = WTERMSIG(waitStatus);
    } else {
        result.status = -1;
    }
    return result;
}

}  // namespace korvane::Shell
