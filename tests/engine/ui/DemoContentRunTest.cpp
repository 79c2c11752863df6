#include "DemoContent.h"
#include "EngineHarness.h"
#include "engine/ContentSource.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

using Row = EngineHarness::Row;

// The demo test runs from its content archive (and from the plain folders of developer mode) to its
// stored results.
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
        h.script.click(1, 2, 1).click(1, 3, 1).click(1, 4, 2).click(2, 2, 2).click(2, 3, 2);
        ASSERT_TRUE(h.runTest());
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
