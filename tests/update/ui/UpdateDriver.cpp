// The running program for the whole-way update test: the real main window on a program folder, with
// the message boxes and the update wizard it opens, and a scripted operator who opens the wizard from
// the administration page, searches the folder source or the update server, confirms the installation
// and finishes. Before the wizard opens it lists the data folder (file and SHA-1) into a file, so the
// test can tell that the update left it untouched.
//
//   zf_update_driver <program folder> <data listing> folder <source folder>
//   zf_update_driver <program folder> <data listing> server
//
// Ends as the wizard's finish ends the program (exit code 1); 3 when a message other than the
// installation question appears (its text on stderr), 4 when the operator gets stuck, 5 when the
// start-up fails.
#include "admin/ui/AdminPage.h"
#include "admin/ui/TmainForm.h"
#include "foundation/Messages.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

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

class Operator
{
public:
    Operator(TmainForm &window, QString listing, QString source)
        : m_window(window), m_listing(std::move(listing)), m_source(std::move(source))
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
        switch (wizard->currentPage()) {
        case TAdminUpdateWizard::pg1:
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
    bool m_opened = false;
    QDeadlineTimer m_deadline{120000};
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4 || (args[3] == QLatin1String("folder") && args.size() != 5))
        fail(2, QStringLiteral("usage: zf_update_driver <program folder> <data listing> folder <source> | server"));

    MessageBoxSink messages;
    setMessageSink(&messages);
    Tdmod dmod;
    MainFormHooks hooks;
    hooks.updateWizard = [&messages] { TAdminUpdateWizard::Execute(messages.mainWindow()); };
    TmainForm window(dmod, hooks);
    messages.setMainWindow(&window);
    if (window.FormCreate(args[1]) != TmainForm::StartupResult::Started)
        fail(5, QStringLiteral("the start-up failed"));
    Operator script(window, args[2], args[3] == QLatin1String("folder") ? args[4] : QString());
    script.start();
    QApplication::exec();
    fail(4, QStringLiteral("the program ended without the update's restart"));
}
