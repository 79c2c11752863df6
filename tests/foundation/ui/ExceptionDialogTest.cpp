/*
 * Tests the exception dialog and the application's exception handling: the dialog's collapsed and
 * expanded sizes, the report it shows, copies and logs, the refusal of a second dialog, exceptions
 * from guarded threads, and both ways the dialog ends the program. A shown dialog blocks in its
 * own modal loop, so each test arranges its inspection with whenDialogReady before it raises the
 * exception. The inspector records what it sees and clicks the continue button, which lets the
 * raising call return. Each fixture points XDG_CACHE_HOME at a scratch folder, where the log is
 * written, and records messages through MessageRecorder.
 */
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/ExceptionHandler.h"
#include "foundation/ui/TExceptionDialog.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs act once an exception dialog is up with its details built.
void whenDialogReady(std::function<void(TExceptionDialog *)> act)
{
    // Polls every 5 ms on the GUI thread until the active modal widget is a visible
    // TExceptionDialog whose DetailsBtn is enabled, then runs act once. A fresh dialog starts with
    // DetailsBtn disabled, so this waits until the details are built.
    QTimer::singleShot(5, qApp, [act] {
        auto *dialog = qobject_cast<TExceptionDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && dialog->DetailsBtn->isEnabled())
            act(dialog);
        else
            whenDialogReady(act);
    });
}

struct Seen
{
    QString message;
    QStringList details;
    QString report;
    QString clipboard;
    // The height while the dialog is up, taken before the details are expanded.
    int collapsedHeight = 0;
};

// Records what the dialog shows, presses Ctrl+C and closes it with "Fortsetzen".
void recordAndContinue(Seen &seen, const std::function<void()> &whileOpen = {})
{
    // Captures seen by reference; the caller keeps it alive because the raising call blocks until
    // this closes the dialog.
    whenDialogReady([&seen, whileOpen](TExceptionDialog *dialog) {
        seen.message = dialog->TextLabel->toPlainText();
        seen.details = dialog->DetailsMemo->toPlainText().split(QLatin1Char('\n'));
        seen.report = dialog->reportText();
        seen.collapsedHeight = dialog->height();
        // Runs while the first dialog is still open, so a second exception raised here meets an
        // open dialog.
        if (whileOpen)
            whileOpen();
        // Ctrl+C on the message copies the report, which is read from the clipboard right after.
        QTest::keyClick(dialog->TextLabel, Qt::Key_C, Qt::ControlModifier);
        seen.clipboard = QGuiApplication::clipboard()->text();
        // OkBtn is "Fortsetzen"; closing the dialog ends its modal loop.
        dialog->OkBtn->click();
    });
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // "<missing>" makes a missing log fail the later checks with a visible value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ExceptionDialog : public ::testing::Test
{
protected:
    // The log is written below XDG_CACHE_HOME, so pointing it at dir keeps each test's log
    // separate.
    ExceptionDialog() : env("XDG_CACHE_HOME", QFile::encodeName(dir.path())) {}
    // Handler state a test sets up, such as ignored thread exception classes, must not carry into
    // the next test.
    ~ExceptionDialog() override { RemoveExceptionHandlers(); }

    QString logFile() const
    {
        return dir.file(QStringLiteral("zunderfeld/") +
                        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".log"));
    }

    ScratchDir dir;
    ScopedEnv env;
    MessageRecorder messages;
};

} // namespace

TEST_F(ExceptionDialog, DetailsStartCollapsedAndToggle)
{
    TExceptionDialog dialog;
    // A fresh dialog is 594×153 and 594×417 with the details shown; DetailsBtnClick toggles even
    // while the button is disabled.
    EXPECT_EQ(dialog.size(), QSize(594, 153));
    EXPECT_EQ(dialog.DetailsBtn->text(), QStringLiteral("&Details >>"));
    EXPECT_FALSE(dialog.DetailsBtn->isEnabled());
    EXPECT_TRUE(dialog.DetailsMemo->isHidden());

    dialog.DetailsBtnClick();
    EXPECT_EQ(dialog.DetailsBtn->text(), QStringLiteral("<< &Details"));
    EXPECT_EQ(dialog.size(), QSize(594, 417));
    EXPECT_FALSE(dialog.DetailsMemo->isHidden());
    EXPECT_TRUE(dialog.DetailsMemo->isEnabled());

    dialog.DetailsBtnClick();
    EXPECT_EQ(dialog.DetailsBtn->text(), QStringLiteral("&Details >>"));
    EXPECT_EQ(dialog.height(), 153);
}

