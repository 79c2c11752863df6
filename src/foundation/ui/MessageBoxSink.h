#pragma once

#include "foundation/Messages.h"

#include <QPointer>
#include <QWidget>

// The real message sink: modal German boxes ("Fehler", "Informationen", "Bestätigen" with "&Ja" and
// "&Nein"), owned by and centred on the modal window that asks, else the main window, or on the screen
// while there is no visible main window; while a test run holds the screen, above the test window
// (ModalBoxes.h).
class MessageBoxSink final : public MessageSink
{
public:
    MessageBoxSink();
    ~MessageBoxSink() override;

    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const { return m_mainWindow; }

    bool show(MessageKind kind, const QString &text) override;

private:
    QPointer<QWidget> m_mainWindow;
};
