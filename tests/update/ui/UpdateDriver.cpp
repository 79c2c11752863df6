// The running program for the whole-way update test: the real main window on a program folder, with
// the message boxes and the update wizard it opens, and a scripted operator who opens the wizard from
// the administration page, searches the folder source or the update server, confirms the installation
// and finishes. Before the wizard opens it lists the data folder (file and SHA-1) into a file, so the
// test can tell that the update left it untouched.
//
//   zf_update_driver <program folder> <data listing> folder <source folder>
//   zf_update_driver <program folder> <data listing> server [<package limit in MB>]
//   zf_update_driver <program folder> <data listing> server-hung
//   zf_update_driver <program folder> <data listing> windows <folder without upd.ini>
//
// server with a package limit: the wizard's downloads stop there in place of the installer's 2 GiB, so that
// an endless package is refused without sending gigabytes.
// server-hung: at its end the program stops itself (SIGSTOP) in place of exiting, as a program that
// hangs after the launcher was started: it is still there, but nothing answers.
// windows: the search of the folder fails; with the error box up, and again after its OK, the driver
// writes the window manager's view of the windows to stderr (main, wizard, box: window ids;
// stacking1/stacking2: _NET_CLIENT_LIST_STACKING, bottom to top, in decimal; frame and actions: the
// wizard's _NET_FRAME_EXTENTS and _NET_WM_ALLOWED_ACTIONS as xprop prints them; caption and highlight:
// the colour in the middle of its caption on the screen and the palette's highlight) and ends with 0.
//
// Ends as the wizard's finish ends the program (exit code 1); 3 when a message other than the
// installation question appears (its text on stderr), 4 when the operator gets stuck, 5 when the
// start-up fails.
#include "TestSupport.h"
#include "admin/ui/AdminPage.h"
#include "admin/ui/TmainForm.h"
#include "foundation/Messages.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/MessageBoxSink.h"
#include "update/ui/TAdminUpdateWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

