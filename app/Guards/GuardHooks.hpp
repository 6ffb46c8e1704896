// What warning-panel buttons need from guards the store owns. A guard implements its interface
// and the store is given the object (KorvaneStore::setPersistenceRemedy …); until then the
// buttons that need it only acknowledge the finding.
#pragma once

#include <optional>
#include <string>

namespace korvane {

// The persistence monitor's answers to a background item the user was warned about.
class PersistenceRemedy {
public:
    virtual ~PersistenceRemedy() = default;
    virtual void stopAndRemove(const std::string& path) = 0;
    virtual void trust(const std::string& path) = 0;
};

// The app integrity monitor's "I updated it myself".
class IntegrityRemedy {
public:
    virtual ~IntegrityRemedy() = default;
    virtual void acceptCurrent(const std::string& path) = 0;
};

// The clipboard guard's preview of what was copied last (nothing after a secret).
class ClipboardPreview {
public:
    virtual ~ClipboardPreview() = default;
    virtual std::optional<std::string> lastPreview() const = 0;
};

// The clipboard guard's clear: forgets the text in the clipboard managers that keep a history,
// empties the clipboard and checks that it stays empty, then tells the user the outcome.
class ClipboardRemedy {
public:
    virtual ~ClipboardRemedy() = default;
    virtual void clearSecret() = 0;
};

// What the store needs to start and stop a guard. A guard's start() and stop() return at once and
// may be called in any state; isRunning answers what was asked last.
class GuardSwitch {
public:
    virtual ~GuardSwitch() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Any guard object with start() and stop() seen through GuardSwitch, without the guard knowing
// the interface.
template <class Guard>
class GuardSwitchOf final : public GuardSwitch {
public:
    explicit GuardSwitchOf(Guard& guard) : guard_(guard) {}
    void start() override {
        running_ = true;
        guard_.start();
    }
    void stop() override {
        running_ = false;
        guard_.stop();
    }
    bool isRunning() const override { return running_; }

private:
    Guard& guard_;
    bool running_ = false;
};


// The clipboard guard's options the store copies in at start and on every change.
class ClipboardSwitches {
public:
    virtual ~ClipboardSwitches() = default;
    virtual void setLinkCheckEnabled(bool on) = 0;
    virtual void setAutoClearSecrets(bool on) = 0;
    virtual void setAddressGuardEnabled(bool on) = 0;
    virtual void setCopyHijackCheckEnabled(bool on) = 0;
    virtual void setUnknownAddressNoticeEnabled(bool on) = 0;
};

// The clipboard guard's option setters seen through ClipboardSwitches.
template <class Guard>
class ClipboardSwitchesOf final : public ClipboardSwitches {
public:
    explicit ClipboardSwitchesOf(Guard& guard) : guard_(guard) {}
    void setLinkCheckEnabled(bool on) override { guard_.setLinkCheckEnabled(on); }
    void setAutoClearSecrets(bool on) override { guard_.setAutoClearSecrets(on); }
    void setAddressGuardEnabled(bool on) override { guard_.setAddressGuardEnabled(on); }
    void setCopyHijackCheckEnabled(bool on) override { guard_.setCopyHijackCheckEnabled(on); }
    void setUnknownAddressNoticeEnabled(bool on) override { guard_.setUnknownAddressNoticeEnabled(on); }

private:
    Guard& guard_;
};

}  // namespace korvane
