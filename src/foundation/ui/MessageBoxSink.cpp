#include "MessageBoxSink.h"

#include "ModalBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

MessageBoxSink::MessageBoxSink() = default;

MessageBoxSink::~MessageBoxSink() = default;

void MessageBoxSink::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

bool MessageBoxSink::show(MessageKind kind, const QString &text)
{
    // A dialog with a parent is centred on the parent's window when shown, one without on the screen.
    // During a test run the box belongs to the test window, above which it must stand; else to the
    // modal window that asks (a wizard without owner would fall behind the main window the window
    // manager raises with its box), else to the main window.
    const ModalBoxScope scope;
    QWidget *owner = scope.owner();
    if (QWidget *asking = QApplication::activeModalWidget(); !owner && asking && asking->isVisible())
        owner = asking;
    if (!owner)
        owner = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
    QMessageBox box(owner);
    scope.place(&box);
    // Texts carry file names and error messages: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton *yes = nullptr;
    switch (kind) {
    case MessageKind::Error:
    case MessageKind::Info: {
        const bool error = kind == MessageKind::Error;
        box.setWindowTitle(error ? QStringLiteral("Fehler") : QStringLiteral("Informationen"));
        box.setIcon(error ? QMessageBox::Critical : QMessageBox::Information);
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    }
    case MessageKind::Question: {
        box.setWindowTitle(QStringLiteral("Bestätigen"));
        box.setIcon(QMessageBox::Question);
        yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        break;
    }
    }
    box.exec();
    return yes && box.clickedButton() == yes;
}
