#pragma once
// The event-loop steps the window benchmarks time: a paint that ends where the loop would
// wait, and a wait for the model's background answers.

#include "model/app_model.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <chrono>
#include <thread>

namespace fw::bench {

// Runs the posted work (layout, polish), paints the whole window synchronously, then
// runs the event loop until it would wait: what the step set off is then done.
inline void layOutAndPaint(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    window->repaint();
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     &QEventLoop::quit);
    loop.exec();
}

// Lets the model's answers, plan builds and deferred deletions of the previous step end,
// for at most `rounds` turns of about 10 ms.
inline void settle(AppModel& model, int rounds) {
    for (int i = 0; i < rounds && (i < 5 || model.pendingBackgroundTasks() > 0); ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (model.pendingBackgroundTasks() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace fw::bench
