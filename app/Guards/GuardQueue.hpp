// The serial queue every guard with its own thread runs on: one QThread, one QObject living in it
// as the home of the guard's timers and file watchers, and the three ways to reach it (post work,
// ask a question and wait for the answer, run work later). Findings leave a guard as a signal of
// the guard's own QObject emitted in the thread that made the guard (toOwner), so they reach the
// store on the main thread in the order sent.
//
// Work crosses between threads as events of our own, marked for ThreadSanitizer (HandOff.hpp): Qt's
// event queue synchronises inside Qt, which a sanitizer build cannot see unless Qt was built with
// it too. For the same reason the thread is a joinable std::thread that Qt adopts, not one QThread
// starts: QThread's threads are detached and its wait() returns before the thread's last steps
// (waking waiters, closing its event loop's descriptors), which only a join orders for certain.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "app/Guards/Finding.hpp"

namespace korvane {

class GuardQueue {
public:
    // `label` names the thread (".downloads", ".persistence" …), as debuggers and `top -H` show.
    // Returns once the thread's event loop is ready.
    explicit GuardQueue(const std::string& label);
    // Runs what was posted before, then stops and joins the thread. Objects parented to
    // context() are destroyed in the thread before it ends.
    ~GuardQueue();
    GuardQueue(const GuardQueue&) = delete;
    GuardQueue& operator=(const GuardQueue&) = delete;

    // The object living in the queue's thread: the parent of every QTimer and QFileSystemWatcher
    // the guard creates (create them inside posted work), and the context of its connections.
    QObject* context() const { return context_; }
    bool isCurrent() const;

    // Runs `work` in the queue's thread, after everything posted before; returns at once.
    void post(std::function<void()> work) const;

    // Runs `work` in the thread that made the queue (the guard's owner, the main thread), after
    // what was sent there before: how a guard's findings leave its thread, in order.
    void toOwner(std::function<void()> work) const;

    // Runs `work` in the queue's thread after `delay`; a single-shot timer there. Call from the
    // queue's thread (inside posted work). The returned timer can be stopped to cancel.
    QTimer* after(std::chrono::milliseconds delay, std::function<void()> work) const;

    // Runs `query` in the queue's thread and waits for its answer. Never call it from inside the
    // queue (it answers directly there rather than deadlock).
    template <class F>
    auto sync(F&& query) const -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if (isCurrent()) return query();
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> answer;
        post([&] {
            if constexpr (std::is_void_v<R>)
                query();
            else
                answer.emplace(query());
            std::lock_guard lock(mutex);
            done = true;
            answered.notify_one();
        });
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
        if constexpr (!std::is_void_v<R>) return std::move(*answer);
    }

private:
    void run(const std::string& label, std::function<void()> ready);

    std::unique_ptr<QObject> owner_;  // lives in the thread that made the queue
    // Set in the queue's thread before the constructor returns, constant afterwards.
    QThread* thread_ = nullptr;     // Qt's view of the queue's thread
    QObject* context_ = nullptr;    // lives in thread_, deleted there when its loop ends
    QEventLoop* loop_ = nullptr;    // the thread's event loop, quit by the destructor's last work
    std::thread worker_;
};

}  // namespace korvane

// Findings and presentations travel through queued signals.
Q_DECLARE_METATYPE(korvane::Finding)
Q_DECLARE_METATYPE(korvane::Presentation)
