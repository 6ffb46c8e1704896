// Watches the clipboard and inspects every new text the user copies: a wallet address (threat
// list, copy hijack in the browser, clipper swap, trusted addresses), else a recovery phrase or
// private key (reported and cleared after a delay), else a shell command and its links. Lives on
// the main thread: a repeating poll of the clipboard's change count, plus one poll at once when
// the system says the clipboard changed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Guards/AddressBook.hpp"
#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardHooks.hpp"
#include "app/Guards/GuardQueue.hpp"
#include "app/Guards/SelectionReader.hpp"
#include "app/Platform/Platform.hpp"
#include "core/AddressDetector.hpp"

namespace korvane {

class ClipboardGuard : public QObject, public ClipboardPreview, public ClipboardRemedy {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;
    // Posts a notice the user sees ("Clipboard cleared"); the application passes Notifier::post.
    using Notify = std::function<void(const std::string& title, const std::string& body)>;

    // How the copy-hijack check finds the browser in front and its selection.
    struct Selection {
        std::function<std::optional<SelectionReader::Application>()> frontmostBrowser;
        std::function<std::optional<std::string>(const SelectionReader::Application&)> selectedText;
    };

    static constexpr std::size_t kTextLimit = 200'000;
    static constexpr std::size_t kPreviewLimit = 400;
    static constexpr std::size_t kLinkLimit = 5;

    // Pasteboard types whose content is never read.
    static const std::set<std::string>& ignoredTypes();

    explicit ClipboardGuard(Platform::Pasteboard& pasteboard = Platform::pasteboard(), Clock clock = currentDate,
                            Notify notify = {}, QObject* parent = nullptr);
    ~ClipboardGuard() override;

    // Starts polling; whatever is on the clipboard now is never analysed. Nothing when running.
    void start();
    // Stops polling. A pending auto-clear still runs.
    void stop();
    bool isRunning() const { return timer_ != nullptr; }

    // The user's switches, set by the store; read at every analysis.
    void setLinkCheckEnabled(bool on) { linkCheckEnabled_ = on; }
    void setAutoClearSecrets(bool on) { autoClearSecrets_ = on; }
    void setAddressGuardEnabled(bool on) { addressGuardEnabled_ = on; }
    void setCopyHijackCheckEnabled(bool on) { copyHijackCheckEnabled_ = on; }
    void setUnknownAddressNoticeEnabled(bool on) { unknownAddressNoticeEnabled_ = on; }
    void setAddressBook(const AddressBook* book) { addressBook_ = book; }
    bool linkCheckEnabled() const { return linkCheckEnabled_; }
    bool autoClearSecrets() const { return autoClearSecrets_; }
    bool addressGuardEnabled() const { return addressGuardEnabled_; }
    bool copyHijackCheckEnabled() const { return copyHijackCheckEnabled_; }
    bool unknownAddressNoticeEnabled() const { return unknownAddressNoticeEnabled_; }

    // Timing: 60 s before a copied secret is cleared (no setting changes it), a poll every 0.4 s.
    // Tests shorten them; a new poll interval applies at the next start().
    void setAutoClearDelay(std::chrono::duration<double> delay) { autoClearDelay_ = delay; }
    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
    std::chrono::duration<double> autoClearDelay() const { return autoClearDelay_; }

    void setSelection(Selection selection) { selection_ = std::move(selection); }

    // The session's clipboard managers: a cleared secret is removed from their histories too, and
    // a secret finding names those that keep it on disk. None by default (tests, other systems).
    void setClipboardHistory(Platform::ClipboardHistory* history) { history_ = history; }
    // How long after a clear the clipboard is read again to see whether a manager put the text
    // back: 1.5 s; tests shorten it.
    void setVerifyDelay(std::chrono::milliseconds delay) { verifyDelay_ = delay; }

    // Forgets the text on the clipboard in every manager that can, empties the clipboard, and
    // reads it again after the verify delay: if the text is back, forgets and clears once more,
    // and if it still comes back the notice names the managers instead of "Clipboard cleared".
    // Also the warning panel's "Clear clipboard"; a pending auto-clear is dropped.
    void clearSecret() override;

