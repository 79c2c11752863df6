/*
 * Hides and shows the system pointer through TestRun's Pointer. m_saved keeps the place the
 * pointer returns to, and a mouse-transparent off icon marks that place on the stage.
 * state().MouseHidden is the shared flag: HideMouse reads it to keep m_saved, hide sets it and
 * ShowMouse clears it.
 */
#include "StageMouse.h"

#include "HandCursor.h"
#include "engine/Pointer.h"
#include "engine/TestRun.h"

#include <QLabel>

StageMouse::StageMouse(QWidget *stage, TestRun &run) : m_stage(stage), m_run(run), m_saved(run.pointer().pos())
{
    m_offIcon = new QLabel(stage);
    m_offIcon->setObjectName(QStringLiteral("imgCursorOff"));
    m_offIcon->setPixmap(CursorOffPicture());
    m_offIcon->adjustSize();
    m_offIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_offIcon->hide();
}

StageMouse::~StageMouse()
{
    // The icon is a child of the stage. Through the QPointer it is deleted here only when the
    // stage has not deleted it already.
    delete m_offIcon.data();
}

bool StageMouse::offIconVisible() const
{
    return m_offIcon && m_offIcon->isVisibleTo(m_stage);
}

void StageMouse::HideMouse(bool withIcon)
{
    // A hidden pointer's position is not where it returns to.
    if (!m_run.state().MouseHidden)
        m_saved = m_run.pointer().pos();
    hide(withIcon);
}

void StageMouse::HideMouseParked(const QPoint &global)
{
    m_saved = global;
    hide(true);
}

void StageMouse::hide(bool withIcon)
{
    if (m_offIcon && m_stage)
        m_offIcon->move(m_stage->mapFromGlobal(m_saved) - QPoint(18, 12));
    m_run.pointer().hide();
    if (withIcon && m_offIcon) {
        m_offIcon->show();
        m_offIcon->raise();
    }
    m_run.state().MouseHidden = true;
}

void StageMouse::ShowMouse()
{
    // Moving the pointer before showing it makes it appear straight at the saved place.
    m_run.pointer().setPos(m_saved);
    m_run.pointer().show();
    hideOffIcon();
    m_run.state().MouseHidden = false;
}

void StageMouse::hideOffIcon()
{
    if (m_offIcon)
        m_offIcon->hide();
}
