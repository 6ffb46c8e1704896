/*
 * Builds the whole running application in one constructor and owns every part of it. It sets the
 * platform root, creates settings and then the store, and constructs each guard and service. It
 * connects the guards' finding signals to KorvaneStore::report and hands them to the store as
 * switches, then builds the theme, the window factories and the tray menu with its actions. The
 * rest of the launch is deferred through a zero-delay timer to launch(), which either starts the
 * store or shows onboarding; finishOnboarding later does the same start. The destructor tears down
 * in reverse dependency order: UI, pending thread-pool work, the store's links to guards, the
 * guards, and finally the store.
 */
#include "app/Application.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMetaType>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib>

#include "app/Guards/AddressBook.hpp"
#include "app/Guards/AppIntegrityMonitor.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Guards/ClipboardGuard.hpp"
#include "app/Guards/IncidentResponder.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "app/UI/AddressBookView.hpp"
#include "app/UI/IncidentView.hpp"
#include "app/UI/ScanView.hpp"
#include "app/Guards/DownloadGuard.hpp"
#include "app/Guards/PersistenceMonitor.hpp"
#include "app/Guards/PromptWatcher.hpp"
#include "app/Guards/SelectionReader.hpp"
#include "app/Guards/ThreatFeedUpdater.hpp"
#include "app/Model/KorvaneStore.hpp"
#include "app/Model/Settings.hpp"
#include "app/Platform/Platform.hpp"
#include "app/SingleInstance.hpp"
#include "app/UI/OnboardingView.hpp"
#include "app/UI/MenuView.hpp"
#include "app/UI/Notifier.hpp"
#include "app/UI/SettingsView.hpp"
#include "app/UI/StoreOutlets.hpp"
#include "app/UI/ThemeController.hpp"
#include "app/UI/TrayController.hpp"
#include "app/UI/WindowManager.hpp"

