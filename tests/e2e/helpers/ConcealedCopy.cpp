// Copies a text the way password managers on Linux do: plain text plus the format
// "x-kde-passwordManagerHint" holding "secret" (with --plain, the text alone). Prints "ready"
// once it owns the clipboard and serves it until another program takes it over.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return 2;
    const bool plain = args.contains(QStringLiteral("--plain"));
    auto* data = new QMimeData;
    data->setText(args.at(1));
    if (!plain) data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
        if (!clipboard->ownsClipboard()) app.quit();
    });
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
