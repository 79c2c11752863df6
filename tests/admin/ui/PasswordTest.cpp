/*
 * Tests the start-up password prompt, the stored digest format and the password change dialog
 * against a program folder with a database. A password is stored in the ini table under the key pw
 * as the lowercase hex MD5 of its Windows-1252 bytes. The prompt tests queue answers in a
 * ModalDriver before starting the main window, and the prompt reports each wait and whether the
 * window was enabled. The change tests drive Tchgpw directly and check its OK button, the stored
 * rows and the recorded messages.
 */
#include "AdminFixture.h"
#include "ModalDriver.h"
#include "admin/AccessPassword.h"
#include "admin/ui/AdminPage.h"
#include "admin/ui/PasswordPrompt.h"
#include "admin/ui/Tchgpw.h"
#include "admin/ui/Tpwdlg.h"
#include "foundation/Tdmod.h"
#include "platform/Cp1252.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using Message = MessageRecorder::Message;

namespace {

// Computes the reference digest separately from the code under test: the text is encoded as 1252,
// hashed with MD5 and written as lowercase hex.
QString md5Of1252(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(Cp1252::encode(text), QCryptographicHash::Md5).toHex());
}

class Password : public ::testing::Test
{
protected:
    // Replaces all pw rows with one row holding aval exactly as given, so tests can also store
    // padded or upper-case digests.
    void storePassword(const QString &aval)
    {
        folder.sql(QStringLiteral("delete from ini where akey='pw'"));
        folder.sql(QStringLiteral("insert into ini(akey,aval) values('pw','%1')").arg(aval));
    }
    QStringList storedRows() { return folder.strings(QStringLiteral("select aval from ini where akey='pw'")); }

    // Starts the main window with the real prompt; the waits are recorded with the window's state.
    TmainForm::StartupResult start()
    {
        MainFormHooks hooks;
        // The hook reads window only when it runs, during folder.start, after window has been set.
        hooks.passwordPrompt = [this] {
            return PasswordPrompt(folder.dmod(), *window,
                                  [this](unsigned ms) {
                                      waits << ms;
                                      usableDuringWaits = usableDuringWaits || window->isEnabled();
                                  })
                .run();
        };
        window = folder.makeWindow(hooks);
        return folder.start(*window);
    }

