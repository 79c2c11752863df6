#include "DemoContent.h"
#include "EngineHarness.h"
#include "engine/ContentSource.h"
#include "engine/Playback.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/Cp1252.h"

#include <QLabel>
#include <gtest/gtest.h>

using Row = EngineHarness::Row;

// The demo test runs from its content archive (and from the plain folders of developer mode) to its
// stored results, with its presenter, teacher and clip.
TEST(RunTest, TheDemoTestRunsFromItsContent)
{
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    DemoContent::build(folder, Cp1252::encode(Secrets::archivePassword()));
    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode);
        const TozmZipFileSys configFS(folder + QLatin1String(DemoContent::kConfigArchive), folderMode);
        const TozmZipFileSys mediaFS(folder + QLatin1String(DemoContent::kMediaArchive), folderMode);
        const ArchiveContentSource config(configFS);
        const ArchiveContentSource media(mediaFS);
        EngineHarness h;
        h.useContent(config, media);
        h.prepareFresh(1, 1);
        QStringList seen;
        const auto shows = [&](const char *name) {
            const auto *w = h.window().findChild<QWidget *>(QLatin1String(name));
            const auto *picture = qobject_cast<const QLabel *>(w);
            if (w && w->isVisible() && (!picture || !picture->pixmap().isNull()))
                seen << QLatin1String(name);
        };
        const auto look = [&](const char *wait, int part, int step, const QList<const char *> &names) {
            h.script.at(
                wait, part, step,
                [&shows, names] {
                    for (const char *name : names)
                        shows(name);
                },
                QLatin1String(wait));
        };
        look("WaitMs(50)", 1, 1, {"imgAni", "imgMund"}); // the presenter's greeting
        h.script.click(1, 2, 1);
        look("WaitMs(90)", 1, 3, {"imgAni"}); // the teacher asks
        h.script.click(1, 3, 1).click(1, 4, 2);
        look(Playback::ClipWait, 2, 1, {"Panel1", "clip"});
        h.script.click(2, 2, 2).click(2, 3, 2);
        ASSERT_TRUE(h.runTest());
        EXPECT_EQ(seen, QStringList({QStringLiteral("imgAni"), QStringLiteral("imgMund"), QStringLiteral("imgAni"),
                                     QStringLiteral("Panel1"), QStringLiteral("clip")}));
        EXPECT_EQ(h.player->openCount, 7); // every sound of the test once
        EXPECT_EQ(h.results(), (QList<Row>{{1, 1, 1, -1, -1},
                                           {1, 1, 2, 0, 0},
                                           {1, 1, 3, 0, 2},
                                           {1, 1, 4, 1, 1},
                                           {1, 2, 1, -1, -1},
                                           {1, 2, 2, 1, 1},
                                           {1, 2, 3, 1, 0},
                                           {1, 2, 4, -1, -1}}));
        EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
    }
}
