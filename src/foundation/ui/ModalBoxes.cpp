/*
 * Keeps one process-wide host pointer that setModalBoxHost swaps and a host's destructor clears
 * while it is still installed; each ModalBoxScope reads the host once when it is constructed,
 * calls boxOpening then and boxClosed when it is destroyed, and in a GUI application pushes an
 * arrow override cursor that its destructor pops.
 */
#include "ModalBoxes.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

ModalBoxHost *g_host = nullptr;

} // namespace

ModalBoxHost::~ModalBoxHost()
{
    if (g_host == this)
        g_host = nullptr;
}

ModalBoxHost *setModalBoxHost(ModalBoxHost *host)
{
    ModalBoxHost *previous = g_host;
    g_host = host;
    return previous;
}

ModalBoxHost *modalBoxHost()
{
    return g_host;
}

ModalBoxScope::ModalBoxScope() : m_host(g_host)
{
    if (m_host)
        m_host->boxOpening();
    // A console application has no cursor to set.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ModalBoxScope::~ModalBoxScope()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    // The host may have gone while the box was up (it unregisters when it is destroyed).
    if (m_host && m_host == g_host)
        m_host->boxClosed();
}

QWidget *ModalBoxScope::owner() const
{
    return m_host ? m_host->boxOwner() : nullptr;
}

void ModalBoxScope::place(QWidget *box) const
{
    if (m_host)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
