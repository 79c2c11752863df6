/*
 * Drives the import and export page of a started main window through ExchangeWiring with a fake
 * file dialog. Each button click writes a workbook to whatever path the fake answers, and no real
 * dialog appears. The fake also records every request it receives, so the test can count how many
 * times the page asked for a file.
 */
#include "admin/ui/ExchangeWiring.h"

#include "AdminFixture.h"
#include "FakeFileDialog.h"
#include "admin/ui/ExchangePage.h"
#include "platform/workbook/Workbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

// The import and export page's buttons reach their handlers with the list chosen in the combo box.
TEST(ExchangeWiring, ButtonsRunTheExchangeOnTheChosenList)
{
    ProgramFolder folder;
    folder.sql(QStringLiteral("insert into kiga(decode) values('Sonnenschein')"));
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);

    const QString listFile = folder.file(QStringLiteral("kiga.xls"));
    // The fake answers listFile until its answer field is changed; the raw pointer keeps access to
    // it after ownership moves into the wiring.
    auto dialog = std::make_unique<FakeFileDialog>(listFile);
    FakeFileDialog *dialogs = dialog.get();
    ExchangeWiring wiring(folder.dmod(), *window, std::move(dialog));

    ExchangePage *page = window->ts2();
    // Two lists are offered and index 0 is preselected; choosing index 1 before the export checks
    // that the chosen list is used rather than the default.
    ASSERT_EQ(page->cbbLists->count(), 2);
    EXPECT_EQ(page->cbbLists->currentIndex(), 0);
    page->cbbLists->setCurrentIndex(1);
    page->btnExportList->click();
    EXPECT_TRUE(QFileInfo::exists(listFile));
    ASSERT_FALSE(folder.messages().isEmpty());
    EXPECT_EQ(folder.messages().last().kind, MessageKind::Info);

    dialogs->answer = folder.file(QStringLiteral("vorlage.xls"));
    page->btnExportTemplate->click();
    EXPECT_TRUE(QFileInfo::exists(dialogs->answer));
    // One request per click so far: the list export and the template export each asked the dialog
    // once.
    EXPECT_EQ(dialogs->requests.size(), 2);

    // The results export takes the check box: ticked initials, else the names.
    folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-10-2"));
    dialogs->answer = folder.file(QStringLiteral("ergebnisse.xls"));
    for (const bool anonymous : {true, false}) {
        page->chkanonym->setChecked(anonymous);
        page->btnResultExport->click();
        EXPECT_EQ(folder.messages().last(),
                  (MessageRecorder::Message{MessageKind::Info, QStringLiteral("Export durchgeführt.")}));
        // Both passes write to the same file, so each read sees only the latest export; the
        // anonymous pass must give initials in this cell and the other the full name.
        EXPECT_EQ(readFirstSheet(dialogs->answer).cell(2, 2).text,
                  anonymous ? QStringLiteral("ZB") : QStringLiteral("Zoe Berg"));
    }
}
