/*
 * Tests the options page against a temporary program folder. SetUp writes an ini with volume 40,
 * the wait option on and variant 3 off, then loads the test list. The tests check that list ticks
 * and slider moves are written back to that ini and that a failed write undoes a tick. The volume
 * save waits for a timer and then shows a green or red message. The counter and warning-bar boxes
 * change only the run context, and the volume message never shifts the page layout.
 */
#include "admin/ui/OptionsPage.h"

#include "AdminFixture.h"
#include "FakeAudioPlayer.h"
#include "foundation/RunContext.h"
#include "foundation/SampleSound.h"
#include "foundation/TozmZipFileSys.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Options : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The run context points at the temporary folder, so the page's ini reads and writes land
        // there.
        ctx().progDir = folder.progDir();
        folder.writeFile(QStringLiteral("zunderfeld.ini"),
                         "; keep me\r\n[config]\r\nglobvol=40\r\ntestuntil3=01.08.2010\r\ntestfrom3=01.08.2008\r\n"
                         "test3=0\r\nwaitaftertest=1\r\n");
        content = std::make_unique<TozmZipFileSys>(folder.file(QStringLiteral("configdemob.lib")), true);
        page.setConfigFS(content.get());
        page.LoadTestList();
    }

    // The folder in place of the file makes every write fail.
    void makeIniUnwritable()
    {
        QFile::remove(folder.file(QStringLiteral("zunderfeld.ini")));
        // The file is removed first because mkdir fails on a name that already exists.
        QDir(folder.progDir()).mkdir(QStringLiteral("zunderfeld.ini"));
    }

    ProgramFolder folder;
    std::unique_ptr<TozmZipFileSys> content;
    OptionsPage page;
};

TEST_F(Options, LoadTestListFillsThePage)
{
    QListWidget *list = page.lstTests();
    ASSERT_EQ(list->count(), 3);
    // The dates in the text of item 1 come from the testuntil3 and testfrom3 keys in the ini.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Variante B (geb. vor 01.08.2010) (geb. ab 01.08.2008)"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page.trkVol()->value(), 40);
    EXPECT_EQ(ctx().soundVolume, 40);
    EXPECT_TRUE(page.cbWait()->isChecked());
    // test3=0 leaves variant 3 disabled in the run context as well as unticked in the list.
    EXPECT_FALSE(ctx().testEnabled[3]);
    EXPECT_FALSE(page.tmrVolume()->isActive()); // loading is no change of the slider
}

TEST_F(Options, AVolumeOutsideTheSliderLeavesTheSlider)
{
    // 5 lies outside the slider's range, so only the run context takes it; the slider keeps the 40
    // loaded in SetUp.
    folder.writeFile(QStringLiteral("zunderfeld.ini"), "[config]\r\nglobvol=5\r\n");
    page.LoadTestList();
    EXPECT_EQ(ctx().soundVolume, 5);
    EXPECT_EQ(page.trkVol()->value(), 40);
}

TEST_F(Options, TickingAVariantWritesItsKey)
{
    // Setting the check state alone triggers the write; no click or other event is needed.
    page.lstTests()->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(folder.readFile(QStringLiteral("zunderfeld.ini")).contains("test3=1\r\n"));
    EXPECT_TRUE(folder.messages().isEmpty());
}

TEST_F(Options, ATickThatCannotBeStoredComesBack)
{
    makeIniUnwritable();
    // The failed write turns the tick back and reports exactly one message.
    page.lstTests()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(page.lstTests()->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].text, QStringLiteral("Der Status konnte nicht gesetzt werden. Wahrscheinlich haben "
                                                        "Sie keinen Schreibzugriff auf ZUNDERFELD.INI."));
}

