// The application in front and its selected text on an X11 desktop.
//
// Front: the root window's _NET_ACTIVE_WINDOW, its WM_CLASS (mapped to the browsers' identifiers
// below) and _NET_WM_PID, read over a short-lived XCB connection. Selection: AT-SPI, the
// accessibility bus. Its address comes from org.a11y.Bus on the session bus; the registry lists
// every application exposing a tree, each on its own bus name, whose process id the bus itself
// reports. Browsers build their trees only while accessibility is on (Chromium: started with
// --force-renderer-accessibility, or on the status switch below); trusted means the bus answers
// and its IsEnabled status is on. Without the bus (Wayland sessions without it) nothing is
// trusted and nothing is read.
//
// An element's selected text marks each child element inside it (a paragraph of the page, a bold
// head or tail of an address) with U+FFFC; those are read from the children, found through the
// Hypertext interface (linux/AtspiText.hpp).
#include <xcb/xcb.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/Platform/Platform.hpp"
#include "app/Platform/linux/AtspiText.hpp"

namespace korvane::Platform {
namespace {

// ---- the active window (X11) ---------------------------------------------------------------

struct BrowserClass {
    std::string_view windowClass;  // lower case
    std::string_view identifier;
    std::string_view name;
};

// Window classes of the browsers that exist on Linux.
constexpr std::array<BrowserClass, 21> kBrowserClasses{{
    {"chromium", "org.chromium.Chromium", "Chromium"},
    {"chromium-browser", "org.chromium.Chromium", "Chromium"},
    {"google-chrome", "com.google.Chrome", "Google Chrome"},
    {"google-chrome-stable", "com.google.Chrome", "Google Chrome"},
    {"google-chrome-beta", "com.google.Chrome", "Google Chrome"},
    {"google-chrome-unstable", "com.google.Chrome.canary", "Google Chrome Canary"},
    {"google-chrome-canary", "com.google.Chrome.canary", "Google Chrome Canary"},
    {"brave-browser", "com.brave.Browser", "Brave Browser"},
    {"brave-browser-beta", "com.brave.Browser", "Brave Browser"},
    {"microsoft-edge", "com.microsoft.edgemac", "Microsoft Edge"},
    {"microsoft-edge-beta", "com.microsoft.edgemac", "Microsoft Edge"},
    {"microsoft-edge-dev", "com.microsoft.edgemac", "Microsoft Edge"},
    {"firefox", "org.mozilla.firefox", "Firefox"},
    {"firefox-esr", "org.mozilla.firefox", "Firefox"},
    {"vivaldi", "com.vivaldi.Vivaldi", "Vivaldi"},
    {"vivaldi-stable", "com.vivaldi.Vivaldi", "Vivaldi"},
    {"opera", "com.operasoftware.Opera", "Opera"},
    {"zen", "app.zen-browser.zen", "Zen"},
    {"zen-browser", "app.zen-browser.zen", "Zen"},
    {"zen-alpha", "app.zen-browser.zen", "Zen"},
    {"zen-beta", "app.zen-browser.zen", "Zen"},
}};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const BrowserClass* browserFor(const std::string& instance, const std::string& windowClass) {
    for (const auto& name : {lower(windowClass), lower(instance)}) {
        for (const auto& entry : kBrowserClasses)
            if (entry.windowClass == name) return &entry;
    }
    return nullptr;
}

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The property's bytes; empty when it is missing.
std::string property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_ATOM_NONE) return {};
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
}

std::optional<Accessibility::Application> activeWindowApplication() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return std::nullopt;
    }
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(c, xcb_disconnect);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return std::nullopt;
    const auto active = property(c, it.data->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.size() < 4) return std::nullopt;
    xcb_window_t window = 0;
    std::memcpy(&window, active.data(), 4);
    if (window == XCB_WINDOW_NONE) return std::nullopt;

    const auto wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto split = wmClass.find('\0');
    const std::string instance = wmClass.substr(0, split);
    std::string windowClass = split == std::string::npos ? std::string() : wmClass.substr(split + 1);
    if (auto end = windowClass.find('\0'); end != std::string::npos) windowClass.resize(end);

    Accessibility::Application app;
    if (const auto* browser = browserFor(instance, windowClass)) {
        app.bundleIdentifier = std::string(browser->identifier);
        app.localizedName = std::string(browser->name);
    } else if (!windowClass.empty()) {
        app.localizedName = windowClass;
    }
    const auto pid = property(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.size() >= 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, pid.data(), 4);
        app.processIdentifier = value;
    }
    return app;
}