namespace korvane {

namespace {

// Returns nothing both for an unset variable and for one set to empty text, so an empty
// KORVANE_ROOT keeps the default root "/" instead of an empty path.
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
    config.sslCertFile = environment("SSL_CERT_FILE");
    // std::atoi gives 0 for text that does not start with a number, so "abc" sets trayWaitMs to 0
    // rather than keeping the default; "250ms" gives 250.
    if (const auto wait = environment("KORVANE_TRAY_WAIT_MS")) config.trayWaitMs = std::atoi(wait->c_str());
    return config;
}

Application::Application(Config config, SingleInstance* instance) : config_(std::move(config)) {
    // Registering these types lets queued connections, such as those from a guard's thread to the
    // store, copy a Finding and a Presentation across threads.
    qRegisterMetaType<Finding>();
    qRegisterMetaType<Presentation>();

    // Platform services.
    Platform::folders().setRoot(config_.root);

    // Settings and the store. State an older version left readable by others is tightened first.
    AppPaths::makeSupportPrivate();
    // settings_ is declared before store_ and is not reset in the destructor, so it outlives the
    // store that keeps a reference to it.
    settings_ = std::make_unique<Settings>();
    store_ = std::make_unique<KorvaneStore>(AppPaths::support(), *settings_, standardOutlets());
    // Cleared again in the destructor just before store_ is freed, so the shared pointer never
    // outlives the store.
    KorvaneStore::setShared(store_.get());

    // Guards and services: each one is built here once, its finding signal connected to
    // KorvaneStore::report (queued from a guard's own thread, so findings arrive in order), and
    // handed to the store as a GuardSwitch.
    const Inspector::Tools tools = config_.tools ? Inspector::Tools::inFolder(*config_.tools) : Inspector::Tools{};
    addressBook_ = std::make_unique<AddressBook>();
    clipboardGuard_ = std::make_unique<ClipboardGuard>(Platform::pasteboard(), currentDate,
                                                       [](const std::string& title, const std::string& body) {
                                                           Notifier::post(title, body);
                                                       });
    // The guard keeps a raw pointer; addressBook_ is reset after clipboardGuard_ in the
    // destructor, so the pointer stays valid for the guard's whole life.
    clipboardGuard_->setAddressBook(addressBook_.get());
    clipboardGuard_->setClipboardHistory(&Platform::clipboardHistory());
    // A pair of callbacks: the first finds the frontmost browser, the second reads that
    // application's selected text.
    clipboardGuard_->setSelection({[] { return SelectionReader::frontmostBrowser(); },
                                   [](const SelectionReader::Application& app) {
                                       return SelectionReader::selectedText(app);
                                   }});

    DownloadGuard::Settings downloads;
    downloads.tools = tools;
    downloadGuard_ = std::make_unique<DownloadGuard>(downloads);

    PersistenceMonitor::Settings persistence;
    persistence.tools = tools;
    // Only with KORVANE_TOOLS set is launchctl replaced; otherwise the monitor keeps whatever its
    // Settings default is.
    if (config_.tools) persistence.launchctl = (*config_.tools / "launchctl").string();
    persistenceMonitor_ = std::make_unique<PersistenceMonitor>(persistence);

    AppIntegrityMonitor::Settings integrity;
    integrity.tools = tools;
    integrityMonitor_ = std::make_unique<AppIntegrityMonitor>(integrity);
    promptWatcher_ = std::make_unique<PromptWatcher>();

    // Each override that the environment did not set is passed as nothing.
    feedUpdater_ = std::make_unique<ThreatFeedUpdater>(
        settings_->storage(),
        ThreatFeedUpdater::Config::withOverrides(config_.feedURL, config_.feedPublicKey, config_.sslCertFile));

    // The exposure scan and the incident check report their summary themselves, silently.
    const auto reportSummary = [this](Finding finding, Presentation presentation) {
        store_->report(std::move(finding), presentation);
    };
    // The scanner and the responder call store_->report through reportSummary directly, not
    // through a signal connection like the guards below.
    walletScanner_ = std::make_unique<WalletScanner>(reportSummary);
    // The first callback builds the responder's sources on demand. Its integrity list and its
    // removal forward to integrityMonitor_ and persistenceMonitor_, both of which are reset after
    // incidentResponder_, so the captured this stays usable.
    incidentResponder_ = std::make_unique<IncidentResponder>(
        [this] {
            IncidentResponder::Sources sources = IncidentResponder::standardSources();
            sources.integrity = [this] {
                std::vector<IncidentResponder::AppStatus> apps;
                // Each monitor Status is copied into an AppStatus with the same name, path and
                // tampered flag.
                for (const auto& status : integrityMonitor_->currentStatus())
                    apps.push_back({status.name, status.path, status.tampered});
                return apps;
            };
            sources.stopAndRemove = [this](const std::filesystem::path& item) {
                persistenceMonitor_->stopAndRemove(item.string());
            };
            return sources;
        },
        reportSummary);

    // These connections use Qt's automatic type, so they are queued when a guard emits from its
    // own thread.
    connect(clipboardGuard_.get(), &ClipboardGuard::finding, store_.get(), &KorvaneStore::report);
    connect(downloadGuard_.get(), &DownloadGuard::finding, store_.get(), &KorvaneStore::report);
    connect(persistenceMonitor_.get(), &PersistenceMonitor::finding, store_.get(), &KorvaneStore::report);
    connect(integrityMonitor_.get(), &AppIntegrityMonitor::finding, store_.get(), &KorvaneStore::report);
    connect(promptWatcher_.get(), &PromptWatcher::finding, store_.get(), &KorvaneStore::report);

    // The panel's buttons work whether or not their guard watches: the remedies act directly.
    store_->setPersistenceRemedy(persistenceMonitor_.get());
    store_->setIntegrityRemedy(integrityMonitor_.get());
    store_->setClipboardPreview(clipboardGuard_.get());
    store_->setClipboardRemedy(clipboardGuard_.get());

    KorvaneStore::Guards guards;
    // Wraps a guard in GuardSwitchOf<T>, where T is the guard's own type with the reference
    // stripped from decltype. switches_ keeps ownership, and the raw pointer goes to the store.
    const auto add = [this](auto& guard) {
        switches_.push_back(std::make_unique<GuardSwitchOf<std::remove_reference_t<decltype(guard)>>>(guard));
        return switches_.back().get();
    };
    guards.download = add(*downloadGuard_);
    guards.clipboard = add(*clipboardGuard_);
    guards.persistence = add(*persistenceMonitor_);
    guards.integrity = add(*integrityMonitor_);
    guards.prompt = add(*promptWatcher_);
    clipboardSwitches_ = std::make_unique<ClipboardSwitchesOf<ClipboardGuard>>(*clipboardGuard_);
    guards.clipboardSwitches = clipboardSwitches_.get();
    // Lets the store decide when the feed updater begins its work.
    guards.startFeed = [this] { feedUpdater_->start(); };
    // Handed over only after every field is filled; the destructor replaces these guards with an
    // empty set before any guard is destroyed.
    store_->setGuards(std::move(guards));

    // User interface, in the desktop's light or dark theme (the answer arrives while it is built).
    appearance_ = Platform::makeAppearance();
    // The theme controller reads from *appearance_, which is reset after theme_ in the destructor.
    theme_ = std::make_unique<ThemeController>(*appearance_);
    theme_->start();
    windows_ = std::make_unique<WindowManager>();
    // Each key registers a factory, so a view is built only when its window is first shown;
    // discard drops it so the next show builds a fresh one.
    windows_->setContent(QStringLiteral("scan"), [this] { return scanViewFor(*walletScanner_); });
    windows_->setContent(QStringLiteral("addresses"), [this] { return new AddressBookView(*addressBook_); });
    windows_->setContent(QStringLiteral("incident"), [this] { return new IncidentView(*incidentResponder_); });
    windows_->setContent(QStringLiteral("settings"), [this] {
        return new SettingsView(*store_, feedUpdater_.get(), settingsServices());
    });
    windows_->setContent(QStringLiteral("onboarding"), [this] {
        return new OnboardingView(*store_, onboardingServices(), [this] { finishOnboarding(); });
    });

    MenuView::Actions actions;
    actions.showSettings = [this] { windows_->showSettings(); };
    actions.showScan = [this] { windows_->showScan(); };
    actions.showAddressBook = [this] { windows_->showAddressBook(); };
    actions.showIncident = [this] { windows_->showIncident(); };
    actions.showOnboarding = [this] { windows_->showOnboarding(); };
    actions.quit = [] { QApplication::quit(); };
    actions.showPanel = [](const WarningModel& model) { standardOutlets().showPanel(model); };
    actions.inspectFile = [this](const std::string& path) { downloadGuard_->inspectNow(path); };
    actions.feedStatusTitle = [this] { return feedUpdater_->statusTitle().toStdString(); };
    actions.feedStatusDetail = [this] { return feedUpdater_->statusDetail().toStdString(); };
    actions.accessibilityTrusted = [] { return Platform::accessibility().isTrusted(); };
    actions.requestAccessibility = [] { Platform::accessibility().openSettings(); };
    // The dialog returns an empty string when it is cancelled, which becomes nothing.
    actions.chooseFile = []() -> std::optional<std::string> {
        const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose a file to check"),
                                                          QString::fromStdString(Platform::folders().downloads().string()));
        if (file.isEmpty()) return std::nullopt;
        return file.toStdString();
    };
    // The menu is created with new and passed into the tray controller together with the tray wait
    // from Config.
    tray_ = std::make_unique<TrayController>(*store_, new MenuView(*store_, std::move(actions)),
                                             TrayController::Options{config_.trayWaitMs, 500});
    // A second start brings back what the user needs now: the tour while it is unfinished (its
    // window may have been closed), else the menu.
    if (instance)
        connect(instance, &SingleInstance::showMenuRequested, this, [this] {
            if (settings_->onboardingDone())
                tray_->showMenu();
            else
                windows_->showOnboarding();
        });
    // The menu is the context object, so the connection ends when the menu is destroyed.
    connect(feedUpdater_.get(), &ThreatFeedUpdater::changed, tray_->menu(), [this] { tray_->menu()->refresh(); });
    connect(theme_.get(), &ThemeController::changed, tray_.get(), &TrayController::redrawIcon);

