#include "admin/ui/BackupActions.h"

#include "BackupFixture.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "admin/ui/TimportData.h"
#include "foundation/RunContext.h"
#include "foundation/Settings.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Answers the dialogs as a script says and notes what the restore dialog was shown.
struct FakePrompts final : BackupPrompts
{
    QString save;
    QString open;
    std::optional<RestoreChoice> choice;
    QStringList listed;
    QStringList startDirs;

    QString saveFile(QWidget *, const QString &startDir) override
    {
        startDirs << startDir;
        return save;
    }
    QString openFile(QWidget *, const QString &startDir) override
    {
        startDirs << startDir;
        return open;
    }
    std::optional<RestoreChoice> chooseChildren(QWidget *, const QList<BackupChild> &children) override
    {
        for (const BackupChild &c : children)
            listed << c.caption();
        return choice;
    }
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The exchange page's widgets, the per-user settings in a scratch store and a data set with two
// children.
class Actions : public ::testing::Test
{
protected:
    Actions()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
        ctx().locSettings = &settings;
        in.addChild(QStringLiteral("Anna"), QStringLiteral("Zorn"), QStringLiteral("A1"));
        in.addChild(QStringLiteral("Ben"), QStringLiteral("Adler"), QStringLiteral("B2"), QStringLiteral("2018-12-24"));
        panel.hide();
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        actions = std::make_unique<BackupActions>(
            in.data.dmod(), ExchangeWidgets{&window, &panel, &pb, [this] { ++reloads; }}, std::move(fake));
    }
    ~Actions() override { ctx().locSettings = nullptr; }

    ScratchDir m_store;
    Installation in;
    TLocSettings settings;
    MessageRecorder messages;
    QWidget window;
    QWidget panel;
    QProgressBar pb;
    int reloads = 0;
    FakePrompts *prompts = nullptr;
    std::unique_ptr<BackupActions> actions;
    ScratchDir target;
};

} // namespace

TEST_F(Actions, BackupReportsWhereItWroteOrWhyItFailed)
{
    actions->SpeedButton3Click(); // cancelled
    EXPECT_TRUE(messages.messages().isEmpty());

    settings.savedir = QStringLiteral("/nirgendwo");
    prompts->save = target.file(QStringLiteral("sicherung.zdb"));
    in.data.dmod().DB.disconnect();
    actions->SpeedButton3Click();
    EXPECT_EQ(prompts->startDirs.last(), QStringLiteral("/nirgendwo"));
    EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{
                                       {MessageKind::Info, QStringLiteral("Die Datenbank wurde nach ") + prompts->save +
                                                               QStringLiteral(" gesichert.")}}));
    EXPECT_EQ(Installation::rows(prompts->save, QStringLiteral("select count(*) from student")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(settings.savedir, QDir(target.path()).absolutePath());
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(in.data.dmod().DB.connected());

    messages.clear();
    prompts->save = target.file(QStringLiteral("fehlt/sicherung.zdb"));
    actions->SpeedButton3Click();
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{
                  {MessageKind::Error, QStringLiteral("Beim Export der Daten ist ein Problem aufgetreten, die Daten "
                                                      "wurden wahrscheinlich nicht korrekt gesichert. Fehlerdetails:"
                                                      "\n\nZieldatei \"") +
                                           prompts->save +
                                           QStringLiteral("\" wurde aus unbekannten Gründen nicht erzeugt.")}}));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(in.data.dmod().DB.connected());
}

TEST_F(Actions, RestoreWorksOnACopyAndReloadsTheList)
{
    const QString zdb = target.file(QStringLiteral("s.zdb"));
    BackupFile::write(in.data.dmod(), zdb, nullptr);
    const QByteArray zdbBefore = bytesOf(zdb);
    prompts->open = zdb;

    // Cancelled in the restore dialog: nothing happens.
    actions->SpeedButton4Click();
    EXPECT_EQ(prompts->listed,
              (QStringList{QStringLiteral("Ben Adler (*24.12.2018)"), QStringLiteral("Anna Zorn (*01.05.2019)")}));
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(reloads, 0);

    RestoreChoice choice;
    choice.ticked = {0};
    prompts->choice = choice;
    actions->SpeedButton4Click();
    EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{
                                       {MessageKind::Info, QStringLiteral("Der Import wurde abgeschlossen.")}}));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(in.mainRows(QStringLiteral("select vor,guid from student order by id")),
              (QStringList{QStringLiteral("Anna|A1"), QStringLiteral("Ben|B2")}));
    EXPECT_EQ(bytesOf(zdb), zdbBefore);
    EXPECT_TRUE(QDir(in.temp.path()).isEmpty()) << "the copy is removed";
    EXPECT_FALSE(in.data.dmod().DB2.connected());
    EXPECT_TRUE(panel.isHidden());
    // The folder is remembered in the user's store at once.
    TLocSettings stored;
    LoadSettings(stored);
    EXPECT_EQ(stored.savedir, QDir(target.path()).absolutePath());
}