    // One prompt answered with the text (OK) or cancelled (nullopt); checks the main window meanwhile.
    void answerPrompt(std::optional<QString> text)
    {
        // Answers are used in the order they are queued, so every call must come before start()
        // opens the prompts.
        driver.then<Tpwdlg>([this, text](Tpwdlg &dialog) {
            usableDuringPrompt = usableDuringPrompt || window->isEnabled();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ruve-Zunderfeld Zugangsschutz"));
            EXPECT_EQ(dialog.ed->echoMode(), QLineEdit::Password);
            if (!text) {
                // Escape cancels the prompt; Return below accepts the typed text.
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(dialog.ed, *text);
            QTest::keyClick(dialog.ed, Qt::Key_Return);
        });
    }

    ProgramFolder folder;
    ModalDriver driver;
    std::unique_ptr<TmainForm> window;
    QList<unsigned> waits;
    bool usableDuringWaits = false;
    bool usableDuringPrompt = false;
};

TEST_F(Password, StoredFormIsTheLowerCaseMd5OfThe1252Bytes)
{
    // € is a single byte in 1252 but has no Latin-1 code, so this case shows the 1252 encoding is
    // used; the empty string is hashed as well.
    for (const QString &text : {QStringLiteral("geheim"), QStringLiteral(" Müller ß€"), QString()}) {
        EXPECT_EQ(AccessPassword::digest(text), md5Of1252(text)) << text.toStdString();
        // MD5 gives 16 bytes, which are 32 hex characters.
        EXPECT_EQ(AccessPassword::digest(text).size(), 32);
    }
}

TEST_F(Password, EveryWrongEntryLengthensTheWaitAndTheWindowStaysLocked)
{
    storePassword(md5Of1252(QStringLiteral("geheim")));
    // Upper case and a trailing blank count as wrong. Three wrong entries wait 1000, 2000 and 3000
    // ms, and the right entry afterwards still waits 3000.
    for (const char *entry : {"falsch", "Geheim", "geheim ", "geheim"})
        answerPrompt(QString::fromLatin1(entry));
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    EXPECT_EQ(waits, (QList<unsigned>{1000, 2000, 3000, 3000}));
    // The window stays disabled while the prompt is open and during every wait, and is enabled
    // only once start-up has finished.
    EXPECT_FALSE(usableDuringPrompt);
    EXPECT_FALSE(usableDuringWaits);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(folder.messages().isEmpty());
    // Wrong entries write nothing to the log; only the start is logged.
    EXPECT_EQ(folder.strings(QStringLiteral("select event from log")), QStringList{QStringLiteral("Start")});
}

TEST_F(Password, PromptCases)
{
    struct Case
    {
        const char *name;
        QString stored;
        QList<std::optional<QString>> entries;
        TmainForm::StartupResult result;
        QList<unsigned> waits;
    };
    const QString digest = md5Of1252(QStringLiteral(" Kennwort"));
    // Blanks around an upper-case stored digest are accepted, but a blank in the entry is part of
    // the password. A right first entry still reports a wait of 0. With no password stored there
    // is neither a prompt nor a wait, and a cancel adds no wait.
    const Case cases[] = {
        {"no password: no prompt", QString(), {}, TmainForm::StartupResult::Started, {}},
        {"right at once: a wait of 0", digest, {QStringLiteral(" Kennwort")}, TmainForm::StartupResult::Started, {0}},
        {"the leading blank belongs to it",
         digest,
         {QStringLiteral("Kennwort"), QStringLiteral(" Kennwort")},
         TmainForm::StartupResult::Started,
         {1000, 1000}},
        {"blanks around the stored digest",
         QStringLiteral("  ") + digest.toUpper() + QStringLiteral(" "),
         {QStringLiteral(" Kennwort")},
         TmainForm::StartupResult::Started,
         {0}},
        {"cancel after a wrong entry ends the start-up",
         digest,
         {QStringLiteral("x"), std::nullopt},
         TmainForm::StartupResult::Terminated,
         {1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared so that each case sees only its own events.
        folder.sql(QStringLiteral("delete from log"));
        if (c.stored.isEmpty())
            folder.sql(QStringLiteral("delete from ini where akey='pw'"));
        else
            storePassword(c.stored);
        waits.clear();
        for (const std::optional<QString> &entry : c.entries)
            answerPrompt(entry);
        EXPECT_EQ(start(), c.result);
        EXPECT_EQ(waits, c.waits);
        // A queued answer left over means a prompt that was expected never appeared.
        EXPECT_EQ(driver.remaining(), 0u);
        const bool started = c.result == TmainForm::StartupResult::Started;
        EXPECT_EQ(folder.strings(QStringLiteral("select event from log")),
                  started ? QStringList{QStringLiteral("Start")} : QStringList());
        // Only a window whose start-up was ended goes through discard before it is destroyed.
        if (!started)
            window->discard();
        window.reset();
    }
}

class ChangeDialog : public Password
{
protected:
    // These tests never call start(), so the module's database is pointed at the folder's data
    // file directly.
    void SetUp() override { folder.dmod().DB.setDatabase(folder.dataDir() + QStringLiteral("data.db")); }
};

TEST_F(ChangeDialog, OkFollowsTheOldPasswordAndTheTwoNewEntries)
{
    struct Case
    {
        const char *name;
        QString stored;
        QString old, neu, again;
        bool oldEnabled;
        bool ok;
    };
    const QString digest = md5Of1252(QStringLiteral("alt"));
    // The old field is enabled only when a password is stored, and it must then match exactly. The
    // two new entries must match, case included. With no password stored, or with the right old
    // one, empty new entries still allow OK.
    const Case cases[] = {
        {"none set: open", QString(), QString(), QString(), QString(), false, true},
        {"none set: new entries differ", QString(), QString(), QStringLiteral("a"), QStringLiteral("b"), false, false},
        {"set: nothing typed yet", digest, QString(), QString(), QString(), true, false},
        {"set: wrong old password", digest, QStringLiteral("alt "), QStringLiteral("n"), QStringLiteral("n"), true,
         false},
        {"set: right old password", digest, QStringLiteral("alt"), QStringLiteral("n"), QStringLiteral("n"), true,
         true},
        {"set: new entries differ in case", digest, QStringLiteral("alt"), QStringLiteral("n"), QStringLiteral("N"),
         true, false},
        {"stored with blanks around it", QStringLiteral(" ") + digest + QStringLiteral("  "), QStringLiteral("alt"),
         QString(), QString(), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isEmpty())
            folder.sql(QStringLiteral("delete from ini where akey='pw'"));
        else
            storePassword(c.stored);
        Tchgpw dialog(folder.dmod());
        EXPECT_EQ(dialog.edOldPW->isEnabled(), c.oldEnabled);
        // keyClicks with an empty string types nothing, so the field stays empty.
        QTest::keyClicks(dialog.edOldPW, c.old);
        QTest::keyClicks(dialog.edNewPw, c.neu);
        QTest::keyClicks(dialog.edNewPw1, c.again);
        EXPECT_EQ(dialog.btnOK->isEnabled(), c.ok);
    }
}

TEST_F(ChangeDialog, SetsChangesAndRemovesThePasswordInOneStep)
{
    struct Case
    {
        const char *name;
        QString old, neu;
        QStringList stored;
        QString message;
    };
    // The cases share one database and run in order: each one uses the password set by the one
    // before as its old password. A new entry of blanks removes the password instead of storing a
    // digest.
    const Case cases[] = {
        {"set",
         QString(),
         QStringLiteral(" Neu"),
         {md5Of1252(QStringLiteral(" Neu"))},
         QStringLiteral("Das neue Kennwort wurde gesetzt.")},
        {"change",
         QStringLiteral(" Neu"),
         QStringLiteral("zwei"),
         {md5Of1252(QStringLiteral("zwei"))},
         QStringLiteral("Das neue Kennwort wurde gesetzt.")},
        {"blanks remove it",
         QStringLiteral("zwei"),
         QStringLiteral("   "),
         {},
         QStringLiteral("Das Kennwort wurde entfernt.")},
    };
    // The run begins with no password, so the first case needs no old one.
    folder.sql(QStringLiteral("delete from ini where akey='pw'"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is cleared so that each case is checked for its one message.
        folder.recorder().clear();
        Tchgpw dialog(folder.dmod());
        QTest::keyClicks(dialog.edOldPW, c.old);
        QTest::keyClicks(dialog.edNewPw, c.neu);
        QTest::keyClicks(dialog.edNewPw1, c.neu);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(storedRows(), c.stored);
        EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Info, c.message}}));
    }
}