// ---- AT-SPI ---------------------------------------------------------------------------------

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kHypertext = QStringLiteral("org.a11y.atspi.Hypertext");
const QString kHyperlink = QStringLiteral("org.a11y.atspi.Hyperlink");
constexpr int kCallTimeout = 500;
// The whole reading of one selection, however many calls it takes: an application that answers
// slowly gives nothing rather than holding up the copy's analysis.
constexpr int kReadDeadline = 1500;
// AT-SPI's state bit for the element with keyboard focus.
constexpr int kStateFocused = 12;
// How deep below an application the search for the focused element goes, and how many elements
// it visits at most.
constexpr int kDepthLimit = 24;
constexpr int kVisitLimit = 4000;
// At most this many code points of one selection are read (the reader cuts it far shorter).
constexpr std::size_t kTextReadLimit = 65536;

struct Ref {
    QString service;
    QString path;
};

QList<Ref> readRefs(const QVariant& value) {
    QList<Ref> out;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Ref ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        out.push_back(ref);
    }
    argument.endArray();
    return out;
}

std::optional<Ref> readRef(const QVariant& value) {
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) return std::nullopt;
    Ref ref;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> ref.service >> path;
    argument.endStructure();
    ref.path = path.path();
    if (ref.service.isEmpty() || ref.path.isEmpty()) return std::nullopt;
    return ref;
}

// A call that waits no longer than the usual time-out, nor past `deadline`; an error reply once
// the deadline has passed.
QDBusMessage callBefore(QDBusConnection& bus, const QDBusMessage& message, const QDeadlineTimer& deadline) {
    const auto left = deadline.remainingTime();
    if (left == 0) return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("deadline passed"));
    const int timeout = left < 0 ? kCallTimeout : static_cast<int>(std::min<qint64>(left, kCallTimeout));
    return bus.call(message, QDBus::Block, timeout);
}

// The selection of the page's elements as the bus gives them: each element's selected range,
// and the child element behind each embedded-object character (through the Hypertext interface).
class BusTextTree final : public Atspi::TextTree {
public:
    BusTextTree(QDBusConnection& a11y, const QDeadlineTimer& deadline) : a11y_(a11y), deadline_(deadline) {}

    std::optional<Atspi::Range> selection(const Atspi::Element& element) override {
        const QString service = QString::fromStdString(element.service);
        const QString path = QString::fromStdString(element.path);
        const auto n = call(QDBusMessage::createMethodCall(service, path, kText, QStringLiteral("GetNSelections")));
        if (n.isEmpty() || n.front().toInt() < 1) return std::nullopt;
        auto range = QDBusMessage::createMethodCall(service, path, kText, QStringLiteral("GetSelection"));
        range << 0;
        const auto r = call(range);
        if (r.size() < 2) return std::nullopt;
        const int start = r.at(0).toInt();
        const int end = r.at(1).toInt();
        if (start < 0 || end <= start) return std::nullopt;
        auto text = QDBusMessage::createMethodCall(service, path, kText, QStringLiteral("GetText"));
        text << start << end;
        const auto t = call(text);
        if (t.isEmpty()) return std::nullopt;
        // Offsets count code points, as UTF-32 does.
        return Atspi::Range{start, t.front().toString().toStdU32String()};
    }

    std::optional<Atspi::Element> embeddedAt(const Atspi::Element& element, std::int64_t offset) override {
        const QString service = QString::fromStdString(element.service);
        const QString path = QString::fromStdString(element.path);
        auto index = QDBusMessage::createMethodCall(service, path, kHypertext, QStringLiteral("GetLinkIndex"));
        index << static_cast<int>(offset);
        const auto i = call(index);
        if (i.isEmpty() || i.front().toInt() < 0) return std::nullopt;
        auto link = QDBusMessage::createMethodCall(service, path, kHypertext, QStringLiteral("GetLink"));
        link << i.front().toInt();
        const auto l = call(link);
        const auto linkRef = l.isEmpty() ? std::nullopt : readRef(l.front());
        if (!linkRef) return std::nullopt;
        auto object = QDBusMessage::createMethodCall(linkRef->service, linkRef->path, kHyperlink, QStringLiteral("GetObject"));
        object << 0;
        const auto o = call(object);
        const auto child = o.isEmpty() ? std::nullopt : readRef(o.front());
        if (!child) return std::nullopt;
        return Atspi::Element{child->service.toStdString(), child->path.toStdString()};
    }

private:
    QList<QVariant> call(const QDBusMessage& message) {
        const auto reply = callBefore(a11y_, message, deadline_);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments();
    }

    QDBusConnection& a11y_;
    const QDeadlineTimer& deadline_;
};

