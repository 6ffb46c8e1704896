// The session's clipboard managers, reached through the session bus (GPaste, Klipper, Zeitgeist
// for Diodon) and their command-line tools (CopyQ, cliphist). The secret is never put on a
// command line, where every process could read it: the tools get it on standard input.
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

constexpr int kBusTimeoutMs = 3000;
// Long enough for a busy machine: forget() runs off the main thread, and a tool stopped halfway
// (CopyQ between changing its save delay and setting it back) is worse than a slow answer.
constexpr int kToolTimeoutMs = 20000;

// Zeitgeist's event template (a(asaasay)) and time range ((xx)).
struct ZeitgeistEvent {
    QStringList data;
    QList<QStringList> subjects;
    QByteArray payload;
};
struct ZeitgeistRange {
    qint64 begin = 0;
    qint64 end = 0;
};

}  // namespace
}  // namespace korvane::Platform

Q_DECLARE_METATYPE(korvane::Platform::ZeitgeistEvent)
Q_DECLARE_METATYPE(korvane::Platform::ZeitgeistRange)

namespace korvane::Platform {
namespace {

QDBusArgument& operator<<(QDBusArgument& arg, const ZeitgeistEvent& e) {
    arg.beginStructure();
    arg << e.data << e.subjects << e.payload;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ZeitgeistEvent& e) {
    arg.beginStructure();
    arg >> e.data >> e.subjects >> e.payload;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const ZeitgeistRange& r) {
    arg.beginStructure();
    arg << r.begin << r.end;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ZeitgeistRange& r) {
    arg.beginStructure();
    arg >> r.begin >> r.end;
    arg.endStructure();
    return arg;
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kBusTimeoutMs);
}

bool ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// GPaste renames its interface between versions (org.gnome.GPaste1, org.gnome.GPaste2 …): the
// one the object declares is used.
QString gpasteInterface() {
    const auto reply = call("org.gnome.GPaste", "/org/gnome/GPaste", "org.freedesktop.DBus.Introspectable", "Introspect");
    if (!ok(reply) || reply.arguments().isEmpty()) return {};
    const auto xml = reply.arguments().first().toString();
    QString best;
    for (qsizetype at = 0; (at = xml.indexOf("<interface name=\"org.gnome.GPaste", at)) >= 0; ++at) {
        const auto start = at + 17;
        const auto name = xml.mid(start, xml.indexOf('"', start) - start);
        if (name > best) best = name;
    }
    return best;
}

bool forgetGPaste(const QString& text) {
    const auto interface = gpasteInterface();
    if (interface.isEmpty()) return false;
    const auto history = call("org.gnome.GPaste", "/org/gnome/GPaste", interface, "GetHistory");
    if (!ok(history) || history.arguments().isEmpty()) return false;
    const auto value = history.arguments().first();
    if (value.canConvert<QDBusArgument>()) {
        // Newer versions: a(ss), each entry's identifier and its text; deleted by identifier.
        const auto arg = value.value<QDBusArgument>();
        QStringList uuids;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString uuid, entry;
            arg.beginStructure();
            arg >> uuid >> entry;
            arg.endStructure();
            if (entry == text) uuids << uuid;
        }
        arg.endArray();
        for (const auto& uuid : uuids) call("org.gnome.GPaste", "/org/gnome/GPaste", interface, "Delete", {uuid});
        return true;
    }
    // Older versions: the texts in order, deleted by position (the last first, so the positions
    // still to delete stay valid).
    const auto texts = value.toStringList();
    for (auto i = texts.size(); i-- > 0;)
        if (texts[i] == text)
            call("org.gnome.GPaste", "/org/gnome/GPaste", interface, "Delete", {QVariant::fromValue(static_cast<uint>(i))});
    return true;
}

// Diodon records every copy as a Zeitgeist event whose subject is "dav:" + the SHA-1 of the text.
bool forgetDiodon(const QString& text) {
    static const bool registered = [] {
        qDBusRegisterMetaType<ZeitgeistEvent>();
        qDBusRegisterMetaType<QList<ZeitgeistEvent>>();
        qDBusRegisterMetaType<ZeitgeistRange>();
        return true;
    }();
    (void)registered;
    const auto uri = "dav:" + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
    ZeitgeistEvent pattern;
    pattern.data = QStringList{"", "", "", "", "", ""};
    pattern.subjects = {QStringList{QString::fromLatin1(uri), "", "", "", "", "", "", "", ""}};
    const QList<ZeitgeistEvent> templates{pattern};
    const QString service = "org.gnome.zeitgeist.Engine", path = "/org/gnome/zeitgeist/log/activity",
                  interface = "org.gnome.zeitgeist.Log";
    const auto found = call(service, path, interface, "FindEventIds",
                            {QVariant::fromValue(ZeitgeistRange{0, std::numeric_limits<qint64>::max()}),
                             QVariant::fromValue(templates), 0u, 0u, 0u});
    if (!ok(found) || found.arguments().isEmpty()) return false;
    QList<uint> ids;
    const auto value = found.arguments().first();
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> ids;
    if (!ids.isEmpty()) return ok(call(service, path, interface, "DeleteEvents", {QVariant::fromValue(ids)}));
    return true;
}

