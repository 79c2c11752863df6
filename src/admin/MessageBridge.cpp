/*
 * Routes error and info messages either to an installed handler or to a modal QMessageBox. The
 * handler lives in a function-local static that setHandler replaces and show consults on each
 * message.
 */
#include "MessageBridge.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::function<void(MessageBridge::Kind, const QString &)> &handler()
{
    // Created on first use and shared by show and setHandler.
    static std::function<void(MessageBridge::Kind, const QString &)> h;
    return h;
}

void show(MessageBridge::Kind kind, const QString &text)
{
    if (handler()) {
        handler()(kind, text);
        return;
    }
    // Null when no window of the application is active; the box then has no parent.
    QWidget *owner = QApplication::activeWindow();
    QMessageBox box(kind == MessageBridge::Kind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    kind == MessageBridge::Kind::Error ? QStringLiteral("Fehler") : QStringLiteral("Informationen"),
                    text, QMessageBox::Ok, owner);
    // Blocks until the box is closed.
    box.exec();
}

} // namespace

namespace MessageBridge {

void showError(const QString &text)
{
    show(Kind::Error, text);
}

void showInfo(const QString &text)
{
    show(Kind::Info, text);
}

void setHandler(std::function<void(Kind, const QString &)> h)
{
    handler() = std::move(h);
}

} // namespace MessageBridge