TEST_F(ExceptionDialog, ShowsTheReportLogsItAndRefusesASecondDialog)
{
    SetReportTitle(QStringLiteral("Ruvo-Zunderfeld 3.0.0.1"));
    QWidget window;
    window.setObjectName(QStringLiteral("mainForm"));
    auto *group = new QGroupBox(&window);
    group->setObjectName(QStringLiteral("grp"));
    auto *edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("edName"));
    (new QVBoxLayout(group))->addWidget(edit);
    (new QVBoxLayout(&window))->addWidget(group);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    Seen seen;
    // The second exception comes while the first dialog is up: it shows as a recorded error
    // message, not as another dialog.
    recordAndContinue(
        seen, [] { AppExceptionHandler(std::make_exception_ptr(FileError(QStringLiteral("Zweiter Fehler")))); });
    // Returns only after recordAndContinue has clicked "Fortsetzen".
    AppExceptionHandler(std::make_exception_ptr(DatabaseError(QStringLiteral("Datenbank\ngesperrt"))));

    // A period is appended to the message, and its line break is kept.
    EXPECT_EQ(seen.message, QStringLiteral("Datenbank\ngesperrt."));
    EXPECT_EQ(seen.collapsedHeight, 153);
    ASSERT_GE(seen.details.size(), 14);
    EXPECT_EQ(seen.details[0], QStringLiteral("Fehlerklasse: DatabaseError"));
    EXPECT_TRUE(seen.details[1].startsWith(QStringLiteral("Fehleradresse: "))) << seen.details[1].toStdString();
    // The address is hex of pointer width; all zeros would mean no address was found.
    EXPECT_NE(seen.details[1], QStringLiteral("Fehleradresse: ") + QString(2 * sizeof(void *), QLatin1Char('0')));
    EXPECT_TRUE(seen.details[2].startsWith(QStringLiteral("Ruvo-Zunderfeld 3.0.0.1 ")));
    EXPECT_EQ(seen.details[3], QString(80, QLatin1Char('-')));
    EXPECT_TRUE(seen.details[4].startsWith(QStringLiteral("System : ")));
    EXPECT_EQ(seen.details[8], QString(80, QLatin1Char('-')));
    EXPECT_EQ(seen.details.mid(9, 4),
              (QStringList{QStringLiteral("QLineEdit \"edName\""), QStringLiteral("QGroupBox \"grp\""),
                           QStringLiteral("QWidget \"mainForm\""), QString(80, QLatin1Char('-'))}));
    EXPECT_GT(seen.details.size(), 13) << "the stack of the throw";

    // The report: the message first, then every line of the details.
    EXPECT_EQ(seen.report, QStringLiteral("Datenbank\r\ngesperrt.\r\n") + seen.details.join(QStringLiteral("\r\n")) +
                               QStringLiteral("\r\n"));
    EXPECT_EQ(seen.clipboard, seen.report);
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{{MessageKind::Error, QStringLiteral("Zweiter Fehler.")}}));

    // The log holds the same report with CR LF line ends; no blank line means only the first
    // exception was logged as a report.
    const QByteArray log = readFile(logFile());
    EXPECT_TRUE(log.startsWith("Datenbank\r\ngesperrt.\r\nFehlerklasse: DatabaseError\r\nFehleradresse: "))
        << log.left(200).toStdString();
    EXPECT_TRUE(log.contains("\r\nQLineEdit \"edName\"\r\n"));
    EXPECT_TRUE(log.endsWith("\r\n"));
    EXPECT_FALSE(log.contains("\r\n\r\n")) << "one report, no blank line";
}

