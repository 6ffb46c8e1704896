// korvane: the resident guard. No main window; it lives in the tray until the user quits it.
#include <unistd.h>

#include <QApplication>
#include <iostream>

#include "KorvaneBuildInfo.hpp"
#include "app/Application.hpp"
#include "app/CommandLine.hpp"
#include "app/SingleInstance.hpp"

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(korvane::BuildInfo::version));
}

// --reset: never while a Korvane of this session runs, which would write its state back.
int resetUserData(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    nameApplication();
    const auto instance = korvane::SingleInstance::claim(korvane::SingleInstance::defaultRuntimeFolder());
    if (!instance) {
        std::cerr << "korvane: Korvane is running; quit it from its menu, then run korvane --reset again\n";
        return 1;
    }
    return korvane::CommandLine::reset(korvane::CommandLine::resetTargets(), ::isatty(STDIN_FILENO) == 1, std::cin,
                                       std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    switch (korvane::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc))) {
        case korvane::CommandLine::Action::help: korvane::CommandLine::printHelp(std::cout); return 0;
        case korvane::CommandLine::Action::version: korvane::CommandLine::printVersion(std::cout); return 0;
        case korvane::CommandLine::Action::reset: return resetUserData(argc, argv);
        case korvane::CommandLine::Action::run: break;
    }

    QApplication app(argc, argv);
    // Qt has taken its own options out of argv; anything left is not ours either.
    if (argc > 1) {
        std::cerr << "korvane: unknown option " << argv[1] << " (see korvane --help)\n";
        return 2;
    }
    nameApplication();
    QApplication::setDesktopFileName(QString::fromLatin1(korvane::BuildInfo::applicationId));
    QApplication::setQuitOnLastWindowClosed(false);

    // One guard per user session: a second start shows the running one's menu and leaves.
    const auto instance = korvane::SingleInstance::claim(korvane::SingleInstance::defaultRuntimeFolder());
    if (!instance) return 0;

    int result = 0;
    {
        korvane::Application application(korvane::Application::Config::fromEnvironment(), instance.get());
        result = QApplication::exec();
    }
    return result;
}
