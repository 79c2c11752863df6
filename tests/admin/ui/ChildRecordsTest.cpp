/*
 * Checks the child record dialog and the main window's child actions against a real data set. Each
 * test compares what the user sees with what ends up in the student, kiga, schule and log tables
 * and in the data folder's files. Some tests build a TstudentEdit on the data module and call its
 * handlers directly. Others queue a ModalDriver callback and then trigger the window action that
 * opens the dialog. Each step clears the folder's message recorder first, so expected messages
 * belong to that step alone. OtherStation holds or probes a child's lock from outside the window,
 * and ctx().lockName and the .lck files show what this station still holds.
 */
#include "ChildRecordsFixture.h"
#include "OtherStation.h"
#include "admin/StudentChoices.h"
#include "admin/StudentListModel.h"
#include "admin/StudentRecords.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/TConfirmDelete.h"
#include "admin/ui/TstudentEdit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/TEditN.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>

using Message = MessageRecorder::Message;

namespace {

// Info text shown when another station holds the child's lock. It is compared whole, so any
// wording change breaks these tests.
const QString kLocked = QStringLiteral(
    "Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer anderen Station gesperrt.");
// Error text for a missing first name, surname, valid birth date or sex. The refusal cases and the
// day-zero test share it.
const QString kIncomplete =
    QStringLiteral("Bitte füllen Sie mindestens Vorname, Nachname, Geburtsdatum und Geschlecht aus!");

// The box loses the focus to another control of the dialog.
void leave(QComboBox *box)
{
    // Sends only the focus-out event, so the box's leave handler runs as after Tab without any
    // window having to be active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Keyboard focus moves only within the active window.
void activate(QWidget &window)
{
    // Needed before checks of hasFocus or Tab moves, because focus changes take effect only in the
    // active window. The test fails if activation takes longer than kStartMs.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kStartMs));
}

// Types the names with key clicks so the dialog's edit handlers run, but sets the date directly. A
// null sex button leaves sex unset, which one refusal case needs.
void fillRequired(TstudentEdit &d, const QString &vor, const QString &nach, QDate geb, QRadioButton *sex)
{
    d.dbedtvor->clear();
    QTest::keyClicks(d.dbedtvor, vor);
    d.dbedtnach->clear();
    QTest::keyClicks(d.dbedtnach, nach);
    d.dtp1->setDate(geb);
    if (sex)
        sex->setChecked(true);
}

TEST_F(ChildRecords, ANewChildIsWrittenOnlyOnOk)
{
    const int before = students();
    driver.then<TstudentEdit>([&](TstudentEdit &d) {
        EXPECT_EQ(students(), before); // no placeholder row while the dialog is open
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Daten des Eintrags"));
        EXPECT_FALSE(d.expanded());
        EXPECT_EQ(d.height(), TstudentEdit::CollapsedHeight);
        // The preset birth date follows newRecordBirthDate for the current time; the
        // StudentEditDates test traces that rule.
        EXPECT_EQ(d.dtp1->date(), TstudentEdit::newRecordBirthDate(QDateTime::currentDateTime()));
        EXPECT_FALSE(d.rbGirl->isChecked() || d.rbBoy->isChecked());
        fillRequired(d, QStringLiteral("Emma"), QStringLiteral("O'Brien"), QDate(2019, 4, 1), d.rbGirl);
        // Opens the further block so the kindergarten panel can show once its box is ticked.
        d.lblWeitereClick();
        d.dbchkkiga->setChecked(true);
        EXPECT_TRUE(d.pnlKiga->isVisible());
        QTest::keyClicks(d.dbcbbkigabez->lineEdit(), QStringLiteral("Kita 'Sonne'"));
        // The months field receives 1x2 and the row later stores 12, so the letter is not kept.
        QTest::keyClicks(d.dbedtnach1, QStringLiteral("1x2"));
        // Items of the country list end with a tab, so findText needs the tab as well.
        d.dbcbbgebland->setCurrentIndex(d.dbcbbgebland->findText(QStringLiteral("Irland, Republik\t")));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    trigger("actNew");
    ASSERT_EQ(students(), before + 1);
    const QString id = folder.strings(QStringLiteral("select max(id) from student")).value(0);
    EXPECT_EQ(column(id, "vor"), QStringLiteral("Emma"));
    EXPECT_EQ(column(id, "nach"), QStringLiteral("O'Brien"));
    EXPECT_EQ(column(id, "geb"), QStringLiteral("2019-04-01"));
    EXPECT_EQ(column(id, "sex"), QStringLiteral("W"));
    EXPECT_EQ(column(id, "kiga"), QStringLiteral("J"));
    EXPECT_EQ(column(id, "kigabez"), QStringLiteral("Kita 'Sonne'"));
    EXPECT_EQ(column(id, "kigaseit"), QStringLiteral("12"));
    EXPECT_EQ(column(id, "gebland"), QStringLiteral("Irland, Republik\t"));
    for (const char *flag : {"anderespra", "warfoerd", "demok"})
        EXPECT_EQ(column(id, flag), QStringLiteral("N")) << flag;
    // A new child gets a 32-character upper-case hex guid.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(column(id, "guid")).hasMatch());
    // The typed kindergarten name joins the kiga list on OK, quotes kept verbatim. Nothing was
    // typed for the school, so schule stays empty.
    EXPECT_TRUE(folder.strings(QStringLiteral("select decode from kiga")).contains(QStringLiteral("Kita 'Sonne'")));
    EXPECT_TRUE(folder.strings(QStringLiteral("select decode from schule")).isEmpty());
    // The new child is the current one and selected in the list.
    EXPECT_EQ(ctx().curStudentId, id);
    const QModelIndexList selected = window->lv()->view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(window->lv()->model()->row(selected[0].row()).id, id);
    // The dialog closes the data module's connection again when it ends.
    EXPECT_FALSE(folder.dmod().DB.connected());

    // Cancel after every required field is filled writes no row and shows no message.
    driver.then<TstudentEdit>([](TstudentEdit &d) {
        fillRequired(d, QStringLiteral("Paul"), QStringLiteral("Abbruch"), QDate(2019, 4, 1), d.rbBoy);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    trigger("actNew");
    EXPECT_EQ(students(), before + 1);
    EXPECT_TRUE(folder.messages().isEmpty());
}

TEST_F(ChildRecords, IncompleteRecordsAreRefused)
{
    struct Case
    {
        const char *name;
        QString vor, nach;
        QDate geb;
        bool sex;
        bool accepted;
    };
    // Each case breaks one requirement. The two 1900 dates sit on either side of
    // earliestBirthDate, 1900-04-09: 8 April is refused, and 9 April is accepted and stored.
    const Case cases[] = {
        {"first name of blanks", QStringLiteral("   "), QStringLiteral("Berg"), QDate(2019, 1, 1), true, false},
        {"no surname", QStringLiteral("Ida"), QString(), QDate(2019, 1, 1), true, false},
        {"born 8 April 1900", QStringLiteral("Ida"), QStringLiteral("Alt"), QDate(1900, 4, 8), true, false},
        {"no sex", QStringLiteral("Ida"), QStringLiteral("Berg"), QDate(2019, 1, 1), false, false},
        {"born 9 April 1900", QStringLiteral("Ida"), QStringLiteral("Alt"), QDate(1900, 4, 9), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.recorder().clear();
        TstudentEdit d(folder.dmod());
        d.setNew(true);
        d.show();
        fillRequired(d, c.vor, c.nach, c.geb, c.sex ? d.rbBoy : nullptr);
        // Calls the handler directly on a shown, non-modal dialog. On refusal the dialog stays
        // open with focus in the first name.
        d.btnOKClick();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(folder.messages().isEmpty());
            EXPECT_EQ(column(d.id(), "geb"), QStringLiteral("1900-04-09"));
        } else {
            EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Error, kIncomplete}}));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), d.dbedtvor);
        }
    }
    // Only the 9 April case adds a row: three fixture children plus one gives 4.
    EXPECT_EQ(students(), 4);
}

