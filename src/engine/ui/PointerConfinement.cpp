/*
 * Filters mouse events for the whole application on behalf of the stage. While hidden() holds,
 * press, double-click, release and enter events aimed at any descendant of the stage are eaten. A
 * press or double click is sent again to the stage as a single press, at the same global place
 * mapped into stage coordinates.
 */
#include "PointerConfinement.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

PointerConfinement::PointerConfinement(QWidget *stage, std::function<bool()> hidden)
    : QObject(stage), m_stage(stage), m_hidden(std::move(hidden))
{
    QCoreApplication::instance()->installEventFilter(this);
}

PointerConfinement::~PointerConfinement() = default;

bool PointerConfinement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease && type != QEvent::Enter)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Events on the stage itself pass, so the press sent to it below reaches its own handler
    // instead of being eaten again.
    if (!widget || !m_stage || widget == m_stage || !m_stage->isAncestorOf(widget) || !m_hidden())
        return false;
    if (press) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QMouseEvent background(QEvent::MouseButtonPress, m_stage->mapFromGlobal(mouse->globalPosition()),
                               mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(m_stage, &background);
    }
    return true;
}
