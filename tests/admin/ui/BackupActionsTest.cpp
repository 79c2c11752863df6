#include "admin/ui/BackupActions.h"

#include "BackupFixture.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "admin/ui/TimportData.h"
#include "foundation/RunContext.h"
#include "foundation/Settings.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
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
    std::function<void()> whileListed; // runs while the restore dialog would be up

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
        if (whileListed)
            whileListed();
        return choice;
    }
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a folder holds: each entry's name, kind, size and time of its last change, so that a file
// written, truncated, added or replaced there shows.
QStringList folderState(const QString &folder)
{
    QStringList state;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat st;
        if (::lstat(QFile::encodeName(folder + name).constData(), &st) != 0)
            continue;
        state << QStringLiteral("%1 %2 %3 %4.%5")
                     .arg(name)
                     .arg(st.st_mode)
                     .arg(st.st_size)
                     .arg(st.st_mtim.tv_sec)
                     .arg(st.st_mtim.tv_nsec);
    }
    return state;
}

const QString kCannotRead = QStringLiteral(" kann nicht als Sicherung gelesen werden, sie ist beschädigt oder keine "
                                           "Sicherungsdatei. Der Datenbestand bleibt unverändert. Fehlerdetails:\n\n");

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

    // Restores the file as the restore dialog's choice says and expects it refused before the dialog,
    // with the details after the German sentence that names the file, and with the data set, its folder
    // and the temp folder as they were.
    void expectRefused(const QString &file, const QString &details)
    {
        const QStringList before = in.mainRows(QStringLiteral("select * from student"));
        const QStringList filesBefore = in.files();
        prompts->open = file;
        prompts->listed.clear();
        messages.clear();
        actions->SpeedButton4Click();
        EXPECT_EQ(messages.messages(),
                  (QList<MessageRecorder::Message>{
                      {MessageKind::Error, QStringLiteral("Die Datei ") + file + kCannotRead + details}}));
        EXPECT_TRUE(prompts->listed.isEmpty()) << "the restore dialog came up";
        EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
        EXPECT_EQ(in.files(), filesBefore);
        EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
    }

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

    // A copy of the backup good, changed by sql, under a new name.
    QString changedCopy(const QString &good, const QString &sql)
    {
        const QString file = target.file(QStringLiteral("geaendert%1.zdb").arg(++m_copies));
        EXPECT_TRUE(QFile::copy(good, file));
        Installation::sql(file, sql);
        return file;
    }

