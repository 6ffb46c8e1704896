// korvane: the resident guard. No main window; it lives in the tray until the user quits it.
#include <QApplication>

#include "app/Application.hpp"
#include "app/SingleInstance.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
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
