// The main window on a real X display (Xvfb): each page is grabbed from the screen and saved in the build
// folder (screenshots/), so that a person can look at them; the checks catch a window that lost its
// size, its bar or its list.
#include "AdminFixture.h"
#include "admin/TestOffer.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/OutlookBar.h"
#include "admin/ui/TConfirmDelete.h"
#include "admin/ui/Tchgpw.h"
#include "admin/ui/Tpwdlg.h"
#include "admin/ui/TstartTest.h"
#include "admin/ui/TstudentEdit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Counts the pixels in area whose HSV saturation, on QColor's 0 to 255 scale, is above 80, so
// grey, white and black add nothing and only coloured drawing counts. Both bounds are inclusive,
// because QRect::right() and bottom() name the last pixel: a 24 x 54 rect visits 1296 pixels.
int colouredPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            count += image.pixelColor(x, y).saturation() > 80 ? 1 : 0;
    }
    return count;
}

TEST(Screenshot, EveryPageOfTheMainWindow)
{
    // Grabbing a window from the screen needs the xcb platform, so on any other platform the test
    // is skipped rather than failed.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    // These three students are the three rows that the row count check at the end expects.
    folder.addStudent(
        QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("2019-3-5"),
        {{QStringLiteral("date1"), QStringLiteral("2024-9-1")}, {QStringLiteral("status1"), QStringLiteral("1")}});
    folder.addStudent(
        QStringLiteral("Schmidt"), QStringLiteral("Ben"), QStringLiteral("2018-12-24"),
        {{QStringLiteral("date3"), QStringLiteral("2024-10-02")}, {QStringLiteral("status3"), QStringLiteral("0")}});
    folder.addStudent(QStringLiteral("Demo"), QStringLiteral("Kind"), QStringLiteral("2019-01-01"),
                      {{QStringLiteral("demok"), QStringLiteral("J")}});
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    // The window must have started and been exposed before its pixels are on screen to be grabbed.
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));

    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    // Pages are chosen through the first four bar buttons. Each grab is saved before it is
    // checked, so a page that fails still leaves mainform-pageN.png behind.
    for (int page = 0; page < 4; ++page) {
        window->obar()->buttons().at(page)->click();
        // Gives the page switch and repaint time to reach the screen before the grab.
        QTest::qWait(150);
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        ASSERT_TRUE(shot.save(dir + QStringLiteral("/mainform-page%1.png").arg(page + 1)));
        EXPECT_EQ(shot.size(), QSize(757, 543));
        // The bar is grey left of every page, and its pictures are drawn.
        EXPECT_EQ(shot.pixelColor(5, 500), QColor(128, 128, 128)) << page;
        // This check uses the first bar button's geometry whatever page is shown, so the same bar
        // pictures are checked on every page.
        EXPECT_GT(colouredPixels(shot, window->obar()->buttons().at(0)->geometry()), 100) << page;
    }
    // The list shows its rows with the person pictures.
    window->obar()->buttons().at(0)->click();
    QTest::qWait(100);
    QTableView *lv = window->lv()->view();
    EXPECT_EQ(lv->model()->rowCount(), 3);
    // The top-left 24 x 54 of the list viewport, where the first rows' pictures are drawn, must
    // hold more than 20 coloured pixels.
    EXPECT_GT(colouredPixels(lv->viewport()->grab().toImage(), QRect(0, 0, 24, 54)), 20);
}

// Every control of the dialog lies inside it (nothing is cut off), and the grab is saved.
void checkAndSave(QWidget &dialog, const QString &name)
{
    // Showing the dialog and then waiting for it to be exposed and settle lets the layout place
    // every child before the geometry checks and the grab.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kStartMs));
    QTest::qWait(100);
    for (const QWidget *child : dialog.findChildren<QWidget *>()) {
        // Hidden children and separate windows such as popups are skipped, since the dialog's
        // rectangle does not bound them.
        if (!child->isVisibleTo(&dialog) || child->isWindow())
            continue;
        // Mapping each child's origin into dialog coordinates lets nested widgets be tested
        // against the dialog itself rather than their direct parent.
        const QRect area(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        EXPECT_TRUE(dialog.rect().contains(area)) << name.toStdString() << ": " << child->metaObject()->className()
                                                  << " " << child->objectName().toStdString();
    }
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(
        dialog.screen()->grabWindow(dialog.winId()).save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST(Screenshot, RecordTestAndPasswordDialogs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    // addStudent returns the new student's id, which setId uses below to load the record.
    const QString id = folder.addStudent(QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("2019-3-5"),
                                         {{QStringLiteral("sex"), QStringLiteral("W")},
                                          {QStringLiteral("kiga"), QStringLiteral("J")},
                                          {QStringLiteral("anderespra"), QStringLiteral("J")},
                                          {QStringLiteral("warfoerd"), QStringLiteral("J")},
                                          {QStringLiteral("gebland"), QStringLiteral("Deutschland\t")},
                                          {QStringLiteral("notizen"), QStringLiteral("Notiz")}});
    // Points the data module's database at this folder's data.db, so the edit dialog can read the
    // student it is given.
    folder.dmod().DB.setDatabase(folder.dataDir() + QStringLiteral("data.db"));
    {
        // The inner scope destroys the edit dialog before the next dialogs are built.
        TstudentEdit edit(folder.dmod());
        edit.setId(id);
        checkAndSave(edit, QStringLiteral("studentedit-collapsed"));
        EXPECT_EQ(edit.height(), TstudentEdit::CollapsedHeight);
        // Switches the dialog from its collapsed height to its expanded height. Both states are
        // grabbed and their heights are checked against the class constants.
        edit.lblWeitereClick();
        checkAndSave(edit, QStringLiteral("studentedit-expanded"));
        EXPECT_EQ(edit.height(), TstudentEdit::ExpandedHeight);
    }
    TConfirmDelete confirm;
    checkAndSave(confirm, QStringLiteral("confirmdelete"));
    TstartTest choice;
    // Each offer string joins its text and a trailing value with TestOffer::kKeyMark, the
    // character the start dialog is given between them.
    const QChar mark(TestOffer::kKeyMark);
    choice.setOffer({QStringLiteral("001Deutsch kurz") + mark + QStringLiteral("2"),
                     QStringLiteral("002Deutsch lang") + mark + QStringLiteral("1")},
                    QStringLiteral("Anna Müller"), IniFile());
    checkAndSave(choice, QStringLiteral("starttest"));
    Tpwdlg prompt;
    checkAndSave(prompt, QStringLiteral("pwdlg"));
    Tchgpw change(folder.dmod());
    checkAndSave(change, QStringLiteral("chgpw"));
}

} // namespace
