#include "app/Guards/GuardQueue.hpp"

#include <QCoreApplication>
#include <QEvent>

#include "app/Guards/HandOff.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane {

namespace {

// One piece of work on its way to another thread. Everything the sender did before making it
// happens before the work runs, and before it is destroyed unrun (its receiver went first).
class WorkEvent final : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit WorkEvent(std::function<void()> work) : QEvent(type()), work_(std::move(work)) {
        HandOff::release(this);
    }
    ~WorkEvent() override { HandOff::acquire(this); }
    void run() { work_(); }

private:
    std::function<void()> work_;
};

// Runs the work events sent to it, in its own thread.
class WorkReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        // Before anything of the event is read. Only work events release at their address, and
        // that mark goes when the event is freed, so other events acquire nothing.
        HandOff::acquire(event);
        if (event->type() != WorkEvent::type()) return QObject::event(event);
        static_cast<WorkEvent*>(event)->run();
        return true;
    }
};

void send(QObject* receiver, std::function<void()> work) {
    QCoreApplication::postEvent(receiver, new WorkEvent(std::move(work)));
}

// A one-way signal between two threads: wait() returns once open() was called, and everything
// before open() happens before what follows wait().
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace

GuardQueue::GuardQueue(const std::string& label) : owner_(std::make_unique<WorkReceiver>()) {
    qRegisterMetaType<Finding>();
    qRegisterMetaType<Presentation>();
    // The thread's event loop (and the descriptors it wakes on) exists before anything is posted.
    Gate ready;
    worker_ = std::thread([this, label, &ready] { run(label, [&ready] { ready.open(); }); });
    ready.wait();
}

void GuardQueue::run(const std::string& label, std::function<void()> ready) {
    const std::string name = "korvane" + label;
    Platform::nameThisThread(name);
    thread_ = QThread::currentThread();  // Qt adopts this thread here
    thread_->setObjectName(QString::fromStdString(name));
    {
        QEventLoop loop;
        loop_ = &loop;
        context_ = new WorkReceiver();
        ready();
        loop.exec();
        // The context and everything parented to it (timers, watchers) die in their own thread;
        // work posted after the quit is dropped with it.
        delete context_;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returning ends the thread: Qt's data for it (the event dispatcher among it) goes with it,
    // before the join in the destructor returns.
}

GuardQueue::~GuardQueue() {
    // Work already posted runs first: the quit is queued behind it. The loop ends only after this
    // thread is done posting it, so its wake-up never meets the loop's descriptors being closed.
    Gate posted;
    send(context_, [this, &posted] {
        posted.wait();
        loop_->quit();
    });
    posted.open();
    worker_.join();
}

bool GuardQueue::isCurrent() const { return QThread::currentThread() == thread_; }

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
