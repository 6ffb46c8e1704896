// Writes screenshot-like PNGs for the recognition benchmark: korvane-make-screenshots FOLDER COUNT.
// Every tenth one shows a recovery phrase (those get the second, accurate pass as a scan would).
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "tests/app/helpers/Screenshot.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-make-screenshots FOLDER COUNT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        QStringList note = {"Notes from the planning session, continued on the next page."};
        if (i % 10 == 0)
            note = {"Wallet backup, keep it safe",
                    "legal winner thank year wave sausage worth useful legal winner thank yellow"};
        const QImage image = korvane::pictures::screenshot(i % 2 == 1, note, i);
        if (!image.save(folder + QString("/Screenshot %1.png").arg(i, 3, 10, QChar('0')))) return 1;
    }
    return 0;
}