// A damaged file or one that is no backup is refused before anything is restored: the message says
// in German that the chosen file cannot be read and that the data set is unchanged; SQLite's own text
// follows (not the German sentence about the private copy).
TEST_F(Actions, RestoreOfADamagedFileSaysItCannotBeReadAndChangesNothing)
{
    const QString good = target.file(QStringLiteral("gut.zdb"));
    BackupFile::write(in.data.dmod(), good, nullptr);
    const QByteArray backup = bytesOf(good);
    const int pageSize = Installation::rows(good, QStringLiteral("pragma page_size")).value(0).toInt();
    const int resultsPage = Installation::rows(good, QStringLiteral("select rootpage from sqlite_master where "
                                                                    "name='ergebnis'"))
                                .value(0)
                                .toInt();
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(resultsPage, 1);
    QByteArray damagedPage = backup;
    damagedPage.replace((resultsPage - 1) * pageSize, pageSize, QByteArray(pageSize, '\xee'));
    const QString other = target.file(QStringLiteral("andere.db"));
    Installation::sql(other, QStringLiteral("create table other(x)"));
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString details; // empty: whatever SQLite says
    } cases[] = {
        {"text", QByteArray(4096, 'j'), QStringLiteral("file is not a database")},
        {"cut off after two pages", backup.left(2 * pageSize), QString()},
        {"a page of the results overwritten", damagedPage, QString()},
        {"a database without children", bytesOf(other), QStringLiteral("no such table: student")},
    };
    const QStringList before = in.mainRows(QStringLiteral("select * from student"));
    const QStringList filesBefore = in.files();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = target.file(QStringLiteral("kaputt.zdb"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        prompts->open = file;
        prompts->listed.clear();
        messages.clear();
        RestoreChoice all;
        all.replaceAll = true;
        prompts->choice = all;
        actions->SpeedButton4Click();
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
        const QString lead = QStringLiteral("Die Datei ") + file +
                             QStringLiteral(" kann nicht als Sicherung gelesen werden, sie ist beschädigt oder keine "
                                            "Sicherungsdatei. Der Datenbestand bleibt unverändert. Fehlerdetails:\n\n");
        const QString text = messages.messages()[0].text;
        EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
        if (!c.details.isEmpty()) {
            EXPECT_EQ(text.mid(lead.size()), c.details);
        }
        EXPECT_GT(text.size(), lead.size()) << "SQLite's text follows";
        EXPECT_FALSE(text.contains(QStringLiteral("impdb"))) << "the private copy is not the operator's file";
        EXPECT_TRUE(prompts->listed.isEmpty()) << "the restore dialog came up";
        EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
        EXPECT_EQ(in.files(), filesBefore);
        EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
    }
}