    // What the warning panel shows as the copied content; nothing after a secret, a swap or a
    // dangerous link.
    std::optional<std::string> lastPreview() const override { return lastPreview_; }
    // The last address copied while the address guard was on, and when.
    const std::optional<std::pair<CryptoAddress, Date>>& lastAddress() const { return lastAddress_; }
    bool hasPendingClear() const { return clearTimer_ != nullptr; }
    // A copy's lookup (the browser's selection, the clipboard managers) is out, or copies wait for
    // one: their findings are still to come.
    bool isLookingUp() const { return lookingUp_ || !waiting_.empty(); }

    // One poll: reads and analyses the clipboard when its change count moved.
    void tick();

Q_SIGNALS:
    void finding(korvane::Finding finding, korvane::Presentation presentation);

private:
    // What the last analysed copy was, so the clear's notice names what it removed.
    enum class Content { text, secret, address, command };

    // `now` is when the text was copied (an analysis may wait for an earlier copy's lookup).
    void analyze(const std::string& text, std::int64_t changeCount, Date now);
    // Runs `work` on the lookup thread; what it returns finishes the analysis on this thread,
    // after which the copies that waited meanwhile are analysed in order.
    void lookUp(std::function<std::function<void()>()> work);
    void analyzeAddress(const CryptoAddress& address, Date now);
    bool reportedCopyHijack(const CryptoAddress& address, const std::optional<SelectionReader::Application>& browser,
                            const std::optional<std::string>& selected);
    void analyzeAddressAfterSelection(const CryptoAddress& address, Date now);
    void analyzeText(const std::string& text, std::int64_t changeCount);
    void analyzeLinks(const std::string& text);
    void report(Finding finding, Presentation presentation);
    void scheduleClear(std::int64_t changeCount);
    // Forgets the text in the clipboard managers on the history queue, then clears on this thread
    // (noting the managers present) and runs `then`.
    void forgetAndClear(const std::string& text, std::function<void()> then);
    void verifyCleared(const std::string& text, Content content, int round);
    // "Clipboard cleared", or the notice naming the managers present at the last clear; either
    // names what was on the clipboard.
    void notifyOutcome(bool back, Content content);
    std::vector<Signal> historySignals(const std::vector<Platform::ClipboardHistory::Manager>& managers) const;

    Platform::Pasteboard& pasteboard_;
    Clock clock_;
    Notify notify_;
    Selection selection_;

    bool linkCheckEnabled_ = true;
    bool autoClearSecrets_ = true;
    std::chrono::duration<double> autoClearDelay_{60.0};
    std::chrono::milliseconds pollInterval_{400};
    std::optional<std::string> lastPreview_;
    const AddressBook* addressBook_ = nullptr;
    bool addressGuardEnabled_ = true;
    bool copyHijackCheckEnabled_ = false;
    bool unknownAddressNoticeEnabled_ = true;
    std::optional<std::pair<CryptoAddress, Date>> lastAddress_;
    QPointer<QTimer> timer_;
    std::int64_t lastChangeCount_ = 0;
    Content lastContent_ = Content::text;
    std::int64_t lastContentCount_ = -1;  // the change count lastContent_ belongs to
    QPointer<QTimer> clearTimer_;
    Platform::ClipboardHistory* history_ = nullptr;
    std::chrono::milliseconds verifyDelay_{1500};
    std::vector<std::string> lastManagers_;  // present at the last clear
    struct Waiting {
        std::string text;
        std::int64_t changeCount;
        Date copied;
    };
    bool lookingUp_ = false;
    std::deque<Waiting> waiting_;  // copies made while a lookup was out, oldest first
    // Where the browser's selection and the running clipboard managers are looked up, one copy
    // at a time, so the main thread never waits on the accessibility or session bus.
    GuardQueue lookupQueue_{".clipboard-lookup"};
    // Where the clipboard managers are asked to forget: bus calls and tool runs that may each take
    // seconds, kept off the main thread. Declared last so it ends (and drops its answers not yet
    // delivered) before anything it reaches.
    GuardQueue historyQueue_{".clipboard-history"};
};

}  // namespace korvane
