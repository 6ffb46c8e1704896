// The welcome tour: four steps (Welcome, Guards, Permissions, Addresses) with a footer that moves
// between them and ends with "Finish". Shown on the first run before any guard runs, and again
// from Settings. Its fields live as long as its window, so a closed tour comes back as it was.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace korvane {

class KorvaneStore;

namespace DesignSystem {
class IconTile;
class Switch;
class Text;
}  // namespace DesignSystem

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 520;
    static constexpr int kLastStep = 3;

    // What the tour reaches beyond the store.
    struct Services {
        // The address book's add: nothing when saved, else the reason it was not.
        std::function<std::optional<std::string>(const std::string& label, const std::string& address)> addAddress;
        std::filesystem::path downloads, desktop;
        // Whether a folder exists and its contents can be listed.
        std::function<bool(const std::filesystem::path&)> canList;
        // Asks for notifications (on Linux: whether a notification service answers) and whether
        // they can be delivered now.
        std::function<void()> requestNotifications;
        std::function<bool()> notificationsAllowed;
        std::function<void(const std::string& url)> openURL;
        QString website;
        // How long after a folder was listed its line is read again.
        int folderRecheckMs = 800;
    };

    OnboardingView(KorvaneStore& store, Services services, std::function<void()> finish, QWidget* parent = nullptr);

    int step() const { return step_; }
    bool downloadsOK() const { return downloadsOK_; }
    bool desktopOK() const { return desktopOK_; }
    bool notificationsOK() const { return notificationsOK_; }
    int addedCount() const { return addedCount_; }

    // The footer's buttons and the address step's add.
    void next();
    void back();
    void addAddress();
    // Reads the three permissions again; with probing the two folders are listed too.
    void refreshPermissions(bool probeFolders);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeWelcome();
    QWidget* makeGuards();
    QWidget* makePermissions();
    QWidget* makeAddresses();
    QWidget* makeFooter();
    QWidget* permissionLine(int index);
    void requestFolder(const std::filesystem::path& folder);
    void refreshSteps();
    void showLaunchAtLogin();

    KorvaneStore& store_;
    Services services_;
    std::function<void()> finish_;
    int step_ = 0;
    bool downloadsOK_ = false;
    bool desktopOK_ = false;
    bool notificationsOK_ = false;
    std::optional<std::string> addError_;
    int addedCount_ = 0;
    bool loginTouched_ = false;

    QStackedWidget* steps_ = nullptr;
    QWidget* indicator_ = nullptr;
    DesignSystem::Text* stepName_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* primary_ = nullptr;
    DesignSystem::IconTile* permissionTiles_[3] = {};
    QWidget* allowed_[3] = {};
    QPushButton* allow_[3] = {};
    QLineEdit* label_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    DesignSystem::Text* statusText_ = nullptr;
    DesignSystem::Switch* openAtLogin_ = nullptr;
};

}  // namespace korvane
