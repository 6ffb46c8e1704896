// korvane-findings-writer SUPPORT_FOLDER COUNT PREFIX: reports COUNT findings titled
// "PREFIX <n>" into the alert log of SUPPORT_FOLDER, waiting for each write to reach the disk.
// The crash test kills it mid-way.
#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "app/Model/KorvaneStore.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    QCoreApplication app(argc, argv);
    korvane::Settings settings(std::make_unique<QSettings>(QString::fromUtf8(argv[1]) + QStringLiteral("/Korvane.conf"),
                                                           QSettings::IniFormat));
    korvane::KorvaneStore store(argv[1], settings, korvane::KorvaneStore::Outlets{});
    const int count = std::atoi(argv[2]);
    const std::string filler(300, 'x');  // enough that a write of 200 entries takes a while
    for (int i = 0; i < count; ++i) {
        std::vector<korvane::Signal> signals;
        for (int s = 0; s < 3; ++s)
            signals.emplace_back(korvane::Severity::caution, "Signal " + std::to_string(s), filler);
        store.report(korvane::Finding(korvane::FindingSource::download, korvane::Severity::caution,
                                      std::string(argv[3]) + " " + std::to_string(i), filler, std::move(signals),
                                      "/home/user/Downloads/file-" + std::to_string(i) + ".dmg"),
                     korvane::Presentation::silent);
        store.waitForWrites();
    }
    return 0;
}