TEST_F(ChildRecords, OkKeepsWhatTheUserDidNotChange)
{
    // Months as older data sets and the master-data import hold them, and text whose 1252 bytes are
    // valid UTF-8 as well.
    folder.sql(QStringLiteral("update student set kigaseit='ca. 12', foerdseit=3.5, nach='Weiß–Schmidt', "
                              "notizen='Fuß–Weg, Ä§' where id=") +
               berg);
    // Reads the storage class with each month value, so a rewrite that changes only the type, such
    // as text to integer or real to integer, shows up as well as a changed value.
    const auto stored = [&] {
        return folder
            .strings(QStringLiteral("select typeof(kigaseit)||':'||kigaseit||'|'||typeof(foerdseit)||':'||foerdseit||"
                                    "'|'||nach||'|'||notizen||'|'||vor from student where id=") +
                     berg)
            .value(0);
    };
    {
        TstudentEdit d(folder.dmod());
        d.setId(berg);
        d.show();
        EXPECT_EQ(d.dbedtnach->text(), QStringLiteral("Weiß–Schmidt"));
        EXPECT_EQ(d.dbmmokursnummer->toPlainText(), QStringLiteral("Fuß–Weg, Ä§"));
        // Only the first name changes. The stored result then keeps 'ca. 12' as text, 3.5 as real,
        // and the non-ASCII texts unchanged.
        d.dbedtvor->setText(QStringLiteral("Zoé"));
        d.btnOKClick();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(), QStringLiteral("text:ca. 12|real:3.5|Weiß–Schmidt|Fuß–Weg, Ä§|Zoé"));

    // A field the user changes is read anew; the other keeps its value.
    TstudentEdit d(folder.dmod());
    d.setId(berg);
    d.show();
    // A months field the user changes is stored as an integer, while the untouched foerdseit stays
    // real 3.5.
    d.dbedtnach1->setText(QStringLiteral("14"));
    d.btnOKClick();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), QStringLiteral("integer:14|real:3.5|Weiß–Schmidt|Fuß–Weg, Ä§|Zoé"));
}

