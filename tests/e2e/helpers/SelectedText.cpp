// A window with one line of text, part of it selected: what a browser page with a selection looks
// like to the accessibility bus. Prints "ready" once the window is shown.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    QLineEdit edit;
    edit.setText(args.at(1));
    const int start = static_cast<int>(args.at(1).indexOf(args.at(2)));
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    edit.setSelection(start, static_cast<int>(args.at(2).size()));
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
