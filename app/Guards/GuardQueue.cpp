#include "app/Guards/GuardQueue.hpp"

#include <QCoreApplication>

namespace korvane {

GuardQueue::GuardQueue(const std::string& label) : thread_(std::make_unique<QThread>()) {
    qRegisterMetaType<Finding>();
    qRegisterMetaType<Presentation>();
    thread_->setObjectName(QString::fromStdString("korvane" + label));
    context_ = new QObject();
    context_->moveToThread(thread_.get());
    // The context and everything parented to it (timers, watchers) die in their own thread.
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater,
                     Qt::DirectConnection);
    thread_->start();
}

GuardQueue::~GuardQueue() {
    // Work already posted runs first: quit is queued behind it.
    QMetaObject::invokeMethod(
        context_, [thread = thread_.get()] { thread->quit(); }, Qt::QueuedConnection);
    thread_->wait();
}

bool GuardQueue::isCurrent() const { return QThread::currentThread() == thread_.get(); }

void GuardQueue::post(std::function<void()> work) const {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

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