[[noreturn]] void fail(int code, const QString &why)
{
    std::fprintf(stderr, "zf_update_driver: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    ::_exit(code);
}

void listFolder(const QString &folder, const QString &listing)
{
    QStringList lines;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            fail(5, QStringLiteral("cannot read ") + file.fileName());
        lines << QDir(folder).relativeFilePath(file.fileName()) + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    lines.sort();
    QFile out(listing);
    if (!out.open(QIODevice::WriteOnly))
        fail(5, QStringLiteral("cannot write ") + listing);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString xprop(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), arguments);
    p.waitForFinished(kStartMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The window manager's stacking order, bottom to top, as decimal window ids.
QString stacking()
{
    const QString text = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    for (QString id : text.mid(text.indexOf(QLatin1Char('#')) + 1).split(QLatin1Char(','))) {
        id = id.trimmed();
        ids << QString::number(id.toULongLong(nullptr, 16));
    }
    return ids.join(QLatin1Char(','));
}

// The colour on the screen in the middle of the window's caption.
QString captionColour(const QWidget &window)
{
    const QImage shot = window.screen()->grabWindow(0).toImage();
    return shot.pixelColor(window.frameGeometry().topLeft() + QPoint(window.width() / 2, 10)).name();
}

class Operator
{
public:
    Operator(TmainForm &window, QString listing, QString source, bool windows, qint64 packageLimit)
        : m_window(window), m_listing(std::move(listing)), m_source(std::move(source)), m_windows(windows),
          m_packageLimit(packageLimit)
    {
    }

    void start() { next(); }

private:
    // Every step first plans the next one: a click may open a modal window whose loop runs the plan.
    void next()
    {
        QTimer::singleShot(100, [this] { step(); });
    }

    void step()
    {
        if (m_deadline.hasExpired())
            fail(4, QStringLiteral("the operator got stuck"));
        next();
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (!m_opened) {
                m_opened = true;
                m_window.actSettingsExecute();
                listFolder(ctx().dataDir, m_listing);
                m_window.ts3()->btnUpdate->click();
            }
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (m_windows && box->icon() != QMessageBox::Question) {
                // Time for the window manager to stack the box, then OK.
                if (++m_settle < 5)
                    return;
                m_settle = 0;
                m_report << QStringLiteral("main=%1").arg(m_window.winId())
                         << QStringLiteral("box=%1").arg(box->winId()) << QStringLiteral("stacking1=") + stacking();
                m_boxClosed = true;
                QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
                return;
            }
            if (box->icon() != QMessageBox::Question)
                fail(3, box->text());
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::YesRole)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            return;
        }
        auto *wizard = qobject_cast<TAdminUpdateWizard *>(modal);
        if (!wizard || !wizard->isVisible())
            return;
        if (m_boxClosed) {
            if (++m_settle < 5)
                return;
            const QString id = QString::number(wizard->winId());
            m_report << QStringLiteral("wizard=") + id << QStringLiteral("stacking2=") + stacking()
                     << QStringLiteral("frame=") +
                            xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                     << QStringLiteral("caption=") + captionColour(*wizard)
                     << QStringLiteral("highlight=") + wizard->palette().color(QPalette::Highlight).name()
                     << QStringLiteral("actions=") +
                            xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
            std::fprintf(stderr, "%s\n", m_report.join(QLatin1Char('\n')).toLocal8Bit().constData());
            std::fflush(stderr);
            ::_exit(0);
        }
        switch (wizard->currentPage()) {
        case TAdminUpdateWizard::pg1:
            if (m_packageLimit > 0)
                wizard->IdHTTP1().setPackageLimit(m_packageLimit);
            QTest::mouseClick(wizard->cb1, Qt::LeftButton, {}, QPoint(4, wizard->cb1->height() / 2));
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
            break;
        case TAdminUpdateWizard::pg2:
            // Enter starts the search from the path field and from a source button alike.
            if (m_source.isEmpty()) {
                QTest::mouseClick(wizard->rbInet, Qt::LeftButton, {}, QPoint(4, wizard->rbInet->height() / 2));
                QTest::keyClick(wizard->rbInet, Qt::Key_Return);
            } else {
                QTest::mouseClick(wizard->edPath, Qt::LeftButton);
                wizard->edPath->setText(m_source);
                QTest::keyClick(wizard->edPath, Qt::Key_Return);
            }
            break;
        case TAdminUpdateWizard::pg3:
            if (!wizard->btnNext->isEnabled())
                fail(3, QStringLiteral("nothing offered"));
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
            break;
        case TAdminUpdateWizard::pgFinish:
            QTest::keyClick(wizard, Qt::Key_Return);
            break;
        default:
            break;
        }
    }

    TmainForm &m_window;
    QString m_listing;
    QString m_source;
    bool m_windows = false;
    qint64 m_packageLimit = 0;
    bool m_opened = false;
    bool m_boxClosed = false;
    int m_settle = 0;
    QStringList m_report;
    QDeadlineTimer m_deadline{120000};
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool windows = args.value(3) == QLatin1String("windows");
    if (args.size() < 4 || ((args[3] == QLatin1String("folder") || windows) && args.size() != 5))
        fail(2, QStringLiteral("usage: zf_update_driver <program folder> <data listing> folder <source> | server"));

    MessageBoxSink messages;
    setMessageSink(&messages);
    if (args[3] == QLatin1String("server-hung")) {
        ProcessExit::setHandler([](int code) {
            std::fflush(nullptr);
            ::raise(SIGSTOP);
            ::_exit(code);
        });
    }
    Tdmod dmod;
    MainFormHooks hooks;
    hooks.updateWizard = [&messages] { TAdminUpdateWizard::Execute(messages.mainWindow()); };
    TmainForm window(dmod, hooks);
    messages.setMainWindow(&window);
    if (window.FormCreate(args[1]) != TmainForm::StartupResult::Started)
        fail(5, QStringLiteral("the start-up failed"));
    const qint64 packageLimit = args[3] == QLatin1String("server") ? args.value(4).toLongLong() << 20 : 0;
    Operator script(window, args[2], args[3] == QLatin1String("folder") || windows ? args[4] : QString(), windows,
                    packageLimit);
    script.start();
    QApplication::exec();
    fail(4, QStringLiteral("the program ended without the update's restart"));
}