// A backup is data, read from a regular file: what stands under the names of the tables that the
// restore reads must be a table of stored values (a recursive view would keep the window busy for good
// while SQLite's temporary file grows), and a chosen FIFO, device or folder is not read at all (a link
// to /dev/zero would be copied without end). Each is refused before the restore dialog, with the data
// set and the temp folder as they were.
TEST_F(Actions, RestoreReadsOnlyStoredDataFromARegularFile)
{
    const QString good = target.file(QStringLiteral("gut.zdb"));
    BackupFile::write(in.data.dmod(), good, nullptr);
    int made = 0;
    const auto changed = [this, &good, &made](const QString &sql) {
        const QString file = target.file(QStringLiteral("feindlich%1.zdb").arg(++made));
        EXPECT_TRUE(QFile::copy(good, file));
        Installation::sql(file, sql);
        return file;
    };
    const QString endless = QStringLiteral(" as with recursive n(x) as (select 1 union all select x+1 from n) ");
    const auto special = [this](const char *name) { return target.file(QString::fromLatin1(name)); };
    const QString fifo = special("fifo.zdb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), special("null.zdb")));
    ASSERT_TRUE(QDir(target.path()).mkdir(QStringLiteral("ordner.zdb")));
    const struct
    {
        const char *what;
        QString file;
        QString details;
    } cases[] = {
        {"children as a view without end",
         changed(QStringLiteral("alter table student rename to s0; create view student") + endless +
                 QStringLiteral("select s0.* from n, s0")),
         QStringLiteral("Unter dem Namen \"student\" steht in der Datei keine Tabelle, sondern eine Sicht (View).")},
        {"results as a view without end",
         changed(QStringLiteral("alter table ergebnis rename to e0; create view ergebnis") + endless +
                 QStringLiteral("select e0.* from n, e0")),
         QStringLiteral("Unter dem Namen \"ergebnis\" steht in der Datei keine Tabelle, sondern eine Sicht (View).")},
        {"events as a virtual table",
         changed(QStringLiteral("drop table logall; create virtual table logall using fts5(studentid, ts)")),
         QStringLiteral("Unter dem Namen \"logall\" steht in der Datei keine Tabelle, sondern eine virtuelle "
                        "Tabelle.")},
        {"a first name computed when read",
         changed(QStringLiteral("alter table student rename to s0; create table student(id integer primary key, guid, "
                                "nach, geb, vor as (printf('%.*c', 10000000, 'x')));"
                                "insert into student(id, guid, nach, geb) select id, guid, nach, geb from s0")),
         QStringLiteral("Die Tabelle \"student\" der Datei hat die berechnete Spalte \"vor\"; eine Sicherung "
                        "enthält nur gespeicherte Werte.")},
        {"a FIFO", fifo,
         QStringLiteral("Die Datei ") + fifo +
             QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern eine Pipe (FIFO).")},
        {"a link to /dev/zero", special("null.zdb"),
         QStringLiteral("Die Datei ") + special("null.zdb") +
             QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern ein Gerät.")},
        {"a folder", special("ordner.zdb"),
         QStringLiteral("Die Datei ") + special("ordner.zdb") +
             QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern ein Ordner.")},
    };
    const QStringList before = in.mainRows(QStringLiteral("select * from student"));
    const QStringList filesBefore = in.files();
    RestoreChoice all;
    all.replaceAll = true;
    prompts->choice = all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompts->open = c.file;
        prompts->listed.clear();
        messages.clear();
        actions->SpeedButton4Click();
        EXPECT_EQ(messages.messages(),
                  (QList<MessageRecorder::Message>{
                      {MessageKind::Error,
                       QStringLiteral("Die Datei ") + c.file +
                           QStringLiteral(" kann nicht als Sicherung gelesen werden, sie ist beschädigt oder keine "
                                          "Sicherungsdatei. Der Datenbestand bleibt unverändert. Fehlerdetails:\n\n") +
                           c.details}}));
        EXPECT_TRUE(prompts->listed.isEmpty()) << "the restore dialog came up";
        EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
        EXPECT_EQ(in.files(), filesBefore);
        EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
    }
}

// Two children of a backup with one guid: restoring both would silently lose one of them (and, in
// merge mode, the local child of that guid); restoring one of them alone would put it in the place of a
// local child that may be the other one: Ben carries Anna's guid, and Anna with her results would go.
// The whole restore is refused with the children named, whatever is ticked.
TEST_F(Actions, RestoreOfChildrenSharingAGuidIsRefused)
{
    const QString anna = in.mainRows(QStringLiteral("select id from student where guid='A1'")).value(0);
    in.addResults(anna, {QStringLiteral("1,1,1,1,1")}, QStringList{QStringLiteral("'2024-03-05 10:11:12',1,1,4,0")});
    const QString zdb = target.file(QStringLiteral("doppelt.zdb"));
    BackupFile::write(in.data.dmod(), zdb, nullptr);
    Installation::sql(zdb, QStringLiteral("update student set guid='A1'"));
    prompts->open = zdb;
    const QString refused =
        QStringLiteral("Beim Import der Daten ist ein Problem aufgetreten, es wurden keine Daten eingelesen. "
                       "Fehlerdetails:\n\nDie Sicherung kann nicht zurückgespielt werden: Die Kinder \"Ben Adler "
                       "(*24.12.2018)\" und \"Anna Zorn (*01.05.2019)\" haben in der Sicherungsdatei dieselbe "
                       "Kennung, eines von ihnen ginge verloren. Der Datenbestand bleibt unverändert.");
    const QStringList before = in.mainRows(QStringLiteral("select * from student"));
    const QStringList filesBefore = in.files();
    const QByteArray resultsBefore = bytesOf(in.path(QStringLiteral("result") + anna + QStringLiteral(".db")));

    const struct
    {
        const char *what;
        bool replaceAll;
        QSet<int> ticked;
    } cases[] = {
        {"replace", true, {}},
        {"merge, both ticked", false, {0, 1}},
        {"merge, Ben alone (with Anna's guid)", false, {0}},
        {"merge, Anna alone", false, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        RestoreChoice choice;
        choice.replaceAll = c.replaceAll;
        choice.ticked = c.ticked;
        prompts->choice = choice;
        actions->SpeedButton4Click();
        EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{{MessageKind::Error, refused}}));
        EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
        EXPECT_EQ(in.files(), filesBefore);
        EXPECT_EQ(bytesOf(in.path(QStringLiteral("result") + anna + QStringLiteral(".db"))), resultsBefore);
    }
}

// Without a desktop folder (and with a remembered folder that is gone) the file dialogs start in the
// home folder with an empty file name, not with the missing folder's name typed in.
TEST_F(Actions, FileDialogsStartInAnExistingFolderWithAnEmptyName)
{
    ScratchDir home;
    const ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    const ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(home.file(QStringLiteral(".config"))));
    ASSERT_FALSE(QDir(home.file(QStringLiteral("Desktop"))).exists());
    BackupActions real(in.data.dmod(), ExchangeWidgets{&window, &panel, &pb, {}});
    const QString expected = QDir(home.path()).canonicalPath();
    for (const QString &remembered : {QString(), QStringLiteral("/nirgendwo")}) {
        settings.savedir = remembered;
        QStringList folders;
        QStringList names;
        ModalDriver driver;
        for (int i = 0; i < 2; ++i)
            driver.then<QFileDialog>([&folders, &names](QFileDialog &d) {
                folders << QDir(d.directory()).canonicalPath();
                const auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                names << (name ? name->text() : QStringLiteral("<kein Namensfeld>"));
                d.reject();
            });
        real.SpeedButton3Click();
        real.SpeedButton4Click();
        EXPECT_EQ(folders, (QStringList{expected, expected})) << remembered.toStdString();
        EXPECT_EQ(names, (QStringList{QString(), QString()})) << remembered.toStdString();
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST(TimportDataDialog, OkWaitsForAnOptionAndAClickIntoTheListChoosesTheMerge)
{
    BackupChild anna;
    anna.vor = QStringLiteral("Anna");
    anna.nach = QStringLiteral("Zorn");
    anna.geb = QStringLiteral("01.05.2019");
    BackupChild ben = anna;
    ben.vor = QStringLiteral("Ben");
    TimportData dialog({anna, ben});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kStartMs));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Daten importieren"));
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.rbRestore->isChecked());
    EXPECT_FALSE(dialog.rbAbgleich->isChecked());
    EXPECT_FALSE(dialog.img1->isVisible());
    ASSERT_EQ(dialog.chklst->count(), 2);
    EXPECT_EQ(dialog.chklst->item(0)->text(), QStringLiteral("Anna Zorn (*01.05.2019)"));

    QTest::mouseClick(dialog.rbRestore, Qt::LeftButton);
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(dialog.img1->isVisible());
    EXPECT_TRUE(dialog.choice().replaceAll);

    const QRect second = dialog.chklst->visualItemRect(dialog.chklst->item(1));
    QTest::mouseClick(dialog.chklst->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(dialog.rbAbgleich->isChecked());
    EXPECT_FALSE(dialog.img1->isVisible());
    dialog.chklst->item(1)->setCheckState(Qt::Checked);
    const RestoreChoice choice = dialog.choice();
    EXPECT_FALSE(choice.replaceAll);
    EXPECT_EQ(choice.ticked, QSet<int>{1});
}