// Runs a tool found on the search path with the text on its standard input; its output, or
// nothing when it is missing or fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args, const QByteArray& input) {
    const auto path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(path, args);
    if (!process.waitForStarted(kToolTimeoutMs)) return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

// CopyQ removes the matching items of every tab; its script reads the text from standard input.
// CopyQ writes a tab to disk only some time after a change (ten minutes after a removal, by its
// option save_delay_ms_on_item_removed), so the option is set to 0 for the removal, which saves
// the tab at once, and set back to the user's value afterwards.
bool forgetCopyQ(const QString& text) {
    static const QString script = QStringLiteral(
        "var t = str(input()); var key = 'save_delay_ms_on_item_removed'; var old = config(key);"
        "config(key, 0);"
        "try { var tabs = tab();"
        "  for (var k = 0; k < tabs.length; ++k) { tab(tabs[k]);"
        "    for (var i = size() - 1; i >= 0; --i) if (str(read(i)) === t) remove(i); }"
        "} finally { config(key, old); }");
    return runTool("copyq", {"eval", script}, text.toUtf8()).has_value();
}

// cliphist: the entries are listed by identifier, decoded one by one, and those equal to the text
// deleted by their listing line, all through standard input.
bool forgetCliphist(const QString& text) {
    const auto list = runTool("cliphist", {"list"}, {});
    if (!list) return false;
    const auto wanted = text.toUtf8();
    QByteArray doomed;
    for (const auto& line : list->split('\n')) {
        if (line.isEmpty()) continue;
        const auto content = runTool("cliphist", {"decode"}, line + '\n');
        if (content && *content == wanted) doomed += line + '\n';
    }
    if (doomed.isEmpty()) return true;
    if (!runTool("cliphist", {"delete"}, doomed)) return false;
    // Its database keeps deleted records in free pages until they are reused; versions that can
    // rewrite the file without them say so in their usage text.
    const auto usage = runTool("cliphist", {"help"}, {});
    if (usage && usage->contains("compact")) runTool("cliphist", {"compact"}, {});
    return true;
}

// Pano lives inside GNOME Shell: present when the shell's connection exports its object.
bool panoPresent() {
    const auto reply = call("org.gnome.Shell", "/io/elhan/Pano", "org.freedesktop.DBus.Introspectable", "Introspect");
    return ok(reply) && !reply.arguments().isEmpty() &&
           reply.arguments().first().toString().contains("<interface name=\"io.elhan.Pano\"");
}

class LinuxClipboardHistory final : public ClipboardHistory {
public:
    std::vector<Manager> running() override {
        std::vector<std::string> names;
        if (auto* bus = QDBusConnection::sessionBus().interface()) {
            const auto reply = bus->registeredServiceNames();
            if (reply.isValid())
                for (const auto& name : reply.value()) names.push_back(name.toStdString());
        }
        // Pano has no bus name of its own: its interface's name stands for the object found.
        if (std::find(names.begin(), names.end(), "org.gnome.Shell") != names.end() && panoPresent())
            names.push_back("io.elhan.Pano");
        return recognizeClipboardManagers(names, processList().list());
    }

    std::vector<std::string> forget(const std::string& text) override {
        const auto qtext = QString::fromStdString(text);
        std::vector<std::string> answered;
        for (const auto& manager : running()) {
            bool done = false;
            if (manager.name == "GPaste") done = forgetGPaste(qtext);
            else if (manager.name == "Diodon") done = forgetDiodon(qtext);
            else if (manager.name == "CopyQ") done = forgetCopyQ(qtext);
            else if (manager.name == "cliphist") done = forgetCliphist(qtext);
            else if (manager.name == "Klipper")
                done = ok(call("org.kde.klipper", "/klipper", "org.kde.klipper.klipper", "clearClipboardContents"));
            if (done) answered.push_back(manager.name);
        }
        return answered;
    }
};

}  // namespace

ClipboardHistory& clipboardHistory() {
    static LinuxClipboardHistory instance;
    return instance;
}

}  // namespace korvane::Platform
