/*
 * Checks GuardQueue. Posted closures run on a thread of their own, one after another in posting
 * order. sync waits for earlier posts and returns the closure's value. Timers from after can be
 * stopped before they fire. Destroying the queue first runs the work still posted and removes
 * timers parented to its context.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <vector>

#include "AppTest.hpp"
#include "app/Guards/GuardQueue.hpp"

using namespace korvane;
using namespace std::chrono_literals;

TEST(GuardQueue, RunsPostedWorkInOrderOnItsOwnThread) {
    std::vector<int> order;
    QThread* worker = nullptr;
    {
        GuardQueue queue(".test");
        // i is captured by value so each closure records its own index; worker and order are
        // written only on the queue's thread.
        for (int i = 0; i < 100; ++i) queue.post([&, i] {
            worker = QThread::currentThread();
            order.push_back(i);
        });
        // A synchronous query runs after what was posted before it.
        EXPECT_EQ(queue.sync([&] { return order.size(); }), 100u);
    }
    // Checked after the queue is destroyed, when no work can still be touching order.
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, QThread::currentThread());
}

TEST(GuardQueue, DelayedWorkRunsLaterOrNotAtAllWhenCancelled) {
    GuardQueue queue(".test");
    std::atomic<int> ran{0};
    queue.post([&] {
        // after is called from inside posted work, so both timers belong to the queue's thread.
        queue.after(10ms, [&] { ran += 1; });
        QTimer* cancelled = queue.after(10ms, [&] { ran += 100; });
        cancelled->stop();
    });
    EXPECT_TRUE(waitFor([&] { return ran.load() == 1; }));
    // Waiting 50 ms more, well past both 10 ms delays, shows that the stopped timer never fired.
    spin(50);
    EXPECT_EQ(ran.load(), 1);
}

TEST(GuardQueue, DestructionFinishesPostedWorkAndDeletesTimersInTheirThread) {
    std::atomic<bool> finished{false};
    {
        GuardQueue queue(".test");
        queue.post([&] {
            // The timer is left running and parented to the queue's context. Leaving the scope
            // must delete it without hanging, even though it is still active.
            auto* timer = new QTimer(queue.context());
            timer->start(1000);
        });
        queue.post([&] { finished = true; });
    }
    // The second post ran before the destructor returned.
    EXPECT_TRUE(finished.load());
}