private:
    int m_copies = 0;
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
        {"a database without children", bytesOf(other),
         QStringLiteral("Der Datei fehlt die Tabelle \"student\", die jede Sicherung hat.")},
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
    const auto changed = [this, &good](const QString &sql) { return changedCopy(good, sql); };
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
    RestoreChoice all;
    all.replaceAll = true;
    prompts->choice = all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c.file, c.details);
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
        QStringLiteral("Beim Import der Daten aus der Datei ") + zdb +
        QStringLiteral(" ist ein Problem aufgetreten, es wurden keine Daten eingelesen. "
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

// The backup is read as SQLite reads it and no more of it: only rows that were committed, with the
// locks of other programs respected, the rows that a WAL file holds committed taken along, and only the
// pages that the database's own size names copied into the private copy. The chosen file and its
// folder stay exactly as they were: nothing is played back into it and nothing is created beside it.
TEST_F(Actions, RestoreTakesOnlyWhatTheBackupHoldsCommitted)
{
    const QString good = target.file(QStringLiteral("gut.zdb"));
    BackupFile::write(in.data.dmod(), good, nullptr);
    const qint64 goodSize = QFileInfo(good).size();
    int made = 0;
    // A folder of its own for each case, with a copy of the backup in it.
    const auto folderWith = [&](const QString &name) {
        const QString folder = target.file(QStringLiteral("fall%1/").arg(++made));
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(QFile::copy(good, folder + name));
        return folder + name;
    };
    // The files of a database whose writer stopped at this moment: copied while the writer is in the
    // middle of its work.
    const auto stoppedWriter = [&](const QString &statements, bool withShm = true) {
        const QString source = folderWith(QStringLiteral("schreiber.zdb"));
        const QString file = target.file(QStringLiteral("fall%1/sicherung.zdb").arg(++made));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        SqliteConnection writer;
        writer.setDatabase(source);
        writer.execute(statements);
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            const QString from = source + QLatin1String(suffix);
            if (QFile::exists(from) && (withShm || qstrcmp(suffix, "-shm") != 0)) {
                EXPECT_TRUE(QFile::copy(from, file + QLatin1String(suffix)));
            }
        }
        writer.rollback();
        return file;
    };
    const QString unfinished =
        stoppedWriter(QStringLiteral("pragma cache_size=2; begin; update student set vor='UNFERTIG', geb='1900-01-01';"
                                     "with recursive n(x) as (select 1 union all select x+1 from n where x<400) "
                                     "insert into kiga select hex(randomblob(1000)) from n"));
    ASSERT_TRUE(QFile::exists(unfinished + QStringLiteral("-journal")));
    const QString walWrite =
        QStringLiteral("pragma journal_mode=wal; pragma wal_autocheckpoint=0; insert into student(vor,nach,geb,guid) "
                       "values('Carla','Wal','2019-02-02','C3')");
    const QString wal = stoppedWriter(walWrite);
    ASSERT_TRUE(QFile::exists(wal + QStringLiteral("-wal")));
    const QString walWithoutShm = stoppedWriter(walWrite, false);
    const QString walClosed = folderWith(QStringLiteral("wal.zdb"));
    Installation::sql(walClosed, QStringLiteral("pragma journal_mode=wal"));
    ASSERT_FALSE(QFile::exists(walClosed + QStringLiteral("-wal")));
    const QString fifoJournal = folderWith(QStringLiteral("fifo.zdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoJournal + QStringLiteral("-journal")).constData(), 0600), 0);
    // Padded with a gigabyte that was never written, once with the database's size in its header and
    // once without (as SQLite before 3.7 wrote files, whose size is the file's).
    const QString padded = folderWith(QStringLiteral("gepolstert.zdb"));
    ASSERT_TRUE(QFile::resize(padded, qint64(1) << 30));
    const QString paddedOld = folderWith(QStringLiteral("alt.zdb"));
    {
        QFile f(paddedOld);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(92);
        f.write(QByteArray(4, '\x7f')); // no longer the change counter: the size in the header counts not
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    const QString locked = folderWith(QStringLiteral("gesperrt.zdb"));
    SqliteConnection lockHolder;
    lockHolder.setDatabase(locked);
    lockHolder.execute(QStringLiteral("begin exclusive; update student set vor='UNFERTIG'"));

    const QStringList anna = {QStringLiteral("Ben Adler (*24.12.2018)"), QStringLiteral("Anna Zorn (*01.05.2019)")};
    const QStringList withCarla = {QStringLiteral("Ben Adler (*24.12.2018)"), QStringLiteral("Carla Wal (*02.02.2019)"),
                                   QStringLiteral("Anna Zorn (*01.05.2019)")};
    const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    const struct
    {
        const char *what;
        QString file;
        QStringList listed; // empty: refused with the details
        QString details;
    } cases[] = {
        {"a writer stopped in the middle of a change (hot journal)",
         unfinished,
         {},
         QStringLiteral("Die Datei ") + native(unfinished) +
             QStringLiteral(" ist nicht fertig geschrieben: Das Programm, das sie schrieb, wurde mitten in einer "
                            "Änderung beendet (daneben liegt noch ") +
             native(unfinished) + QStringLiteral("-journal). Eine unfertige Sicherung wird nicht eingelesen.")},
        {"locked by a writer",
         locked,
         {},
         QStringLiteral("Die Datei ") + native(locked) +
             QStringLiteral(" wird gerade von einem anderen Programm geschrieben. Bitte versuchen Sie es noch einmal, "
                            "wenn es damit fertig ist.")},
        {"committed rows in the WAL file", wal, withCarla, QString()},
        {"a WAL file without its shared memory",
         walWithoutShm,
         {},
         QStringLiteral("Die Datei ") + native(walWithoutShm) +
             QStringLiteral(" ist nicht fertig geschrieben: Neben ihr liegt ") + native(walWithoutShm) +
             QStringLiteral("-wal, aber die dazugehörige Datei ") + native(walWithoutShm) +
             QStringLiteral("-shm fehlt.")},
        {"a WAL-mode file closed cleanly", walClosed, anna, QString()},
        {"a FIFO as its journal",
         fifoJournal,
         {},
         QStringLiteral("Die Datei ") + native(fifoJournal) + QStringLiteral(" wird nicht gelesen, weil neben ihr ") +
             native(fifoJournal) +
             QStringLiteral("-journal liegt, das keine gewöhnliche Datei ist, sondern eine Pipe (FIFO).")},
        {"padded, with its size in the header", padded, anna, QString()},
        {"padded, without its size in the header",
         paddedOld,
         {},
         QStringLiteral("Die Datei ") + native(paddedOld) +
             QStringLiteral(" hat Lücken, die nie geschrieben wurden, und ihr Kopf nennt nicht die Größe der "
                            "Datenbank: So ist keine Sicherung geschrieben.")},
    };
    const QStringList before = in.mainRows(QStringLiteral("select * from student"));
    RestoreChoice merge;
    prompts->choice = merge; // nothing ticked: nothing changes
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QFileInfo(c.file).absolutePath() + QLatin1Char('/');
        const QStringList folderBefore = folderState(folder);
        qint64 copySize = -1;
        prompts->whileListed = [this, &copySize] {
            copySize = QFileInfo(in.temp.file(QStringLiteral("impdb.db"))).size();
        };
        if (c.listed.isEmpty()) {
            expectRefused(c.file, c.details);
        } else {
            prompts->open = c.file;
            prompts->listed.clear();
            messages.clear();
            actions->SpeedButton4Click();
            EXPECT_EQ(prompts->listed, c.listed);
            EXPECT_EQ(messages.messages(),
                      (QList<MessageRecorder::Message>{
                          {MessageKind::Info, QStringLiteral("Der Import wurde abgeschlossen.")}}));
            EXPECT_GT(copySize, 0);
            EXPECT_LE(copySize, 2 * goodSize) << "no more than the database's own size is copied";
        }
        EXPECT_EQ(folderState(folder), folderBefore) << "the chosen file and its folder stay as they were";
        EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
        EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
    }
    lockHolder.rollback();
}

// A value far longer than any field keeps (names, notes, look-up values, results, event times) marks
// the backup as damaged: refused before the restore dialog, whichever child holds it and whether it is
// text or a blob, and without reading it into memory, also a text among the numbers of the answers,
// which SQLite's own check of the file would read whole. Values at the limits are restored whole.
TEST_F(Actions, RestoreRefusesValuesFarLongerThanAnyField)
{
    const QString good = target.file(QStringLiteral("gut.zdb"));
    BackupFile::write(in.data.dmod(), good, nullptr);
    const auto changed = [this, &good](const QString &sql) { return changedCopy(good, sql); };
    const auto longer = [](const char *table, const char *column, qint64 limit) {
        return QStringLiteral("In der Tabelle \"%1\" steht in der Spalte \"%2\" ein Wert von mehr als %3 Zeichen; so "
                              "lange Werte hat keine Sicherung.")
            .arg(QLatin1String(table), QLatin1String(column), QLocale(QLocale::German).toString(limit));
    };
    const struct
    {
        const char *what;
        QString file;
        QString details;
    } cases[] = {
        {"a note of 500 MB",
         changed(QStringLiteral("update student set notizen=zeroblob(500*1024*1024) where "
                                "vor='Ben'")),
         longer("student", "notizen", BackupFile::kMaxNotesBytes)},
        {"a note of 2 MB text",
         changed(QStringLiteral("update student set notizen=printf('%.*c', 2000000, 'x') where vor='Anna'")),
         longer("student", "notizen", BackupFile::kMaxNotesBytes)},
        {"a surname of 2,000,000 characters",
         changed(QStringLiteral("update student set nach=printf('%.*c', 2000000, 'x') where vor='Anna'")),
         longer("student", "nach", BackupFile::kMaxFieldBytes)},
        {"a first name one character too long",
         changed(QStringLiteral("update student set vor=printf('%.*c', %1, 'x') where vor='Anna'")
                     .arg(BackupFile::kMaxFieldBytes + 1)),
         longer("student", "vor", BackupFile::kMaxFieldBytes)},
        {"a first name one byte too long",
         changed(QStringLiteral("update student set vor=printf('%.*c', %1, 'x') || char(228) where vor='Anna'")
                     .arg(BackupFile::kMaxFieldBytes - 1)),
         longer("student", "vor", BackupFile::kMaxFieldBytes)},
        {"a look-up value as a blob",
         changed(QStringLiteral("update student set kigabez=zeroblob(%1) where vor='Anna'")
                     .arg(BackupFile::kMaxFieldBytes + 1)),
         longer("student", "kigabez", BackupFile::kMaxFieldBytes)},
        {"an answer", changed(QStringLiteral("insert into ergebnis values(1,1,1,1,printf('%.*c', 101, 'x'),1)")),
         longer("ergebnis", "answer", BackupFile::kMaxResultBytes)},
        {"an answer of 300 MB",
         changed(QStringLiteral("insert into ergebnis values(1,1,1,1,printf('%.*c', 300000000, 'x'),1)")),
         longer("ergebnis", "answer", BackupFile::kMaxResultBytes)},
        {"an event time", changed(QStringLiteral("insert into logall values(1,printf('%.*c', 101, 'x'),1,1,1,0)")),
         longer("logall", "ts", BackupFile::kMaxResultBytes)},
    };
    RestoreChoice all;
    all.replaceAll = true;
    prompts->choice = all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Refused without the value read into memory.
        EXPECT_LT(PeakRiseMb([&] { expectRefused(c.file, c.details); }), 200);
        QFile::remove(c.file);
    }

    prompts->open = changed(QStringLiteral("update student set notizen=printf('%.*c', %1, 'n'), "
                                           "vor=printf('%.*c', %2, 'v'), kigabez=printf('%.*c', %2, 'k');"
                                           "insert into ergebnis values(1,1,1,1,printf('%.*c', %3, 'x'),1)")
                                .arg(BackupFile::kMaxNotesBytes)
                                .arg(BackupFile::kMaxFieldBytes)
                                .arg(BackupFile::kMaxResultBytes));
    messages.clear();
    actions->SpeedButton4Click();
    EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{
                                       {MessageKind::Info, QStringLiteral("Der Import wurde abgeschlossen.")}}));
    const QString atLimits = QStringLiteral("%1|%2|%2").arg(BackupFile::kMaxNotesBytes).arg(BackupFile::kMaxFieldBytes);
    EXPECT_EQ(in.mainRows(QStringLiteral("select length(notizen), length(vor), length(kigabez) from student")),
              (QStringList{atLimits, atLimits}));
}