class AtspiAccessibility final : public Accessibility {
public:
    bool isTrusted() override {
        auto session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return false;
        auto call = QDBusMessage::createMethodCall(kBusService, kBusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const auto reply = session.call(call, QDBus::Block, kCallTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        if (!reply.arguments().front().value<QDBusVariant>().variant().toBool()) return false;
        return bus().isConnected();
    }

    std::optional<Application> frontmostApplication() override { return activeWindowApplication(); }

    std::optional<std::string> selectedText(std::int64_t processIdentifier, std::size_t childLimit) override {
        deadline_ = QDeadlineTimer(kReadDeadline);
        auto a11y = bus();
        if (!a11y.isConnected() || processIdentifier <= 0) return std::nullopt;
        const auto app = applicationOf(a11y, processIdentifier);
        if (!app) return std::nullopt;
        visits_ = 0;
        // The focused element's own selection, else that of the first of its children (at most
        // childLimit) that has one. AT-SPI names no focused element of an application: it is
        // the element whose state says so, searched for from the application.
        const auto focused = findFocused(a11y, *app, 0, childLimit);
        if (!focused) return std::nullopt;
        if (auto text = selection(a11y, *focused)) return text;
        auto list = children(a11y, *focused);
        if (static_cast<std::size_t>(list.size()) > childLimit) list.resize(static_cast<qsizetype>(childLimit));
        for (const auto& child : list)
            if (auto text = selection(a11y, child)) return text;
        return std::nullopt;
    }

    void openSettings() override {
        auto session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return;
        auto call = QDBusMessage::createMethodCall(kBusService, kBusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("Set"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
             << QVariant::fromValue(QDBusVariant(true));
        session.call(call, QDBus::Block, kCallTimeout);
        // GNOME keeps its own switch, which applications started later read: turned on too, so
        // a browser started from now on exposes its pages.
        const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (!gsettings.isEmpty())
            QProcess::startDetached(gsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                QStringLiteral("toolkit-accessibility"), QStringLiteral("true")});
    }

private:
    // The accessibility bus, connected once per address.
    QDBusConnection bus() {
        auto session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return QDBusConnection(QString());
        auto call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"));
        const auto reply = session.call(call, QDBus::Block, kCallTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QDBusConnection(QString());
        const QString address = reply.arguments().front().toString();
        const QString name = QStringLiteral("korvane-a11y-") + address;
        auto connection = QDBusConnection(name);
        if (connection.isConnected()) return connection;
        QDBusConnection::disconnectFromBus(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QList<Ref> children(QDBusConnection& a11y, const Ref& ref) {
        auto call = QDBusMessage::createMethodCall(ref.service, ref.path, kAccessible, QStringLiteral("GetChildren"));
        const auto reply = callBefore(a11y, call, deadline_);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return readRefs(reply.arguments().front());
    }

    std::optional<Ref> applicationOf(QDBusConnection& a11y, std::int64_t pid) {
        for (const auto& app : children(a11y, Ref{kRegistry, kRootPath})) {
            auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetConnectionUnixProcessID"));
            call << app.service;
            const auto reply = callBefore(a11y, call, deadline_);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                reply.arguments().front().toLongLong() == pid)
                return app;
        }
        return std::nullopt;
    }

    bool isFocused(QDBusConnection& a11y, const Ref& ref) {
        auto call = QDBusMessage::createMethodCall(ref.service, ref.path, kAccessible, QStringLiteral("GetState"));
        const auto reply = callBefore(a11y, call, deadline_);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        QList<uint> states;
        reply.arguments().front().value<QDBusArgument>() >> states;
        return !states.isEmpty() && (states.front() & (1u << kStateFocused)) != 0;
    }

    std::optional<Ref> findFocused(QDBusConnection& a11y, const Ref& ref, int depth, std::size_t childLimit) {
        if (depth > kDepthLimit || ++visits_ > kVisitLimit || deadline_.hasExpired()) return std::nullopt;
        if (depth > 0 && isFocused(a11y, ref)) return ref;
        auto list = children(a11y, ref);
        if (static_cast<std::size_t>(list.size()) > childLimit) list.resize(static_cast<qsizetype>(childLimit));
        for (const auto& child : list)
            if (auto found = findFocused(a11y, child, depth + 1, childLimit)) return found;
        return std::nullopt;
    }

    // The element's selected text with its embedded children's selections in place.
    std::optional<std::string> selection(QDBusConnection& a11y, const Ref& ref) {
        BusTextTree tree(a11y, deadline_);
        return Atspi::selectedText(tree, {ref.service.toStdString(), ref.path.toStdString()}, kTextReadLimit);
    }

    // One reading at a time: the clipboard guard reads from its one lookup thread.
    int visits_ = 0;
    QDeadlineTimer deadline_;
};

}  // namespace

Accessibility& accessibility() {
    static AtspiAccessibility instance;
    return instance;
}

}  // namespace korvane::Platform