TEST_F(ChildRecords, OkRefusesTextTheDataSetCannotStore)
{
    const QString before =
        folder.strings(QStringLiteral("select vor||nach||notizen from student where id=") + berg).value(0);
    // Each case puts a character the data set cannot store into one field. The hint names the
    // field and the character, and it offers a replacement for ş but none for Ł.
    const struct
    {
        const char *field;
        std::function<void(TstudentEdit &)> type;
        std::function<QWidget *(TstudentEdit &)> widget;
        QString hint;
    } cases[] = {
        {"Vorname", [](TstudentEdit &d) { d.dbedtvor->setText(QStringLiteral("Ayşe")); },
         [](TstudentEdit &d) -> QWidget * { return d.dbedtvor; },
         QStringLiteral("Im Feld \"Vorname\" steht das Zeichen \"ş\", das nicht gespeichert werden kann. Bitte "
                        "schreiben Sie den Text ohne dieses Zeichen, zum Beispiel \"s\" statt \"ş\".")},
        {"Nachname", [](TstudentEdit &d) { d.dbedtnach->setText(QStringLiteral("Łukasz")); },
         [](TstudentEdit &d) -> QWidget * { return d.dbedtnach; },
         QStringLiteral("Im Feld \"Nachname\" steht das Zeichen \"Ł\", das nicht gespeichert werden kann. Bitte "
                        "schreiben Sie den Text ohne dieses Zeichen.")},
        {"Sonstige Bemerkungen",
         [](TstudentEdit &d) { d.dbmmokursnummer->setPlainText(QStringLiteral("Schwester Gülşen")); },
         [](TstudentEdit &d) -> QWidget * { return d.dbmmokursnummer; },
         QStringLiteral("Im Feld \"Sonstige Bemerkungen\" steht das Zeichen \"ş\", das nicht gespeichert werden "
                        "kann. Bitte schreiben Sie den Text ohne dieses Zeichen, zum Beispiel \"s\" statt \"ş\".")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        folder.recorder().clear();
        TstudentEdit d(folder.dmod());
        d.setId(berg);
        d.show();
        c.type(d);
        d.btnOKClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Error, c.hint}}));
        EXPECT_EQ(d.focusWidget(), c.widget(d));
        // A field of the further block opens it.
        EXPECT_EQ(d.expanded(), std::string(c.field) == "Sonstige Bemerkungen");
    }
    // No refused case wrote anything to the row.
    EXPECT_EQ(folder.strings(QStringLiteral("select vor||nach||notizen from student where id=") + berg).value(0),
              before);
}

// A text longer than its field takes is refused on OK, naming the field and both lengths; a pasted
// text is not cut short on the way. One character less is stored whole, a note's line breaks counted
// once.
TEST_F(ChildRecords, OkRefusesTextLongerThanTheFieldTakes)
{
    const QString before =
        folder.strings(QStringLiteral("select vor||schule||notizen from student where id=") + berg).value(0);
    // The note is kMaxNotesLength + 1 characters long with a newline at index 99, 199 and so on.
    // The full note is one character over the limit, and the shortened one has 300 newlines among
    // its 30000 characters.
    QString note(StudentRecords::kMaxNotesLength + 1, QLatin1Char('n'));
    for (int i = 99; i < note.size(); i += 100)
        note[i] = QLatin1Char('\n');
    const struct
    {
        const char *field;
        QString text;
        std::function<QWidget *(TstudentEdit &)> widget;
        std::function<void(TstudentEdit &)> paste;
        QString hint;
    } cases[] = {
        {"Vorname", QString(StudentRecords::kMaxFieldLength + 1, QLatin1Char('v')),
         [](TstudentEdit &d) -> QWidget * { return d.dbedtvor; },
         [](TstudentEdit &d) {
             d.dbedtvor->selectAll();
             d.dbedtvor->paste();
         },
         QStringLiteral("Im Feld \"Vorname\" stehen 256 Zeichen; es nimmt höchstens 255 Zeichen auf. Bitte kürzen "
                        "Sie den Text.")},
        {"Schule", QString(300, QLatin1Char('s')), [](TstudentEdit &d) -> QWidget * { return d.dbcbbschule; },
         [](TstudentEdit &d) {
             d.dbcbbschule->lineEdit()->selectAll();
             d.dbcbbschule->lineEdit()->paste();
         },
         QStringLiteral("Im Feld \"Schule\" stehen 300 Zeichen; es nimmt höchstens 255 Zeichen auf. Bitte kürzen "
                        "Sie den Text.")},
        {"Sonstige Bemerkungen", note, [](TstudentEdit &d) -> QWidget * { return d.dbmmokursnummer; },
         [](TstudentEdit &d) {
             d.dbmmokursnummer->selectAll();
             d.dbmmokursnummer->paste();
         },
         QStringLiteral("Im Feld \"Sonstige Bemerkungen\" stehen 30.001 Zeichen; es nimmt höchstens 30.000 Zeichen "
                        "auf. Bitte kürzen Sie den Text.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        folder.recorder().clear();
        // Text arrives through the clipboard and paste, so a widget that cut input short would
        // change the counts. The hints expect the full lengths 256, 300 and 30.001.
        QApplication::clipboard()->setText(c.text);
        TstudentEdit d(folder.dmod());
        d.setId(berg);
        d.show();
        c.paste(d);
        d.btnOKClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Error, c.hint}}));
        // For the school box, focus may rest on its line edit, which is a child of the combo box.
        EXPECT_TRUE(d.focusWidget() == c.widget(d) || c.widget(d)->isAncestorOf(d.focusWidget()));
        // Schule and the notes belong to the further block, which opens on refusal; Vorname sits
        // in the top block, so the dialog stays collapsed for it.
        EXPECT_EQ(d.expanded(), std::string(c.field) != "Vorname");
        EXPECT_EQ(folder.strings(QStringLiteral("select vor||schule||notizen from student where id=") + berg).value(0),
                  before);
    }

    folder.recorder().clear();
    TstudentEdit d(folder.dmod());
    d.setId(berg);
    d.show();
    // One character under each limit is accepted. Each of the note's 300 newlines is stored as CR
    // LF, so the stored length is 30000 + 300, that is kMaxNotesLength + kMaxNotesLength / 100.
    d.dbedtvor->setText(QString(StudentRecords::kMaxFieldLength, QLatin1Char('v')));
    d.dbmmokursnummer->setPlainText(note.chopped(1));
    d.btnOKClick();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(folder.messages().isEmpty());
    EXPECT_EQ(folder.strings(QStringLiteral("select length(vor)||' '||length(notizen) from student where id=") + berg)
                  .value(0),
              QStringLiteral("255 %1").arg(StudentRecords::kMaxNotesLength + StudentRecords::kMaxNotesLength / 100));
}

