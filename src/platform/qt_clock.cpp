/*
 * Gives the time in UTC and runs delayed calls on the application object's thread. callAfter()
 * returns a shared handle at once, and the timer looks at it only on firing, so a cancel made
 * before then keeps fn from running.
 */
#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace fw {

QDateTime QtClock::now() const { return QDateTime::currentDateTimeUtc(); }

Clock::CallHandle QtClock::callAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto handle = std::make_shared<Call>();
    QObject* application = QCoreApplication::instance();
    auto arm = [application, delay, handle, fn = std::move(fn)] {
        auto* timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, fn] {
            timer->deleteLater();
            if (!handle->cancelled()) fn();
        });
        // The delay counts from here: a call scheduled on another thread first waits for the main
        // event loop to reach it.
        timer->start(delay);
    };
    // The timer lives on the main thread, whichever thread scheduled the call.
    if (QThread::currentThread() == application->thread())
        arm();
    else
        QMetaObject::invokeMethod(application, std::move(arm), Qt::QueuedConnection);
    return handle;
}

}  // namespace fw
