#pragma once

#include "engine/KeyboardLock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The keyboard lock of the test window: the window grabs the keyboard (so the desktop's own shortcuts
// do not reach the system) and an application-wide event filter swallows the combinations of
// SwallowedDuringRun. A window that is not shown yet grabs as soon as it shows.
class GrabKeyboardLock final : public QObject, public KeyboardLock
{
public:
    explicit GrabKeyboardLock(QWidget *window);
    ~GrabKeyboardLock() override;

    void engage() override;
    void release() override;
    bool isEngaged() const override { return m_engaged; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_engaged = false;
};