    // The rest of the launch runs once the event loop turns.
    QTimer::singleShot(0, this, &Application::launch);
}

Application::~Application() {
    // UI first, then the guards (each joins its thread), then the store they report to. A
    // settings window's reading of the guards' lists, still on a worker, ends before them.
    tray_.reset();
    windows_.reset();
    // Blocks until every task in the global pool has finished, before any guard below is reset.
    QThreadPool::globalInstance()->waitForDone();
    theme_.reset();
    appearance_.reset();
    // Clearing the store's switches and remedies first means the store holds no pointer to a guard
    // once the guards start to go.
    store_->setGuards({});
    store_->setPersistenceRemedy(nullptr);
    store_->setIntegrityRemedy(nullptr);
    store_->setClipboardPreview(nullptr);
    store_->setClipboardRemedy(nullptr);
    incidentResponder_.reset();
    walletScanner_.reset();
    feedUpdater_.reset();
    promptWatcher_.reset();
    integrityMonitor_.reset();
    persistenceMonitor_.reset();
    downloadGuard_.reset();
    clipboardGuard_.reset();
    addressBook_.reset();
    KorvaneStore::setShared(nullptr);
    store_.reset();
}

// addAddress passes back AddressBook::add's result: an error text, or nothing when the address was
// saved.
OnboardingView::Services Application::onboardingServices() {
    OnboardingView::Services services;
    services.addAddress = [this](const std::string& label, const std::string& address) {
        return addressBook_->add(label, address);
    };
    services.downloads = Platform::folders().downloads();
    services.desktop = Platform::folders().desktop();
    // Uses the error_code overload, so a missing or unreadable folder gives false instead of
    // throwing.
    services.canList = [](const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::directory_iterator listing(folder, error);
        return !error;
    };
    // Linux asks no permission for notifications: they are allowed when a notification service
    // answers on the session bus.
    services.notificationsAllowed = [] { return Platform::notifications().setUp(); };
    services.openURL = [](const std::string& url) { Platform::workspace().open(url); };
    services.website = SettingsView::website();
    return services;
}