TEST_F(ChangeDialog, NeverChangesWithoutTheOldPassword)
{
    const QString first = md5Of1252(QStringLiteral("eins"));
    // Two rows left by stations that changed it at the same time before; the first one counts.
    storePassword(first);
    folder.sql(QStringLiteral("insert into ini(akey,aval) values('pw','%1')").arg(md5Of1252(QStringLiteral("x"))));
    {
        // OK before typing anything does not remove it.
        Tchgpw dialog(folder.dmod());
        // With a password stored, OK without the old one is refused and both rows remain.
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(storedRows().size(), 2);
    }
    {
        // Another station changes the password while the dialog is open.
        Tchgpw dialog(folder.dmod());
        QTest::keyClicks(dialog.edOldPW, QStringLiteral("eins"));
        // The old entry matched when it was typed; OK must compare it again against the row stored
        // now, refuse, report an error and disable OK.
        folder.sql(QStringLiteral("delete from ini where akey='pw'"));
        storePassword(md5Of1252(QStringLiteral("andere")));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(storedRows(), QStringList{md5Of1252(QStringLiteral("andere"))});
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_EQ(folder.messages()[0].kind, MessageKind::Error);
        EXPECT_FALSE(dialog.btnOK->isEnabled());
    }
    {
        // A failing insert leaves the old password in place.
        folder.recorder().clear();
        // The trigger aborts every insert into ini; the old row surviving shows that the dialog
        // does not delete it when its insert fails.
        folder.sql(
            QStringLiteral("create trigger noinsert before insert on ini begin select raise(abort,'voll'); end"));
        Tchgpw dialog(folder.dmod());
        QTest::keyClicks(dialog.edOldPW, QStringLiteral("andere"));
        QTest::keyClicks(dialog.edNewPw, QStringLiteral("neu"));
        QTest::keyClicks(dialog.edNewPw1, QStringLiteral("neu"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(storedRows(), QStringList{md5Of1252(QStringLiteral("andere"))});
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_EQ(folder.messages()[0].kind, MessageKind::Error);
    }
    // Merging two rows into one: the right old password and a new one leave exactly one row.
    folder.sql(QStringLiteral("drop trigger noinsert"));
    // A second row is added again, and the change must still leave exactly one row.
    folder.sql(QStringLiteral("insert into ini(akey,aval) values('pw','%1')").arg(md5Of1252(QStringLiteral("x"))));
    Tchgpw dialog(folder.dmod());
    QTest::keyClicks(dialog.edOldPW, QStringLiteral("andere"));
    QTest::keyClicks(dialog.edNewPw, QStringLiteral("neu"));
    QTest::keyClicks(dialog.edNewPw1, QStringLiteral("neu"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(storedRows(), QStringList{md5Of1252(QStringLiteral("neu"))});
}

TEST_F(Password, TheButtonOpensTheChangeDialog)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    // Queued only after start(), since with nothing stored no prompt may appear at start-up; for
    // the same reason the old field is disabled.
    driver.then<Tchgpw>([](Tchgpw &dialog) {
        EXPECT_FALSE(dialog.edOldPW->isEnabled());
        QTest::keyClicks(dialog.edNewPw, QStringLiteral("pw"));
        QTest::keyClicks(dialog.edNewPw1, QStringLiteral("pw"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    // The click runs the dialog's own loop, and the driver answers it inside that loop.
    window->ts3()->btnPW->click();
    EXPECT_EQ(storedRows(), QStringList{md5Of1252(QStringLiteral("pw"))});
}

} // namespace