// An error after the listing names the file that the person chose, never the private copy; and what
// the restore never reads (a view or a trigger that names the main database) does not stop it. A file
// that cannot be opened says why in German.
TEST_F(Actions, RestoreErrorsNameTheChosenFileInGerman)
{
    const QString good = target.file(QStringLiteral("gut.zdb"));
    BackupFile::write(in.data.dmod(), good, nullptr);
    const auto changed = [this, &good](const QString &sql) { return changedCopy(good, sql); };
    const QString utf16 = target.file(QStringLiteral("utf16.zdb"));
    Installation::sql(utf16, QStringLiteral("pragma encoding='UTF-16le'; create table student(id integer primary key, "
                                            "guid, vor, nach, geb); insert into student values(1,'G','Ute','Sechzehn',"
                                            "'2019-01-01'); create table ergebnis(studentid,slot,subtest,step,answer,"
                                            "correct)"));
    const QString dangling = target.file(QStringLiteral("verweis.zdb"));
    ASSERT_TRUE(QFile::link(target.file(QStringLiteral("weg.zdb")), dangling));
    const struct
    {
        const char *what;
        QString file;
        QString message; // empty: restored
    } cases[] = {
        {"no results table", changed(QStringLiteral("drop table ergebnis")),
         QStringLiteral("Der Datei fehlt die Tabelle \"ergebnis\", die jede Sicherung hat.")},
        {"texts in UTF-16", utf16,
         QStringLiteral("Die Datei speichert ihre Texte als UTF-16le, der Datenbestand als UTF-8; so schreibt dieses "
                        "Programm keine Sicherung.")},
        {"a link to nothing", dangling,
         QStringLiteral("Die Datei ") + dangling + QStringLiteral(" kann nicht geöffnet werden, weil sie auf ") +
             target.file(QStringLiteral("weg.zdb")) + QStringLiteral(" verweist und es diese Datei nicht gibt.")},
        {"a view that names the main database", changed(QStringLiteral("create view v as select * from main.student")),
         QString()},
        {"a trigger that names the main database",
         changed(QStringLiteral("create trigger t after insert on kiga begin select * from main.kiga; end")),
         QString()},
    };
    RestoreChoice all;
    all.replaceAll = true;
    prompts->choice = all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.message.isEmpty()) {
            expectRefused(c.file, c.message);
            continue;
        }
        prompts->open = c.file;
        messages.clear();
        actions->SpeedButton4Click();
        EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{
                                           {MessageKind::Info, QStringLiteral("Der Import wurde abgeschlossen.")}}));
        EXPECT_EQ(in.mainRows(QStringLiteral("select vor from student order by vor")),
                  (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben")}));
    }

    // After the listing: an error on the private copy (here its results table gone meanwhile) names the
    // chosen file, with SQLite's text alone.
    prompts->open = good;
    prompts->whileListed = [this] {
        Installation::sql(in.temp.file(QStringLiteral("impdb.db")), QStringLiteral("drop table ergebnis"));
    };
    messages.clear();
    actions->SpeedButton4Click();
    ASSERT_EQ(messages.messages().size(), 1);
    const QString text = messages.messages()[0].text;
    const QString lead = QStringLiteral("Beim Import der Daten aus der Datei ") + good +
                         QStringLiteral(" ist ein Problem aufgetreten, es wurden keine Daten eingelesen. "
                                        "Fehlerdetails:\n\n");
    EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("no such table"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("impdb"))) << text.toStdString();
}

