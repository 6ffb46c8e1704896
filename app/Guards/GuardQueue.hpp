// The serial queue every guard with its own thread runs on: one QThread, one QObject living in it
// as the home of the guard's timers and file watchers, and the three ways to reach it (post work,
// ask a question and wait for the answer, run work later). Findings leave a guard as a queued
// signal of the guard's own QObject, so they reach the store on the main thread in the order sent.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/Model/Finding.hpp"

namespace korvane {

class GuardQueue {
public:
    // `label` names the thread (".downloads", ".persistence" …), as debuggers and `top -H` show.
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

    // Runs `work` in the queue's thread after `delay`; a single-shot timer there. Call from the
    // queue's thread (inside posted work). The returned timer can be stopped to cancel.
    QTimer* after(std::chrono::milliseconds delay, std::function<void()> work) const;

    // Runs `query` in the queue's thread and waits for its answer. Never call it from inside the
    // queue (it answers directly there rather than deadlock).
    template <class F>
    auto sync(F&& query) const -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if (isCurrent()) return query();
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(context_, std::forward<F>(query), Qt::BlockingQueuedConnection);
        } else {
            std::optional<R> answer;
            QMetaObject::invokeMethod(
                context_, [&] { answer.emplace(query()); }, Qt::BlockingQueuedConnection);
            return std::move(*answer);
        }
    }

private:
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;  // lives in thread_, deleted there when it finishes
};

}  // namespace korvane

// Findings and presentations travel through queued signals.
Q_DECLARE_METATYPE(korvane::Finding)
Q_DECLARE_METATYPE(korvane::Presentation)