TEST_F(Options, KeyboardMovesApplyAndSaveLikeMouseMoves)
{
    // The page passes each volume change to the player in ctx().samplePlayer; the pointer is
    // cleared before the local player goes out of scope.
    FakeAudioPlayer sample; // a sample that plays meanwhile
    sample.openStream("ogg");
    sample.play();
    ctx().samplePlayer = &sample;
    page.trkVol()->setFocus();
    // Each right-arrow press is one step, so three presses take 40 to 43.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(page.trkVol(), Qt::Key_Right);
    ctx().samplePlayer = nullptr;
    EXPECT_EQ(page.trkVol()->value(), 43);
    EXPECT_EQ(ctx().soundVolume, 43);
    EXPECT_EQ(sample.volumeLeft, 43);
    EXPECT_EQ(sample.volumeRight, 43);
    // Saved once, 200 ms after the last move.
    EXPECT_TRUE(page.tmrVolume()->isActive());
    EXPECT_EQ(page.tmrVolume()->interval(), 200);
    // Until the timer fires, the ini still holds the value loaded in SetUp.
    EXPECT_TRUE(folder.readFile(QStringLiteral("zunderfeld.ini")).contains("globvol=40\r\n"));
    // Calling the slot directly runs the deferred save without waiting 200 ms.
    page.tmrVolumeTimer();
    // Only the globvol value changes; the comment line, the CRLF endings and every other key stay
    // as they were.
    EXPECT_EQ(folder.readFile(QStringLiteral("zunderfeld.ini")),
              QByteArray("; keep me\r\n[config]\r\nglobvol=43\r\ntestuntil3=01.08.2010\r\ntestfrom3=01.08.2008\r\n"
                         "test3=0\r\nwaitaftertest=1\r\n"));
    EXPECT_TRUE(page.lblSoundSet()->isVisibleTo(&page));
    EXPECT_FALSE(page.lblSound()->isVisibleTo(&page));
    EXPECT_TRUE(page.lblSoundSet()->text().startsWith(QStringLiteral("Die neue Lautstärke wurde")));
    EXPECT_EQ(page.lblSoundSet()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // After a save the same timer is rearmed for 5000 ms to hide the message.
    EXPECT_EQ(page.tmrVolume()->interval(), 5000);

    // Clicking the message hides it; the next tick saves again and shows it again.
    folder.writeFile(QStringLiteral("zunderfeld.ini"), "[config]\r\nglobvol=10\r\n");
    QTest::mouseClick(page.lblSoundSet(), Qt::LeftButton);
    EXPECT_FALSE(page.lblSoundSet()->isVisibleTo(&page));
    EXPECT_TRUE(page.tmrVolume()->isActive());
    page.tmrVolumeTimer();
    EXPECT_TRUE(folder.readFile(QStringLiteral("zunderfeld.ini")).contains("globvol=43"));
    EXPECT_TRUE(page.lblSoundSet()->isVisibleTo(&page));

    // After five seconds the message goes.
    page.tmrVolumeTimer();
    EXPECT_FALSE(page.lblSoundSet()->isVisibleTo(&page));
    EXPECT_TRUE(page.lblSound()->isVisibleTo(&page));
    EXPECT_FALSE(page.tmrVolume()->isActive());
}

TEST_F(Options, AVolumeThatCannotBeStoredShowsTheRedMessage)
{
    makeIniUnwritable();
    // One left-arrow step takes 40 to 39; the run context takes it even though the save then
    // fails.
    QTest::keyClick(page.trkVol(), Qt::Key_Left);
    page.tmrVolumeTimer();
    EXPECT_EQ(ctx().soundVolume, 39);
    EXPECT_TRUE(page.lblSoundSet()->text().startsWith(QStringLiteral("Die eingestellte Lautstärke konnte nicht")));
    EXPECT_EQ(page.lblSoundSet()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(Options, CounterAndWarningBarAreRunSettingsOnly)
{
    const QByteArray before = folder.readFile(QStringLiteral("zunderfeld.ini"));
    // Both boxes change only the run context; the unchanged ini bytes show that neither is saved.
    page.cbShowCounter()->click();
    EXPECT_TRUE(ctx().counterVisible);
    EXPECT_FALSE(ctx().warnPanelEnabled);
    page.cbShowWarnPanel()->click();
    EXPECT_TRUE(ctx().warnPanelEnabled);
    EXPECT_EQ(folder.readFile(QStringLiteral("zunderfeld.ini")), before);
}

TEST_F(Options, SampleButtonPlaysTheUnnamedSample)
{
    const SampleSoundServices saved = sampleSoundServices();
    QStringList read;
    // The player factory and entry reader are replaced for this test and restored right after the
    // click.
    sampleSoundServices().makePlayer = [] { return std::make_unique<FakeAudioPlayer>(); };
    // An empty entry does not play, so the button returns at once.
    sampleSoundServices().readEntry = [&read](const QString &entry) {
        read << entry;
        return QByteArray();
    };
    page.btnPlaySample()->click();
    sampleSoundServices() = saved;
    // The button asks for test.ogg only once, and the empty data leaves no player behind in the
    // run context.
    EXPECT_EQ(read, QStringList{QStringLiteral("test.ogg")});
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

} // namespace

// The save message has its room from the start: neither message moves the rest of the page.
TEST_F(Options, TheVolumeMessageKeepsThePageInPlace)
{
    // On the administration page the options take the height they ask for, with the rest below them.
    page.show();
    // The page must be exposed so that its layout has real geometry to measure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, kStartMs));
    // For each of six widths, sizes the page to the height its layout asks for and records that
    // height and the y positions of the wait and counter boxes.
    const auto layOut = [this] {
        QList<int> places;
        for (const int width : {560, 600, 640, 680, 720, 760}) {
            const int height = page.layout()->totalHeightForWidth(width);
            page.resize(width, height);
            page.layout()->activate();
            places << height << page.cbWait()->y() << page.cbShowCounter()->y();
        }
        return places;
    };
    const QList<int> before = layOut();
    QTest::keyClick(page.trkVol(), Qt::Key_Right);
    page.tmrVolumeTimer();
    ASSERT_TRUE(page.lblSoundSet()->isVisible());
    // The success message takes no room that was not already reserved.
    EXPECT_EQ(layOut(), before);
    const QRect message = page.lblSoundSet()->geometry();
    // The label is at least as tall as its wrapped text needs at its actual width.
    EXPECT_GE(message.height(), page.lblSoundSet()->heightForWidth(message.width())) << "the whole message shows";

    // The red failure message must fit into the same reserved room.
    makeIniUnwritable();
    QTest::keyClick(page.trkVol(), Qt::Key_Left);
    page.tmrVolumeTimer();
    ASSERT_TRUE(page.lblSoundSet()->isVisible());
    ASSERT_TRUE(page.lblSoundSet()->text().startsWith(QStringLiteral("Die eingestellte Lautstärke konnte nicht")));
    EXPECT_EQ(layOut(), before);
}
