// Windows an operator meets besides the main window, on a real X display (Xvfb) with Qt's German
// translations loaded as the program loads them: Qt's file and print dialogs, the exception dialog, the
// action-log viewer and the restore list. Each is grabbed from the screen and saved in the build folder
// (screenshots/) so that a person can look at it; the checks catch English captions, a cut-off icon and
// cut-off texts.
#include "AdminFixture.h"
#include "admin/BackupFile.h"
#include "admin/ui/TimportData.h"
#include "admin/ui/Tlogview.h"
#include "foundation/QtTranslations.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/TExceptionDialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Creates the screenshots folder under the test binary folder on every call; mkpath also succeeds
// when the folder already exists.
QString shotsDir()
{
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Grabs the window's area from its screen, so the picture shows what the display really drew, and
// saves it as name.png. A failed save is recorded as a test failure, but the image is still
// returned for pixel checks.
QImage grabAndSave(QWidget &window, const QString &name)
{
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_TRUE(shot.save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    return shot;
}

// Collects the captions of visible buttons with the mnemonic ampersands removed, so "&Öffnen"
// compares equal to "Öffnen".
QStringList buttonTexts(const QWidget &window)
{
    QStringList texts;
    for (const QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        if (b->isVisible())
            texts << b->text().remove(QLatin1Char('&'));
    }
    return texts;
}

// Strong red: the cross of the error icon.
int redPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // Clipping to the image keeps pixelColor in range when the area reaches past the shot, as the
    // full-height strip on the left may.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when red is above 150 while green and blue are both below 90; for
            // example (200, 40, 40) counts and (200, 120, 40) does not.
            count += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

// Fixture for tests that need a real X display and Qt's German translations; on any other platform
// each test is skipped.
class GermanWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        // The function-local static installs the translations once per process, however many tests
        // run, and every later test sees the first result.
        static const bool loaded = InstallQtGermanTranslations(*qApp);
        ASSERT_TRUE(loaded) << "qt6-translations-l10n is missing: run scripts/install-deps.sh";
    }
};

} // namespace

TEST_F(GermanWindows, QtFileAndPrintDialogs)
{
    QFileDialog open(nullptr, QStringLiteral("Stammdaten einlesen"), QDir::homePath(),
                     QStringLiteral("Excel-Dateien (*.xls *.xlsx)"));
    // Forcing Qt's own widget dialog makes its buttons QAbstractButton children that buttonTexts
    // can find, and makes the grab show Qt's translation.
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setFileMode(QFileDialog::ExistingFile);
    open.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&open, kStartMs));
    // The short wait lets the dialog finish painting after it is exposed and before it is grabbed.
    QTest::qWait(200);
    grabAndSave(open, QStringLiteral("filedialog"));
    const QStringList fileButtons = buttonTexts(open);
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("Öffnen"))) << fileButtons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("Abbrechen"))) << fileButtons.join(QLatin1Char('|')).toStdString();
    open.reject();

    QPrinter printer;
    // PDF output gives the print dialog a printer without relying on a system printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    print.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&print, kStartMs));
    QTest::qWait(200);
    grabAndSave(print, QStringLiteral("printdialog"));
    EXPECT_EQ(print.windowTitle(), QStringLiteral("Drucken"));
    const QStringList printButtons = buttonTexts(print);
    EXPECT_TRUE(printButtons.contains(QStringLiteral("Drucken"))) << printButtons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(printButtons.contains(QStringLiteral("Abbrechen")))
        << printButtons.join(QLatin1Char('|')).toStdString();
    print.reject();
}

