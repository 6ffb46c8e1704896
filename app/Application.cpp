#include "app/Application.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMetaType>
#include <QTimer>
#include <cstdlib>

#include "app/Model/AppPaths.hpp"
#include "app/Model/KorvaneStore.hpp"
#include "app/Model/Settings.hpp"
#include "app/Platform/Platform.hpp"
#include "app/SingleInstance.hpp"
#include "app/UI/FirstRunView.hpp"
#include "app/UI/MenuView.hpp"
#include "app/UI/Notifier.hpp"
#include "app/UI/StoreOutlets.hpp"
#include "app/UI/TrayController.hpp"
#include "app/UI/WindowManager.hpp"

namespace korvane {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Application::Config Application::Config::fromEnvironment() {
    Config config;
    if (const auto root = environment("KORVANE_ROOT")) config.root = *root;
    if (const auto tools = environment("KORVANE_TOOLS")) config.tools = std::filesystem::path(*tools);
    config.feedURL = environment("KORVANE_FEED_URL");
    config.feedPublicKey = environment("KORVANE_FEED_PUBLIC_KEY");
    if (const auto wait = environment("KORVANE_TRAY_WAIT_MS")) config.trayWaitMs = std::atoi(wait->c_str());
    return config;
}

Application::Application(Config config, SingleInstance* instance) : config_(std::move(config)) {
    qRegisterMetaType<Finding>();
    qRegisterMetaType<Presentation>();

    // Platform services.
    Platform::folders().setRoot(config_.root);

    // Settings and the store.
    settings_ = std::make_unique<Settings>();
    store_ = std::make_unique<KorvaneStore>(AppPaths::support(), *settings_, standardOutlets());
    KorvaneStore::setShared(store_.get());

    // Guards and services: each one is built here once, its finding signal connected to
    // KorvaneStore::report (queued from a guard's own thread, so findings arrive in order), and
    // handed to the store as a GuardSwitch.

    // User interface.
    windows_ = std::make_unique<WindowManager>();
    WindowManager::setShared(windows_.get());
    windows_->setContent(QStringLiteral("onboarding"), [this] { return new FirstRunView([this] { finishOnboarding(); }); });

    MenuView::Actions actions;
    actions.showSettings = [this] { windows_->showSettings(); };
    actions.showScan = [this] { windows_->showScan(); };
    actions.showAddressBook = [this] { windows_->showAddressBook(); };
    actions.showIncident = [this] { windows_->showIncident(); };
    actions.quit = [] { QApplication::quit(); };
    actions.showPanel = [](const WarningModel& model) { standardOutlets().showPanel(model); };
    actions.chooseFile = []() -> std::optional<std::string> {
        const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose a file to check"),
                                                          QString::fromStdString(Platform::folders().downloads().string()));
        if (file.isEmpty()) return std::nullopt;
        return file.toStdString();
    };
    tray_ = std::make_unique<TrayController>(*store_, new MenuView(*store_, std::move(actions)),
                                             TrayController::Options{config_.trayWaitMs, 500});
    if (instance)
        connect(instance, &SingleInstance::showMenuRequested, tray_.get(), &TrayController::showMenu);

    // The rest of the launch runs once the event loop turns.
    QTimer::singleShot(0, this, &Application::launch);
}

Application::~Application() {
    tray_.reset();
    windows_.reset();
    KorvaneStore::setShared(nullptr);
    store_.reset();
}

void Application::launch() {
    tray_->start();
    if (settings_->onboardingDone()) {
        Notifier::setUp();
        store_->start();
    } else {
        windows_->showOnboarding();
    }
}

void Application::finishOnboarding() {
    settings_->setOnboardingDone(true);
    windows_->discard(QStringLiteral("onboarding"));
    Notifier::setUp();
    store_->start();
}

}  // namespace korvane
