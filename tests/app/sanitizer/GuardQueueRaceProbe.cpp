// Two deliberate races on a guard's state, for the ThreadSanitizer build: the marks that make the
// queue's hand-offs visible must order exactly what was handed off, so each mode must still be
// reported (ctest checks the report names this file).
//   posted     the owner writes state right after posting work that writes it too;
//   handedOff  the queue's thread changes state after sending it to the owner, who reads it.
#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/Guards/GuardQueue.hpp"

using namespace korvane;

namespace {

int state = 0;  // touched by both threads with nothing ordering the two accesses

void posted(GuardQueue& queue) {
    // Waiting on a relaxed flag orders nothing; posting again would (the wake-up through the
    // queue's descriptor counts as a hand-off when it is read after the second post).
    std::atomic<bool> ran{false};
    queue.post([&] {
        state = 1;
        ran.store(true, std::memory_order_relaxed);
    });
    state = 2;
    while (!ran.load(std::memory_order_relaxed)) std::this_thread::yield();
}

void handedOff(GuardQueue& queue) {
    std::atomic<bool> read{false};
    queue.post([&] {
        queue.toOwner([&] {
            std::printf("state %d\n", state);
            read = true;
        });
        state = 3;
    });
    while (!read) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    GuardQueue queue(".probe");
    if (std::strcmp(argv[1], "posted") == 0)
        posted(queue);
    else if (std::strcmp(argv[1], "handedOff") == 0)
        handedOff(queue);
    else
        return 2;
    return 0;
}
