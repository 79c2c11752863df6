/*
 * Drives and reads a real X display for UI tests: input goes out through the xdotool program, and
 * the window manager's root window properties are read back through xprop and parsed into window
 * ids. clickOn maps a widget's centre to global coordinates and passes it down through clickAt to
 * xdotool. topWindow and activeWindow both rest on rootWindows, and waitForFront polls the two
 * together. shownBox looks among Qt's own top-level widgets instead of asking the X server.
 */
#include "XDesktop.h"

#include "TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace XDesktop {

bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void xdotool(const QStringList &args)
{
    // QProcess::execute blocks until xdotool exits; a non-zero exit code fails the test with the
    // command line in the message, and the ASSERT returns only from this function.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(QLatin1Char(' ')).toStdString();
}

void clickAt(const QPoint &global)
{
    // One xdotool call chains the move and the click with button 1, so the click lands where the
    // pointer was just moved.
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void clickOn(const QWidget *widget)
{
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

QList<quint64> rootWindows(const char *property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QLatin1String(property)});
    // Waits at most kStartMs; whatever xprop has written by then is all that gets parsed.
    p.waitForFinished(kStartMs);
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    QList<quint64> ids;
    // Everything after the first '#' is read as a comma-separated list of ids; without a '#', for
    // example when the property is unset or xprop failed, the list stays empty.
    const qsizetype hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (QString word : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Each word is parsed as hexadecimal, and words that do not parse are dropped instead of
        // failing the call.
        const quint64 id = word.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids << id;
    }
    return ids;
}

quint64 topWindow()
{
    const QList<quint64> stacking = rootWindows("_NET_CLIENT_LIST_STACKING");
    // 0 means no window when xprop gave no ids.
    return stacking.isEmpty() ? 0 : stacking.last();
}

quint64 activeWindow()
{
    // value(0) yields 0 when the property held no id.
    return rootWindows("_NET_ACTIVE_WINDOW").value(0);
}

void waitForFront(quint64 window, int settleMs)
{
    // What is on top is for the caller to judge; a window that never comes to the front fails there.
    static_cast<void>(
        QTest::qWaitFor([window] { return topWindow() == window && activeWindow() == window; }, kStartMs));
    // The settle wait runs even when qWaitFor gave up, so the caller always reads the state after
    // the same delay.
    QTest::qWait(settleMs);
}

QMessageBox *shownBox()
{
    // Only a visible QMessageBox counts, and the first one in the top-level list is returned; a
    // hidden box that is still alive is passed over.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace XDesktop
