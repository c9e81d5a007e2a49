// The real clock: its waits run on precise timers, so none ends before its length (Qt's
// default coarse timers, which QTimer::singleShot picks from 2 s on, may fire up to 5 %
// early), they run on the main thread whoever scheduled them, and a cancelled call
// never runs.

#include "platform/qt_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fw {
namespace {

using namespace std::chrono_literals;

QList<QTimer*> applicationTimers() {
    return QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
}

// Runs the main thread's events until done() holds or a safety limit passed.
template <class Done>
void runEventsUntil(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 30'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(QtClock, EveryWaitRunsOnAPreciseSingleShotTimer) {
    QtClock clock;
    const QList<QTimer*> before = applicationTimers();
    const Clock::CallHandle handle = clock.callAfter(15s, [] {});
    QList<QTimer*> made;
    for (QTimer* timer : applicationTimers())
        if (!before.contains(timer)) made << timer;
    ASSERT_EQ(made.size(), 1);
    QTimer* timer = made.front();
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->intervalAsDuration(), 15s);
    // What the event loop was really given.
    const QList<QAbstractEventDispatcher::TimerInfo> registered =
        QAbstractEventDispatcher::instance()->registeredTimers(timer);
    ASSERT_EQ(registered.size(), 1);
    EXPECT_EQ(registered.front().timerType, Qt::PreciseTimer);
    handle->cancel();
    delete timer;
}

TEST(QtClock, ACallScheduledOffTheMainThreadRunsOnIt) {
    QtClock clock;
    QThread* ranOn = nullptr;
    std::thread worker([&] { clock.callAfter(10ms, [&] { ranOn = QThread::currentThread(); }); });
    worker.join();
    runEventsUntil([&] { return ranOn != nullptr; });
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(QtClock, ACancelledCallNeverRunsAndItsTimerGoes) {
    QtClock clock;
    bool cancelledRan = false;
    bool laterRan = false;
    const QList<QTimer*> before = applicationTimers();
    clock.callAfter(10ms, [&] { cancelledRan = true; })->cancel();
    clock.callAfter(30ms, [&] { laterRan = true; });
    runEventsUntil([&] { return laterRan; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(applicationTimers(), before) << "a fired timer is deleted";
}

}  // namespace
}  // namespace fw