TEST_F(GermanWindows, ExceptionDialogShowsItsWholeIcon)
{
    ScratchDir cache;
    // XDG_CACHE_HOME points at a scratch folder, so anything the dialog writes to the cache lands
    // there instead of the user's cache.
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    TExceptionDialog dialog;
    ExceptionInfo info;
    info.className = QStringLiteral("DatabaseError");
    info.message = QStringLiteral("Die Datenbank ist gesperrt");
    dialog.setException(info, QString(), {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kStartMs));
    // The details button becomes enabled once the report is ready; the grab waits for that instead
    // of using only a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.DetailsBtn->isEnabled(); }, kStartMs));
    QTest::qWait(100);
    const QImage shot = grabAndSave(dialog, QStringLiteral("exceptiondialog"));
    // The 32-pixel icon at 52 - 32 - 10 = 10, level with the message: all of it inside the dialog.
    EXPECT_GT(redPixels(shot, QRect(10, 8, 32, 32)), 60);
    // A strip 10 pixels wide along the whole left edge must hold no red, so no part of the icon
    // sits left of x = 10.
    EXPECT_EQ(redPixels(shot, QRect(0, 0, 10, shot.height())), 0) << "nothing of the icon left of its place";
    // The area under the icon row, from y = 40 for 40 pixels and from x = 10 for 42 pixels, must
    // hold no red either.
    EXPECT_EQ(redPixels(shot, QRect(10, 8 + 32, 42, 40)), 0) << "nor below it";
    EXPECT_EQ(dialog.TextLabel->toolTip(), QStringLiteral("Mit Strg+C kopieren Sie den Bericht in die Zwischenablage"));
    dialog.accept();
}

TEST_F(GermanWindows, ActionLogAndRestoreListShowTheirWholeTexts)
{
    ProgramFolder folder;
    Tdmod &dmod = folder.dmod();
    // The action log is written to a real data.db in the folder, so the viewer has two rows to
    // read.
    dmod.DB.setDatabase(folder.dataDir() + QStringLiteral("data.db"));
    dmod.DB.connect();
    dmod.WriteLog(QStringLiteral("Start"));
    dmod.WriteLog(QStringLiteral("Löscht ID 12 (Öztürk)"));
    Tdmod *before = ctx().dmod;
    // The viewer reads through the run context's dmod, so the context is pointed at this folder's
    // instance and set back afterwards.
    ctx().dmod = &dmod;
    {
        Tlogview log;
        log.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log, kStartMs));
        QTest::qWait(100);
        grabAndSave(log, QStringLiteral("logview"));
        QTableWidget *grid = log.grid();
        ASSERT_GE(grid->rowCount(), 2);
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString text = grid->item(0, c)->text();
            // Each cell of the first row must be at least as wide as its text's advance plus 6
            // pixels for the cell padding, so no text is cut short.
            EXPECT_GE(grid->visualItemRect(grid->item(0, c)).width(), grid->fontMetrics().horizontalAdvance(text) + 6)
                << text.toStdString();
        }
    }
    ctx().dmod = before;

    // The restore list is given its rows directly, without reading a backup file; the surnames
    // with capital umlauts are the rows whose height is checked.
    const QList<BackupChild> children{
        {1, QString(), QStringLiteral("Ömer"), QStringLiteral("Öztürk"), QStringLiteral("05.03.2019")},
        {2, QString(), QStringLiteral("Ülkü"), QStringLiteral("Ärmel"), QStringLiteral("24.12.2018")},
        {3, QString(), QStringLiteral("Anna"), QStringLiteral("Müller"), QStringLiteral("01.01.2019")}};
    TimportData restore(children);
    restore.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restore, kStartMs));
    QTest::qWait(100);
    grabAndSave(restore, QStringLiteral("restorelist"));
    // Each row is tall enough for a capital umlaut with its dots above the letter.
    QListWidget *list = restore.chklst;
    const QFontMetrics metrics(list->font());
    // tightBoundingRect measures the inked height of the capitals including their dots; adding the
    // descent and a 4-pixel margin gives the smallest allowed row height.
    const QRect glyphs = metrics.tightBoundingRect(QStringLiteral("ÖÄÜ"));
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        EXPECT_GE(row.height(), glyphs.height() + metrics.descent() + 4) << list->item(i)->text().toStdString();
    }
}