// A longer note that an earlier version stored is kept as long as it is left alone; once changed, it
// must fit the field.
TEST_F(ChildRecords, ALongerNoteOfAnEarlierVersionIsKeptWhileLeftAlone)
{
    // SQLite's printf with %.*c repeats one character, here giving a 74000-character note, far
    // beyond the 30000 the dialog takes.
    folder.sql(QStringLiteral("update student set notizen=printf('%.*c', 74000, 'n') where id=") + berg);
    {
        TstudentEdit d(folder.dmod());
        d.setId(berg);
        d.show();
        d.dbedtvor->setText(QStringLiteral("Zoey"));
        // The note is left alone, so it passes unchecked and is written back whole.
        d.btnOKClick();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(folder.strings(QStringLiteral("select vor||' '||length(notizen) from student where id=") + berg).value(0),
              QStringLiteral("Zoey 74000"));

    TstudentEdit d(folder.dmod());
    d.setId(berg);
    d.show();
    d.dbmmokursnummer->moveCursor(QTextCursor::End);
    // One added character makes the note count as changed. The full 74001 characters are then
    // checked against the limit.
    d.dbmmokursnummer->insertPlainText(QStringLiteral("!"));
    d.btnOKClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Error, QStringLiteral("Im Feld \"Sonstige Bemerkungen\" stehen 74.001 "
                                                                  "Zeichen; es nimmt höchstens 30.000 Zeichen auf. "
                                                                  "Bitte kürzen Sie den Text.")}}));
}

// OK on an unchanged child writes back what was stored, NULL check boxes too; Tab in the notes moves on.
TEST_F(ChildRecords, OkWithoutAChangeChangesNothing)
{
    // Sets four check-box columns and aktz to NULL, so an OK that wrote 'N' or an empty string
    // would show up.
    folder.sql(QStringLiteral("update student set kiga=null, anderespra=null, warfoerd=null, demok=null, "
                              "aktz=null where id=") +
               berg);
    // quote() keeps NULL, text and numbers apart within one concatenated string.
    const auto row = [&] {
        return folder
            .strings(QStringLiteral("select quote(sex)||quote(vor)||quote(nach)||quote(geb)||quote(aktz)||"
                                    "quote(demok)||quote(kiga)||quote(kigabez)||quote(kigaseit)||quote(schule)||"
                                    "quote(gebland)||quote(geblandmu)||quote(geblandva)||quote(anderespra)||"
                                    "quote(sprava)||quote(spramu)||quote(sprabest)||quote(warfoerd)||"
                                    "quote(kursnummer)||quote(foerdseit)||quote(notizen) from student where id=") +
                     berg)
            .value(0);
    };
    const QString before = row();
    ASSERT_TRUE(before.contains(QStringLiteral("NULL")));
    select({berg});
    // Clicks OK at once with nothing touched. The row must come back identical, NULLs included.
    driver.then<TstudentEdit>([](TstudentEdit &d) { QTest::mouseClick(d.btnOK, Qt::LeftButton); });
    trigger("actEdit");
    EXPECT_EQ(row(), before);
    EXPECT_TRUE(folder.messages().isEmpty());

    // Tab in the notes goes on to the next control. A box ticked and unticked again shows the stored
    // state: the stored value stays.
    TstudentEdit d(folder.dmod());
    d.setId(berg);
    d.show();
    activate(d);
    d.lblWeitereClick();
    d.dbmmokursnummer->setFocus();
    d.dbmmokursnummer->moveCursor(QTextCursor::End);
    ASSERT_TRUE(d.dbmmokursnummer->hasFocus());
    QTest::keyClick(d.dbmmokursnummer, Qt::Key_Tab);
    EXPECT_EQ(d.dbmmokursnummer->toPlainText(), QStringLiteral("eins\nzwei"));
    EXPECT_TRUE(d.btnOK->hasFocus());
    // Kiga is ticked and unticked again, so its NULL stays. Ticking language support turns
    // warfoerd from its NULL into J.
    d.dbchkkiga->setChecked(true);
    d.dbchkkiga->setChecked(false);
    d.dbchkSpraFo->setChecked(true);
    QTest::keyClick(d.btnOK, Qt::Key_Space);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(column(berg, "warfoerd"), QStringLiteral("J"));
    // The notes keep CR LF in storage, though the editor showed LF.
    EXPECT_EQ(folder
                  .strings(QStringLiteral("select quote(kiga)||quote(anderespra)||quote(demok)||notizen from student "
                                          "where id=") +
                           berg)
                  .value(0),
              QStringLiteral("NULLNULLNULLeins\r\nzwei"));
}

// What the look-up lists cannot store is refused when the box is left, not stored with "?" in its place,
// even when the dialog is then cancelled.
TEST_F(ChildRecords, LookupBoxesRefuseTextTheListCannotStore)
{
    const auto hint = [](const char *box) {
        return QStringLiteral("Im Feld \"%1\" steht das Zeichen \"ş\", das nicht gespeichert werden kann. Bitte "
                              "schreiben Sie den Text ohne dieses Zeichen, zum Beispiel \"s\" statt \"ş\".")
            .arg(QLatin1String(box));
    };
    const QString before =
        folder.strings(QStringLiteral("select kigabez||schule from student where id=") + berg).value(0);
    TstudentEdit d(folder.dmod());
    d.setId(berg);
    d.show();
    activate(d);
    d.lblWeitereClick();
    d.dbcbbkigabez->setFocus();
    d.dbcbbkigabez->clearEditText();
    d.dbcbbkigabez->lineEdit()->insert(QStringLiteral("Kita Gülşen")); // as typed: keyClicks knows no "ş"
    // Leaving the kindergarten box raises the error, yet focus still moves on to the months field.
    QTest::keyClick(d.dbcbbkigabez->lineEdit(), Qt::Key_Tab);
    EXPECT_TRUE(d.dbedtnach1->hasFocus());
    d.dbcbbschule->setFocus();
    d.dbcbbschule->clearEditText();
    d.dbcbbschule->lineEdit()->insert(QStringLiteral("Grundschule Aysşe"));
    // The school box is never left, so its text is neither checked nor stored. Cancel closes the
    // dialog despite the kindergarten text it refused.
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Error, hint("Kindergarten")}})); // Abbruch is not held up
    // Neither pick list gained an entry, and the child's row is as before.
    EXPECT_EQ(folder.strings(QStringLiteral("select decode from kiga order by decode")),
              (QStringList{QStringLiteral("Ahorn"), QStringLiteral("Kita Nord")}));
    EXPECT_TRUE(folder.strings(QStringLiteral("select decode from schule")).isEmpty());
    EXPECT_EQ(folder.strings(QStringLiteral("select kigabez||schule from student where id=") + berg).value(0), before);
}