TEST_F(ExceptionDialog, ThreadExceptionsReachTheGuiThreadUnlessTheirClassIsIgnored)
{
    Seen seen;
    bool shown = false;
    recordAndContinue(seen, [&shown] { shown = true; });
    // The thread has ended before the dialog appears: RunGuardedThread hands the exception to the
    // GUI thread, and qWaitFor spins the event loop that shows it.
    std::thread([] { RunGuardedThread([] { throw FileError(QStringLiteral("Im Hintergrund kaputt")); }); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown; }, kStartMs));
    EXPECT_EQ(seen.message, QStringLiteral("Im Hintergrund kaputt."));
    EXPECT_EQ(seen.details[0], QStringLiteral("Fehlerklasse: FileError"));
    EXPECT_TRUE(seen.details[1].startsWith(QStringLiteral("Thread: "))) << seen.details[1].toStdString();
    EXPECT_TRUE(messages.messages().isEmpty());

    IgnoreThreadExceptionClass(QStringLiteral("ConvertError"));
    std::thread([] { RunGuardedThread([] { throw ConvertError(QStringLiteral("Keine Zahl")); }); }).join();
    // The result is not checked here; the expectation below it reports a timeout.
    static_cast<void>(QTest::qWaitFor([this] { return !messages.messages().isEmpty(); }, kStartMs));
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{{MessageKind::Error, QStringLiteral("Keine Zahl.")}}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ExceptionDialog, QuitEndsTheProgramWithExitCodeOne)
{
    struct Exited
    {
        int code;
    };
    // Throwing instead of exiting lets the test catch the exit code and go on; the handler is
    // reset afterwards.
    ProcessExit::setHandler([](int code) { throw Exited{code}; });
    TExceptionDialog dialog;
    int code = -1;
    // Clicked inside a running event loop: the loop's end clears the quit request the click makes,
    // which would otherwise end every later loop of this process at once.
    QTimer::singleShot(0, &dialog, [&dialog, &code] {
        try {
            dialog.btnRestartClick();
        } catch (const Exited &e) {
            code = e.code;
        }
    });
    QApplication::exec();
    ProcessExit::setHandler({});
    EXPECT_EQ(code, 1);
}

namespace {

// A window whose close handling leaves a mark: ending the program from the dialog must not run it.
class MarkOnClose final : public QWidget
{
public:
    explicit MarkOnClose(QString mark) : m_mark(std::move(mark)) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Writes the mark file, so the parent process can see whether close handling ran.
        QFile(m_mark).open(QIODevice::WriteOnly);
        QWidget::closeEvent(event);
    }

private:
    QString m_mark;
};

} // namespace

// "Beenden" in a process of its own: exit code 1 at once, no close handler, but the data module's
// finalization runs: lock released, connections closed, private temp folder removed.
TEST_F(ExceptionDialog, BeendenEndsAtOnceButTheDataModuleLetsGo)
{
    // "fast" forks a child that runs the block, and the parent checks what the child left behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    DataFixture f;
    ScratchDir base;
    // The temp folder gets a file, so only a recursive removal makes it disappear.
    ctx().tempDir = PrivateTempDir::create(base.path());
    const QString temp = ctx().tempDir;
    ASSERT_FALSE(temp.isEmpty());
    QFile(temp + QStringLiteral("clip.swf")).open(QIODevice::WriteOnly);
    const QString lockFile = f.file(QStringLiteral("1.lck"));
    const QString closeMark = base.file(QStringLiteral("closed"));

    // Exit codes 3 and 2 mark a failed setup and an event loop that returned, so only the dialog's
    // own exit gives 1. std::_Exit skips destructors and atexit handlers.
    EXPECT_EXIT(
        {
            MarkOnClose window(closeMark);
            window.show();
            f.dmod().DB.connect();
            if (!f.dmod().AcquireLock(QStringLiteral("1")) || !QFileInfo::exists(lockFile))
                std::_Exit(3);
            f.dmod().DB.beginTransaction();
            f.dmod().ExecSQL(QStringLiteral("insert into student (nach) values ('Ende')"));
            TExceptionDialog dialog;
            // Clicked inside the running event loop, as the operator clicks it.
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnRestart->click(); });
            QApplication::exec();
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(1), "");

    // The child's exit released the lock and removed the temp folder, while the window's close
    // handler never ran.
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(closeMark)) << "no window's close handling";
    // The open transaction was committed when the connection closed.
    f.dmod().DB.connect();
    // The row inserted in the child's open transaction is there.
    EXPECT_EQ(f.dmod().QueryInt(QStringLiteral("select count(*) from student where nach='Ende'")), 1);
    f.dmod().DB.disconnect();
    // The shared context must not keep pointing at the removed folder for later tests.
    ctx().tempDir.clear();
}