// The backup goes where the chosen name leads: through a link into the file it names, which is
// replaced while the link stays; a FIFO, or a link to one, is refused before anything is written and
// stays what it was.
TEST_F(Actions, BackupWritesOnlyIntoARegularFileOrANewName)
{
    const QString old = target.file(QStringLiteral("alt.zdb"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier backup");
    f.close();
    const QString link = target.file(QStringLiteral("verweis.zdb"));
    ASSERT_TRUE(QFile::link(old, link));
    prompts->save = link;
    actions->SpeedButton3Click();
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{{MessageKind::Info, QStringLiteral("Die Datenbank wurde nach ") + link +
                                                                       QStringLiteral(" gesichert.")}}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Installation::rows(old, QStringLiteral("select count(*) from student")),
              QStringList{QStringLiteral("2")});

    const QString fifo = target.file(QStringLiteral("fifo.zdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = target.file(QStringLiteral("zur-fifo.zdb"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const QString lead = QStringLiteral("Beim Export der Daten ist ein Problem aufgetreten, die Daten wurden "
                                        "wahrscheinlich nicht korrekt gesichert. Fehlerdetails:\n\nDie Datei ");
    const QList<std::pair<QString, QString>> cases = {
        {fifo, lead + fifo +
                   QStringLiteral(" wird nicht geschrieben, weil sie keine gewöhnliche Datei ist, sondern eine Pipe "
                                  "(FIFO).")},
        {toFifo, lead + toFifo + QStringLiteral(" wird nicht geschrieben, weil sie auf ") + fifo +
                     QStringLiteral(" verweist, und das ist keine gewöhnliche Datei, sondern eine Pipe (FIFO).")},
    };
    for (const auto &[chosen, message] : cases) {
        const QStringList folderBefore = folderState(target.path());
        messages.clear();
        prompts->save = chosen;
        actions->SpeedButton3Click();
        EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{{MessageKind::Error, message}}));
        EXPECT_TRUE(isFifo(fifo));
        EXPECT_EQ(folderState(target.path()), folderBefore);
    }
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
