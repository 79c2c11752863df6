#include "admin/ui/BackupActions.h"

#include "BackupFixture.h"
#include "MessageRecorder.h"
#include "admin/ui/TimportData.h"
#include "foundation/RunContext.h"
#include "foundation/Settings.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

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

TEST_F(Actions, RestoreOfAFileThatIsNoBackupReportsTheError)
{
    const QString junk = target.file(QStringLiteral("junk.zdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'j'));
    f.close();
    prompts->open = junk;
    const QStringList before = in.mainRows(QStringLiteral("select * from student"));
    actions->SpeedButton4Click();
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{
                  {MessageKind::Error, QStringLiteral("Beim Import der Daten ist ein Problem aufgetreten, die Daten "
                                                      "wurden nicht komplett eingelesen. Fehlerdetails:\n\n"
                                                      "file is not a database")}}));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(in.mainRows(QStringLiteral("select * from student")), before);
    EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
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
