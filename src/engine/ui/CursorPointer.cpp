/*
 * Moves and hides the system pointer, and m_hidden keeps the override cursors balanced at one per
 * hide.
 */
#include "CursorPointer.h"

#include <QCursor>
#include <QGuiApplication>

CursorPointer::~CursorPointer()
{
    // Restores the pointer if it is still hidden, so no blank override outlives the object.
    show();
}

QPoint CursorPointer::pos() const
{
    return QCursor::pos();
}

void CursorPointer::setPos(const QPoint &global)
{
    QCursor::setPos(global);
}

void CursorPointer::hide()
{
    if (m_hidden)
        return;
    m_hidden = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void CursorPointer::show()
{
    if (!m_hidden)
        return;
    m_hidden = false;
    QGuiApplication::restoreOverrideCursor();
}