TEST(StudentEditDates, ANewRecordStartsFiveYearsBeforeTheNearestDay)
{
    struct Case
    {
        QDateTime now;
        QDate expected;
    };
    const QDate day(2024, 6, 11); // an even day of the day count
    // 1825 days is five years of 365 days. The cases show rounding to the nearest day with a half
    // day going to the even day count from 1899-12-30. At 12:00 on the even day the date stays; at
    // 12:00 on day+1, an odd count, it goes to day+2; one second past noon it goes to the next
    // day.
    const Case cases[] = {
        {QDateTime(day, QTime(8, 0)), day.addDays(-1825)},
        {QDateTime(day, QTime(11, 59, 59)), day.addDays(-1825)},
        {QDateTime(day, QTime(12, 0)), day.addDays(-1825)},
        {QDateTime(day.addDays(1), QTime(12, 0)), day.addDays(2 - 1825)},
        {QDateTime(day, QTime(12, 0, 1)), day.addDays(1 - 1825)},
        {QDateTime(day, QTime(23, 0)), day.addDays(1 - 1825)},
    };
    ASSERT_EQ(QDate(1899, 12, 30).daysTo(day) % 2, 0);
    for (const Case &c : cases)
        EXPECT_EQ(TstudentEdit::newRecordBirthDate(c.now), c.expected) << c.now.toString().toStdString();
    // The earliest accepted birth date, the limit behind the 1900 refusal cases.
    EXPECT_EQ(TstudentEdit::earliestBirthDate(), QDate(1900, 4, 9));
}

TEST_F(ChildRecords, EditShowsAndStoresEveryFieldUnderTheLock)
{
    select({berg});
    driver.then<TstudentEdit>([&](TstudentEdit &d) {
        EXPECT_TRUE(d.rbBoy->isChecked());
        EXPECT_EQ(d.dbedtvor->text(), QStringLiteral("Zoe"));
        EXPECT_EQ(d.dbedtnach->text(), QStringLiteral("Berg"));
        EXPECT_EQ(d.dtp1->date(), QDate(2019, 3, 5));
        EXPECT_EQ(d.DBEdit1->text(), QStringLiteral("A-17"));
        EXPECT_TRUE(d.DBCheckBox1->isChecked());
        EXPECT_TRUE(d.dbchkkiga->isChecked());
        EXPECT_EQ(d.dbcbbkigabez->currentText(), QStringLiteral("Kita Nord"));
        EXPECT_EQ(d.dbedtnach1->text(), QStringLiteral("7"));
        EXPECT_EQ(d.dbcbbschule->currentText(), QStringLiteral("Schule Süd"));
        EXPECT_EQ(d.dbcbbgebland->currentText(), QStringLiteral("Türkei\t"));
        EXPECT_EQ(d.dbcbbgeblandmu->currentText(), QStringLiteral("Irgendwo"));
        EXPECT_EQ(d.dbcbbgeblandva->currentText(), QStringLiteral("Deutschland\t"));
        EXPECT_TRUE(d.dbchkAndereSpra->isChecked());
        EXPECT_EQ(d.dbcbbsprava->currentText(), QStringLiteral("Türkisch\t"));
        EXPECT_EQ(d.dbcbbspramu->currentText(), QStringLiteral("Kurdisch\t"));
        EXPECT_EQ(d.dbcbbsprabest->currentText(), QStringLiteral("Deutsch\t"));
        EXPECT_FALSE(d.dbchkSpraFo->isChecked());
        EXPECT_EQ(d.dbedtnach3->text(), QStringLiteral("K 3"));
        EXPECT_EQ(d.dbedtnach2->text(), QStringLiteral("2"));
        EXPECT_EQ(d.dbmmokursnummer->toPlainText(), QStringLiteral("eins\nzwei"));
        d.lblWeitereClick();
        EXPECT_TRUE(d.pnlKiga->isVisible());
        // Each panel shows only when its box is ticked. Berg's warfoerd is N, so pnlSpraFo stays
        // hidden.
        EXPECT_TRUE(d.pnlAndereSpra->isVisible());
        EXPECT_FALSE(d.pnlSpraFo->isVisible());

        // Another station can neither edit, delete nor test the child meanwhile.
        OtherStation other(folder.dataDir(), berg);
        // The probe reports failed while the dialog holds Berg's lock.
        EXPECT_EQ(other.reply(), QStringLiteral("failed"));

        d.dbedtnach->setText(QStringLiteral("Berg-Ost"));
        d.dbchkkiga->setChecked(false); // the hidden panel keeps its values
        EXPECT_FALSE(d.pnlKiga->isVisible());
        // An emptied months field is stored as NULL, not as an empty string or zero.
        d.dbedtnach1->clear();
        d.dbmmokursnummer->setPlainText(QStringLiteral("drei\nvier"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    trigger("actEdit");
    EXPECT_EQ(column(berg, "nach"), QStringLiteral("Berg-Ost"));
    EXPECT_EQ(column(berg, "geb"), QStringLiteral("2019-03-05"));
    EXPECT_EQ(column(berg, "kiga"), QStringLiteral("N"));
    EXPECT_EQ(column(berg, "kigabez"), QStringLiteral("Kita Nord"));
    EXPECT_EQ(folder.strings(QStringLiteral("select kigaseit is null from student where id=") + berg).value(0),
              QStringLiteral("1"));
    // The LF typed in the editor is stored as CR LF.
    EXPECT_EQ(column(berg, "notizen"), QStringLiteral("drei\r\nvier"));
    // Columns the dialog doesn't show, guid and status1, are kept as they were.
    EXPECT_EQ(column(berg, "guid"), QStringLiteral("G2"));
    EXPECT_EQ(column(berg, "status1"), QStringLiteral("1"));
    // The list row shows the new surname without a reload by the test.
    EXPECT_EQ(window->lv()->model()->cellText(window->lv()->model()->rowOf(berg), 0), QStringLiteral("Berg-Ost"));
    // The lock is gone with the dialog.
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(exists(berg + QStringLiteral(".lck")));
    EXPECT_FALSE(folder.dmod().DB.connected());
}

TEST_F(ChildRecords, EditRefusesALockedOrVanishedChild)
{
    select({adler});
    {
        // The other station holds Adler's lock only within this block, so the edit is refused as
        // locked.
        OtherStation other(folder.dataDir(), adler);
        ASSERT_EQ(other.reply(), QStringLiteral("held"));
        trigger("actEdit");
        EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Info, kLocked}}));
    }
    folder.recorder().clear();
    // The row is deleted behind the window's back. Edit reports it as deleted elsewhere, drops it
    // from the list and leaves no lock behind.
    folder.sql(QStringLiteral("delete from student where id=") + adler);
    trigger("actEdit");
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Info, QStringLiteral("Der gewünschte Datensatz wurde zwischenzeitlich an "
                                                                 "einer anderen Station gelöscht!")}}));
    EXPECT_EQ(window->lv()->model()->rowOf(adler), -1);
    EXPECT_TRUE(ctx().lockName.isEmpty());
}

