/*
 * Waits by running nested event loops that a precise single-shot timer ends, or sleeps the thread
 * when there is no application object.
 */
#include "Delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void Delay(unsigned ms)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    if (!QCoreApplication::instance()) {
        QThread::msleep(ms);
        return;
    }
    // For example, with ms 100 and 30 already elapsed, this arms a 70 ms timer.
    for (qint64 left = ms - clock.elapsed(); left > 0; left = ms - clock.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
