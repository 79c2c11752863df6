/*
 * Every 5 ms, looks for the active modal QDialog and hands each newly seen one to the next queued
 * action, whose failures are reported and which rejects dialogs it leaves open. When no action is
 * left, the dialog is rejected as unexpected. The destructor fails the test if any action was
 * never used.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QPointer>

ModalDriver::ModalDriver()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver()
{
    EXPECT_EQ(m_actions.size(), 0u) << "dialog action(s) never used";
}

void ModalDriver::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->property("modalDriverSeen").toBool())
        return;
    // The mark stops later ticks from handing the same still-open dialog to a second action.
    dialog->setProperty("modalDriverSeen", true);
    if (m_actions.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog->metaObject()->className();
        dialog->reject();
        return;
    }
    const auto action = m_actions.front();
    m_actions.pop_front();
    QPointer<QDialog> guard(dialog);
    action(*dialog);
    // An action that stopped early (a failed assertion) must not leave the test waiting for ever.
    if (guard && guard->isVisible()) {
        ADD_FAILURE() << "the action left " << guard->metaObject()->className() << " open";
        guard->reject();
    }
}