SettingsView::Services Application::settingsServices() {
    SettingsView::Services services;
    services.trustedPaths = [this] { return persistenceMonitor_->trustedPaths(); };
    services.baselineList = [this] { return integrityMonitor_->baselineList(); };
    services.untrust = [this](const std::string& path) { persistenceMonitor_->untrust(path); };
    // Clears both baselines, so the next checks record the current state as first sightings.
    services.resetBaselines = [this] {
        persistenceMonitor_->resetBaseline();
        integrityMonitor_->resetBaseline();
    };
    services.accessibilityTrusted = [] { return Platform::accessibility().isTrusted(); };
    services.allowAccessibility = [] { SelectionReader::openSystemSettings(); };
    services.showAddressBook = [this] { windows_->showAddressBook(); };
    services.showIncident = [this] { windows_->showIncident(); };
    // The tour asked for again starts at its first step.
    services.showOnboarding = [this] {
        windows_->discard(QStringLiteral("onboarding"));
        windows_->showOnboarding();
    };
    services.openURL = [](const std::string& url) { Platform::workspace().open(url); };
    services.reveal = [](const std::filesystem::path& item) { Platform::workspace().reveal(item); };
    // The action is set only when the platform supplies a non-empty command. Its first element is
    // the program and the rest are arguments: {"prog", "--a"} starts prog with the single argument
    // "--a", detached from this process.
    if (const auto command = Platform::privacySettingsCommand(); !command.empty())
        services.privacySettings = [command] {
            QStringList arguments;
            for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
            QProcess::startDetached(QString::fromStdString(command.front()), arguments);
        };
    services.supportFolder = AppPaths::support();
    services.systemName = Platform::systemName();
    return services;
}

// The tray starts in both cases, but the guards start only once onboarding has been completed.
void Application::launch() {
    tray_->start();
    if (settings_->onboardingDone()) {
        Notifier::setUp();
        store_->start();
    } else {
        windows_->showOnboarding();
    }
}

// Stores the flag before starting anything, so a second start of the program then shows the menu
// and not the tour. The rest repeats launch's finished-onboarding branch.
void Application::finishOnboarding() {
    settings_->setOnboardingDone(true);
    windows_->discard(QStringLiteral("onboarding"));
    Notifier::setUp();
    store_->start();
}

}  // namespace korvane
