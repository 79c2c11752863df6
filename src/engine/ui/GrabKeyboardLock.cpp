/*
 * Engages and releases the window's keyboard lock through one application-wide event filter. The
 * filter swallows each key press and release that SwallowedDuringRun picks, and grabs the keyboard
 * when the window shows. m_engaged makes engage and release no-ops when repeated, and the
 * destructor releases.
 */
#include "GrabKeyboardLock.h"

#include <QCoreApplication>
#include <QKeyEvent>

GrabKeyboardLock::GrabKeyboardLock(QWidget *window) : m_window(window) {}

GrabKeyboardLock::~GrabKeyboardLock()
{
    release();
}

void GrabKeyboardLock::engage()
{
    if (m_engaged)
        return;
    m_engaged = true;
    QCoreApplication::instance()->installEventFilter(this);
    if (m_window && m_window->isVisible())
        m_window->grabKeyboard();
}

void GrabKeyboardLock::release()
{
    if (!m_engaged)
        return;
    m_engaged = false;
    // The application instance is checked here because the lock can be destroyed during shutdown.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (m_window)
        m_window->releaseKeyboard();
}

bool GrabKeyboardLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        return SwallowedDuringRun(key->key(), key->modifiers());
    }
    case QEvent::Show:
        if (m_window && watched == m_window)
            m_window->grabKeyboard();
        break;
    default:
        break;
    }
    return false;
}
