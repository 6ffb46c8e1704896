#include "app/Guards/GuardQueue.hpp"

#include <QCoreApplication>
#include <QEvent>

// ThreadSanitizer's hand-off marks; nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#define KORVANE_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_TSAN_HANDOFF 1
#endif
#endif
#ifdef KORVANE_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#endif

namespace korvane {

namespace {

// One piece of work on its way to another thread. Everything the sender did before making it
// happens before the work runs.
class WorkEvent final : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit WorkEvent(std::function<void()> work) : QEvent(type()), work_(std::move(work)) {
#ifdef KORVANE_TSAN_HANDOFF
        __tsan_release(this);
#endif
    }
    void run() { work_(); }

private:
    std::function<void()> work_;
};

// Runs the work events sent to it, in its own thread.
class WorkReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
#ifdef KORVANE_TSAN_HANDOFF
        __tsan_acquire(event);  // pairs with the release of a work event at this address
#endif
        if (event->type() != WorkEvent::type()) return QObject::event(event);
        static_cast<WorkEvent*>(event)->run();
        return true;
    }
};

void send(QObject* receiver, std::function<void()> work) {
    QCoreApplication::postEvent(receiver, new WorkEvent(std::move(work)));
}

}  // namespace

GuardQueue::GuardQueue(const std::string& label) : thread_(std::make_unique<QThread>()) {
    qRegisterMetaType<Finding>();
    qRegisterMetaType<Presentation>();
    thread_->setObjectName(QString::fromStdString("korvane" + label));
    owner_ = std::make_unique<WorkReceiver>();
    context_ = new WorkReceiver();
    context_->moveToThread(thread_.get());
    // The context and everything parented to it (timers, watchers) die in their own thread.
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater,
                     Qt::DirectConnection);
    thread_->start();
}

GuardQueue::~GuardQueue() {
    // Work already posted runs first: quit is queued behind it.
    send(context_, [thread = thread_.get()] { thread->quit(); });
    thread_->wait();
}

bool GuardQueue::isCurrent() const { return QThread::currentThread() == thread_.get(); }

void GuardQueue::post(std::function<void()> work) const { send(context_, std::move(work)); }

void GuardQueue::toOwner(std::function<void()> work) const { send(owner_.get(), std::move(work)); }

QTimer* GuardQueue::after(std::chrono::milliseconds delay, std::function<void()> work) const {
    auto* timer = new QTimer(context_);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, context_, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start();
    return timer;
}

}  // namespace korvane