TEST_F(ChildRecords, ARecordWithoutBirthDateOpensOnDayZero)
{
    select({cremer});
    driver.then<TstudentEdit>([](TstudentEdit &d) {
        // A missing birth date shows as 1899-12-30, which is before earliestBirthDate. The first
        // OK is therefore refused with kIncomplete, and the dialog stays open.
        EXPECT_EQ(d.dtp1->date(), QDate(1899, 12, 30));
        d.rbGirl->setChecked(true);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        // A leap day is accepted and stored in ISO form.
        d.dtp1->setDate(QDate(2020, 2, 29));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    trigger("actEdit");
    EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Error, kIncomplete}}));
    EXPECT_EQ(column(cremer, "geb"), QStringLiteral("2020-02-29"));
}

TEST_F(ChildRecords, PickListsGrowAndShrinkFromTheDialog)
{
    TstudentEdit d(folder.dmod());
    d.setNew(true);
    d.show();
    // Reads in insert order by rowid, while the box lists its items sorted.
    const auto kiga = [&] { return folder.strings(QStringLiteral("select decode from kiga order by rowid")); };
    auto items = [](QComboBox *box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    EXPECT_EQ(items(d.dbcbbkigabez), (QStringList{QStringLiteral("Ahorn"), QStringLiteral("Kita Nord")}));

    QTest::keyClicks(d.dbcbbkigabez->lineEdit(), QStringLiteral("Kita O'Neil"));
    // Leaving the box twice adds the name once. Leaving the empty school box adds nothing.
    leave(d.dbcbbkigabez);
    leave(d.dbcbbkigabez);
    leave(d.dbcbbschule); // empty: nothing to add
    EXPECT_EQ(kiga(),
              (QStringList{QStringLiteral("Kita Nord"), QStringLiteral("Ahorn"), QStringLiteral("Kita O'Neil")}));
    EXPECT_EQ(items(d.dbcbbkigabez).size(), 3);
    EXPECT_EQ(d.dbcbbkigabez->currentText(), QStringLiteral("Kita O'Neil"));
    EXPECT_TRUE(folder.strings(QStringLiteral("select decode from schule")).isEmpty());

    // Delete with the list closed edits the text only.
    d.dbcbbkigabez->lineEdit()->setCursorPosition(0);
    QTest::keyClick(d.dbcbbkigabez->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(kiga().size(), 3);
    // Delete in the open list removes the highlighted entry.
    d.dbcbbkigabez->showPopup();
    // Index 0 of the sorted box is Ahorn. Delete removes it from the kiga table and clears the
    // box's text.
    d.dbcbbkigabez->view()->setCurrentIndex(d.dbcbbkigabez->model()->index(0, 0));
    QTest::keyClick(d.dbcbbkigabez->view(), Qt::Key_Delete);
    EXPECT_EQ(kiga(), (QStringList{QStringLiteral("Kita Nord"), QStringLiteral("Kita O'Neil")}));
    EXPECT_EQ(d.dbcbbkigabez->currentText(), QString());
    EXPECT_EQ(items(d.dbcbbkigabez), (QStringList{QStringLiteral("Kita Nord"), QStringLiteral("Kita O'Neil")}));

    // The school list grows on OK.
    fillRequired(d, QStringLiteral("Ida"), QStringLiteral("Neu"), QDate(2019, 1, 1), d.rbGirl);
    QTest::keyClicks(d.dbcbbschule->lineEdit(), QStringLiteral("Schule am See"));
    // The typed school name reaches the schule table when OK saves the new child.
    d.btnOKClick();
    EXPECT_EQ(folder.strings(QStringLiteral("select decode from schule")),
              QStringList{QStringLiteral("Schule am See")});

    // The fixed lists: every item ends with a tab.
    const QStringList countries = items(d.dbcbbgebland);
    // The fixed lists have 250 countries, shared by the child and both parents. The 138 languages
    // include Deutsch and Türkisch twice each, and all three language boxes share them.
    EXPECT_EQ(countries.size(), 250);
    EXPECT_EQ(countries.first(), QStringLiteral("Afghanistan\t"));
    EXPECT_EQ(countries.last(), QStringLiteral("Zypern, Republik\t"));
    EXPECT_EQ(items(d.dbcbbgeblandmu), countries);
    EXPECT_EQ(items(d.dbcbbgeblandva), countries);
    const QStringList languages = items(d.dbcbbsprava);
    EXPECT_EQ(languages.size(), 138);
    EXPECT_EQ(languages.count(QStringLiteral("Deutsch\t")), 2);
    EXPECT_EQ(languages.count(QStringLiteral("Türkisch\t")), 2);
    EXPECT_EQ(items(d.dbcbbspramu), languages);
    EXPECT_EQ(items(d.dbcbbsprabest), languages);
}

TEST_F(ChildRecords, TheLinkOpensAndClosesTheFurtherFields)
{
    TstudentEdit d(folder.dmod());
    d.setNew(true);
    d.show();
    EXPECT_EQ(d.height(), TstudentEdit::CollapsedHeight);
    EXPECT_FALSE(d.pnlMore->isVisible());
    EXPECT_EQ(d.lblWeitere->text(), QStringLiteral("Klicken für weitere Angaben"));
    // Expanding the dialog at y 300 moves it up to 102, and collapsing returns it to 300.
    d.move(100, 300);
    QTest::mouseClick(d.lblWeitere, Qt::LeftButton);
    EXPECT_EQ(d.height(), TstudentEdit::ExpandedHeight);
    EXPECT_EQ(d.y(), 102);
    EXPECT_TRUE(d.pnlMore->isVisible());
    EXPECT_EQ(d.lblWeitere->text(), QStringLiteral("Weitere Angaben verstecken"));
    QTest::mouseClick(d.lblWeitere, Qt::LeftButton);
    EXPECT_EQ(d.height(), TstudentEdit::CollapsedHeight);
    EXPECT_EQ(d.y(), 300);
    // Never above the screen.
    d.move(100, 50);
    // From y 50 the move up stops at the screen's top edge, 0.
    d.lblWeitereClick();
    EXPECT_EQ(d.y(), 0);
}

// The sex comes first, above the names, and Tab goes the same way: sex, names, birthday, ID, demo mark.
TEST_F(ChildRecords, TheSexComesFirstOnScreenAndInTheTabOrder)
{
    TstudentEdit d(folder.dmod());
    d.setNew(true);
    d.show();
    // The top block is the radio buttons' parent. The focus chain is filtered to its tab-focusable
    // children.
    QWidget *top = d.rbGirl->parentWidget();
    const auto y = [&d](const QWidget *w) { return w->mapTo(&d, QPoint(0, 0)).y(); };
    EXPECT_EQ(y(d.rbGirl), y(d.rbBoy));
    EXPECT_LE(y(d.rbGirl) + d.rbGirl->height(), y(d.dbedtvor));
    EXPECT_LT(y(d.dbedtvor), y(d.dtp1));
    EXPECT_LT(y(d.dtp1), y(d.DBCheckBox1));
    // The whole top block and the buttons show in the collapsed form.
    for (const QWidget *w : {static_cast<QWidget *>(d.DBCheckBox1), static_cast<QWidget *>(d.lblWeitere)})
        EXPECT_LE(y(w) + w->height(), y(d.btnOK->parentWidget())) << w->metaObject()->className();

    QList<QWidget *> chain;
    QWidget *w = d.rbGirl;
    // Goes once round the whole focus chain starting at rbGirl, keeping only widgets of the top
    // block in chain order.
    do {
        if (w->parentWidget() == top && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != d.rbGirl);
    EXPECT_EQ(chain, (QList<QWidget *>{d.rbGirl, d.rbBoy, d.dbedtvor, d.dbedtnach, d.dtp1, d.DBEdit1, d.DBCheckBox1}));
}

TEST(ConfirmDelete, OnlyTheWordEnablesOk)
{
    // The word matches regardless of case, surrounding blanks and double quotes, even quotes
    // inside the word. Empty text, an extra letter, an inner blank and a missing letter all fail.
    for (const char *text : {"fwzzm", "FWZZM", "  FWZZM ", "\"FWZZM\"", "\"fw\"zzm\""})
        EXPECT_TRUE(TConfirmDelete::confirms(QString::fromLatin1(text))) << text;
    for (const char *text : {"", "FWZZMX", "FWZ ZM", "WZZM"})
        EXPECT_FALSE(TConfirmDelete::confirms(QString::fromLatin1(text))) << text;

    TConfirmDelete d;
    d.show();
    EXPECT_FALSE(d.btnOK->isEnabled());
    EXPECT_TRUE(d.btnCancel->isDefault());
    QTest::keyClicks(d.edt1, QStringLiteral("fwzzm"));
    // Typed letters are shown in upper case.
    EXPECT_EQ(d.edt1->text(), QStringLiteral("FWZZM"));
    EXPECT_TRUE(d.btnOK->isEnabled());
    QTest::keyClick(d.edt1, Qt::Key_Return); // Enter cancels
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(ChildRecords, DeletingThreeChildrenSkipsTheOneLockedElsewhere)
{
    const QString dora = folder.addStudent(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("2019-1-1"));
    // Reloads so Dorn appears in the list and can be selected.
    window->lv()->reload();
    for (const QString &id : {adler, berg, cremer, dora}) {
        // Each child gets a result database and two backups, so the test can see which files each
        // delete removes.
        touch(QStringLiteral("result%1.db").arg(id));
        touch(QStringLiteral("result%1_001.bak").arg(id));
        touch(QStringLiteral("result%1_002.bak").arg(id));
    }
    // This name only starts with Adler's file name, and it must survive Adler's deletion.
    touch(QStringLiteral("result%1%1.db").arg(adler)); // another child's file
    select({adler, berg, cremer});

    // Cancelled: nothing happens.
    driver.then<TConfirmDelete>([](TConfirmDelete &d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); });
    trigger("actDelete");
    EXPECT_EQ(students(), 4);

    select({adler, berg, cremer});
    // Berg's lock is held elsewhere, so only Adler and Cremer are deleted.
    OtherStation other(folder.dataDir(), berg);
    ASSERT_EQ(other.reply(), QStringLiteral("held"));
    driver.then<TConfirmDelete>([](TConfirmDelete &d) {
        QTest::keyClicks(d.edt1, QStringLiteral("fwzzm"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    trigger("actDelete");

    EXPECT_EQ(folder.strings(QStringLiteral("select nach from student order by nach")),
              (QStringList{QStringLiteral("Berg"), QStringLiteral("Dorn")}));
    StudentListModel *m = window->lv()->model();
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_GE(m->rowOf(berg), 0);
    // The deleted children's result files and backups are gone, and no .lck is left behind.
    for (const QString &id : {adler, cremer}) {
        EXPECT_FALSE(exists(QStringLiteral("result%1.db").arg(id)));
        EXPECT_FALSE(exists(QStringLiteral("result%1_002.bak").arg(id)));
        EXPECT_FALSE(exists(id + QStringLiteral(".lck")));
    }
    // The skipped child's and the unselected child's files stay.
    for (const QString &id : {berg, dora})
        EXPECT_TRUE(exists(QStringLiteral("result%1_001.bak").arg(id)));
    EXPECT_TRUE(exists(QStringLiteral("result%1%1.db").arg(adler)));
    // One summary message names no child. The log records only the deletions that happened.
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Info, QStringLiteral("Es konnten nicht alle Datensätze gelöscht werden, da "
                                                                 "mindestens einer an einem anderen Arbeitsplatz in "
                                                                 "Verwendung ist")}}));
    EXPECT_EQ(folder.strings(QStringLiteral("select event from log where event like 'Löscht%' order by rowid")),
              (QStringList{QStringLiteral("Löscht ID %1 (Adler)").arg(adler),
                           QStringLiteral("Löscht ID %1 (Cremer)").arg(cremer)}));
    // No child is current afterwards.
    EXPECT_TRUE(ctx().curStudentId.isEmpty());
    EXPECT_EQ(window->lv()->selectedCount(), 0);
    // Idle processing updates the actions. With nothing selected, edit, test, report and delete
    // are disabled.
    window->appEventsIdle();
    for (const char *name : {"actEdit", "actRunTest", "actReport", "actDelete"})
        EXPECT_FALSE(window->action(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(folder.dmod().DB.connected());
}

TEST_F(ChildRecords, AChildWhoseRowCannotBeDeletedKeepsItsResults)
{
    touch(QStringLiteral("result%1.db").arg(adler));
    // A trigger aborts every delete on student, so Adler's row stays. His result file must stay
    // too, and the single error leaves no lock held.
    folder.sql(
        QStringLiteral("create trigger keep before delete on student begin select raise(abort,'gesperrt'); end"));
    select({adler});
    driver.then<TConfirmDelete>([](TConfirmDelete &d) {
        QTest::keyClicks(d.edt1, QStringLiteral("FWZZM"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    trigger("actDelete");
    EXPECT_EQ(students(), 3);
    EXPECT_TRUE(exists(QStringLiteral("result%1.db").arg(adler)));
    EXPECT_GE(window->lv()->model()->rowOf(adler), 0);
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(ctx().lockName.isEmpty());
}

TEST_F(ChildRecords, DeleteWithoutSelectionExplainsTheSelection)
{
    select({});
    // The action is enabled by hand because it is disabled with no selection. The handler itself
    // then explains how to select rows.
    window->action(QStringLiteral("actDelete"))->setEnabled(true);
    trigger("actDelete");
    EXPECT_EQ(
        folder.messages(),
        (QList<Message>{{MessageKind::Info,
                         QStringLiteral("Bitte markieren Sie erst die zu löschenden Einträge.\n\nSie können mehrere "
                                        "durch Anklicken bei gedrückter [STRG]-Taste und alle Einträge mit "
                                        "[STRG] + [A] selektieren.")}}));
}

} // namespace

// Another user of the shared data folder puts a link to a file of his under a child's lock name: the
// child counts as locked, and the file stays as it was.
TEST_F(ChildRecords, ALinkInALocksPlaceLocksTheChildAndChangesNothing)
{
    ScratchDir outside;
    const QString victim = outside.file(QStringLiteral("victim"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // Makes Adler's lock name a symbolic link to a file outside the data folder.
    ASSERT_TRUE(QFile::link(victim, folder.dataDir() + adler + QStringLiteral(".lck")));
    select({adler});
    trigger("actEdit");
    EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Info, kLocked}}));
    // The linked file still reads keep, and this station holds no lock afterwards.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
    EXPECT_TRUE(ctx().lockName.isEmpty());
}
