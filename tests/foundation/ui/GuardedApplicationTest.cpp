/*
 * Tests that GuardedApplication catches exceptions in two places. An exception thrown from an
 * event handler is shown in a TExceptionDialog and written to a log, and the event loop keeps
 * running. An exception that escapes a std::thread is logged before the process crashes. main
 * serves as both the gtest runner and, when given kThrowInThread, a child that dies this way. Both
 * tests point XDG_CACHE_HOME at a scratch directory, so the log is found at
 * dir/zunderfeld/<executable base name>.log.
 */
#include "foundation/ui/GuardedApplication.h"

#include "TestSupport.h"
#include "foundation/ui/TExceptionDialog.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// An event handler that fails.
class Thrower final : public QObject
{
public:
    int handled = 0;
    // Only QEvent::User counts and throws, after handled is incremented. Every other event goes to
    // QObject::event, so the object still behaves normally otherwise.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        throw DatabaseError(QStringLiteral("Ereignis kaputt"));
    }
};

constexpr const char *kThrowInThread = "--throw-in-thread";

QString logName()
{
    // For an executable named GuardedApplicationTest this gives
    // "zunderfeld/GuardedApplicationTest.log", relative to the cache root that the tests redirect.
    return QStringLiteral("zunderfeld/") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
           QStringLiteral(".log");
}

} // namespace

TEST(GuardedApplication, AnExceptionOfAnEventHandlerShowsTheDialogAndTheProgramGoesOn)
{
    ScratchDir dir;
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(dir.path()));
    Thrower thrower;
    QStringList shown;
    // Closes every exception dialog that comes up, noting its message.
    QTimer closer;
    // The timer keeps firing inside the dialog's own modal loop. It acts only on a
    // TExceptionDialog whose details button is enabled, records the dialog's text and presses OK.
    // Using thrower as the context object ties the connection to its lifetime.
    QObject::connect(&closer, &QTimer::timeout, &thrower, [&shown] {
        auto *dialog = qobject_cast<TExceptionDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->DetailsBtn->isEnabled()) {
            shown << dialog->TextLabel->toPlainText();
            dialog->OkBtn->click();
        }
    });
    closer.start(5);

    // Two rounds show that the program goes on after the first exception. qWaitFor's result is
    // ignored because the EXPECTs below report a missing dialog.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        static_cast<void>(QTest::qWaitFor([&shown, round] { return shown.size() > round; }, kStartMs));
    }
    EXPECT_EQ(thrower.handled, 2);
    // The thrown message has no full stop, yet the dialog is expected to show one.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ereignis kaputt."), QStringLiteral("Ereignis kaputt.")}));

    QFile log(dir.file(logName()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Each report is expected to use CRLF line ends, with the message line followed by
    // "Fehlerklasse: " and the exception's class name.
    EXPECT_EQ(text.count("Ereignis kaputt.\r\nFehlerklasse: DatabaseError\r\n"), 2);
    // With two reports, exactly one blank line is expected, and it sits before the second report
    // only.
    EXPECT_EQ(text.count("\r\n\r\nEreignis kaputt."), 1) << "reports are separated by one blank line";
}

// The child is this test program, started with kThrowInThread: it dies the way the program would.
TEST(GuardedApplication, AnExceptionThatEscapesAThreadIsLoggedBeforeTheProcessAborts)
{
    ScratchDir dir;
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(dir.path()));
    QProcess child;
    // QProcess passes the current environment by default, so the child sees the XDG_CACHE_HOME set
    // just above and logs into the same scratch directory.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kThrowInThread)});
    ASSERT_TRUE(child.waitForFinished(kStartMs)) << child.errorString().toStdString();
    const QByteArray err = child.readAllStandardError();
    // CrashExit means the child aborted instead of returning normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << err.toStdString();
    EXPECT_TRUE(err.contains("Faden gerissen.")) << err.toStdString();

    QFile log(dir.file(logName()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << err.toStdString();
    const QByteArray text = log.readAll();
    // The log must begin with this report, and a "Thread: " line follows the class line.
    EXPECT_TRUE(text.startsWith("Faden gerissen.\r\nFehlerklasse: FileError\r\nThread: ")) << text.toStdString();
}

int main(int argc, char *argv[])
{
    // The offscreen platform lets the widgets run without a display, unless the caller chose a
    // platform. It has to be set before any application object exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The child mode is checked before InitGoogleTest. An exact two-argument call with the flag is
    // required, so gtest never sees the flag.
    if (argc == 2 && std::strcmp(argv[1], kThrowInThread) == 0) {
        GuardedApplication app(argc, argv);
        // An exception leaving a std::thread function makes the language call std::terminate, so
        // the return below is not expected to run.
        std::thread([] { throw FileError(QStringLiteral("Faden gerissen")); }).join();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run inside a GuardedApplication, so the exceptions they post go through its guard.
    GuardedApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
