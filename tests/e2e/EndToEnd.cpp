// Entry of an end-to-end test program: a temporary HOME with XDG folders, a private X server
// (Xvfb on the first free display, reported through -displayfd) and Qt on it through xcb. Listing
// the tests starts nothing.
#include "EndToEnd.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path gHome;

// Starts Xvfb and returns its pid, with DISPLAY set; -1 on failure.
pid_t startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string display;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
    close(fds[0]);
    if (display.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return pid;
}

}  // namespace

const std::filesystem::path& testHome() { return gHome; }

ProgramResult runProgram(const QString& program, const QStringList& arguments, const std::string& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10'000)) return {};
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    // The event loop keeps running meanwhile: the program may be asking this process for the
    // clipboard it owns.
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, 10'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

std::optional<std::string> xclipRead(const char* selection) {
    auto result = runProgram(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    if (result.exitCode != 0) return std::nullopt;
    return result.output;
}

void xclipWrite(const char* selection, const std::string& text) {
    // xclip reads the text, takes the selection and leaves a background copy serving it; its
    // output channels are closed so the test does not wait for that copy.
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QString::fromLatin1(selection)});
    process.waitForStarted(10'000);
    process.write(text.data(), static_cast<qint64>(text.size()));
    process.closeWriteChannel();
    waitFor([&] { return process.state() == QProcess::NotRunning; }, 10'000);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    gHome = pattern;
    const auto make = [](const char* variable, const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    };
    make("HOME", gHome);
    make("XDG_DATA_HOME", gHome / ".local/share");
    make("XDG_CONFIG_HOME", gHome / ".config");
    make("XDG_CACHE_HOME", gHome / ".cache");
    make("XDG_STATE_HOME", gHome / ".local/state");
    make("XDG_RUNTIME_DIR", gHome / "runtime");
    std::filesystem::permissions(gHome / "runtime", std::filesystem::perms::owner_all);
    // Nothing here may reach the session of whoever runs the tests: only a bus the suite started
    // for itself (dbus-run-session, marked by KORVANE_PRIVATE_BUS) is kept.
    if (!getenv("KORVANE_PRIVATE_BUS")) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    const pid_t xvfb = startXvfb();
    if (xvfb < 0) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 2;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
    return result;
}
