/*
 * Tests TEditN, a line edit whose key handling depends on its EditType and on the default QLocale.
 * Integer and float edits filter typed characters, swallow Escape after clearing, and check
 * NotValid against ValMin..ValMax. Every edit type can also uppercase its first character, move
 * focus on a chosen key, change its background on focus and emit OnEnter and OnExit. EditWindow
 * provides a shown, active window with a second edit to take focus, ScopedLocale swaps the default
 * locale, and press reports whether one key event was accepted.
 */
#include "foundation/ui/TEditN.h"

#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the edit under test and a plain edit after it in the focus chain.
class EditWindow
{
public:
    // Focus moves only in an active window, so the constructor waits for activation before
    // focusing the edit.
    EditWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new TEditN(&window);
        next = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, kStartMs));
        edit->setFocus();
    }

    QWidget window;
    TEditN *edit;
    QLineEdit *next;
};

class ScopedLocale
{
public:
    // m_saved is default-constructed before the body runs, so it captures the previous default
    // locale that the destructor restores.
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Sends one key press; true when the edit accepted it.
bool press(QWidget *target, Qt::Key key, const QString &text)
{
    // sendEvent delivers the event synchronously, so the accepted flag read afterwards is the
    // edit's own decision.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

TEST(TEditN, StartsAsAPlainTextEditWithTheDocumentedDefaults)
{
    TEditN edit;
    EXPECT_EQ(edit.EditType(), TEditTypes::etString);
    EXPECT_EQ(edit.EditKeyByTab(), QLatin1Char('\t'));
    EXPECT_EQ(edit.EditAlign(), TEditAlign::etAlignNone);
    EXPECT_FALSE(edit.FirstCharUpper());
    EXPECT_EQ(edit.ValMin(), 0.0);
    EXPECT_EQ(edit.ValMax(), 0.0);
    EXPECT_EQ(edit.ColorOnFocus(), edit.palette().color(QPalette::Base));
    EXPECT_EQ(edit.ColorOnNotFocus(), edit.palette().color(QPalette::Base));
}

TEST(TEditN, TypedCharactersFollowTheEditType)
{
    struct Case
    {
        TEditTypes type;
        const QLocale *locale;
        const char *start;
        QString typed;
        QString expected;
    };
    // Worked cases. "12a-3 -4" keeps only digits and one minus, giving "12-34". In a German float
    // edit both '.' and ',' become the decimal comma, and only one is allowed, so "1.5,2" gives
    // "1,52" and "3,1" followed by ".,4" gives "3,14". In English the point is the decimal mark. A
    // string edit keeps everything typed.
    const Case cases[] = {
        {TEditTypes::etInteger, &kGerman, "", QStringLiteral("12a-3 -4"), QStringLiteral("12-34")},
        {TEditTypes::etInteger, &kGerman, "", QStringLiteral("1.5,+e"), QStringLiteral("15")},
        {TEditTypes::etInteger, &kGerman, "", QStringLiteral("#$%'7&"), QStringLiteral("#$%'7")},
        {TEditTypes::etFloat, &kGerman, "", QStringLiteral("'1#\"2"), QStringLiteral("'1#2")},
        {TEditTypes::etInteger, &kGerman, "5", QStringLiteral("-"), QStringLiteral("5-")}, // minus anywhere, once
        {TEditTypes::etFloat, &kGerman, "", QStringLiteral("1.5,2"), QStringLiteral("1,52")},
        {TEditTypes::etFloat, &kGerman, "3,1", QStringLiteral(".,4"), QStringLiteral("3,14")},
        {TEditTypes::etFloat, &kEnglish, "", QStringLiteral("1,5.2"), QStringLiteral("1.52")},
        {TEditTypes::etFloat, &kGerman, "", QStringLiteral("- -1"), QStringLiteral("-1")},
        {TEditTypes::etString, &kGerman, "", QStringLiteral("a b#,.-"), QStringLiteral("a b#,.-")},
    };
    for (const Case &c : cases) {
        // The locale is set before the edit is built and typed into, and it is restored after each
        // case.
        const ScopedLocale locale(*c.locale);
        TEditN edit;
        edit.setEditType(c.type);
        edit.setText(QLatin1String(c.start));
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected) << c.typed.toStdString();
    }
}

// X11 sends Delete with the text "\x7f": it deletes in every kind of edit, as Backspace does.
TEST(TEditN, DeleteDeletesAlsoWithTheTextOfX11)
{
    // With the cursor after '1', Delete removes '2' and Backspace removes '1', leaving "3" for
    // every type.
    for (const TEditTypes type : {TEditTypes::etInteger, TEditTypes::etFloat, TEditTypes::etString}) {
        TEditN edit;
        edit.setEditType(type);
        edit.setText(QStringLiteral("123"));
        edit.setCursorPosition(1);
        EXPECT_TRUE(press(&edit, Qt::Key_Delete, QString(QChar(0x7f))));
        EXPECT_TRUE(press(&edit, Qt::Key_Backspace, QStringLiteral("\b")));
        EXPECT_EQ(edit.text(), QStringLiteral("3")) << static_cast<int>(type);
    }
}

TEST(TEditN, NumberEditsTakeOnlyAsciiDigits)
{
    TEditN edit;
    edit.setEditType(TEditTypes::etInteger);
    // Non-ASCII digits are consumed, since the event is accepted, but insert nothing.
    EXPECT_TRUE(press(&edit, Qt::Key_unknown, QString(QChar(0x0663)))); // ARABIC-INDIC DIGIT THREE: swallowed
    EXPECT_TRUE(press(&edit, Qt::Key_twosuperior, QString(QChar(0x00B2))));
    EXPECT_EQ(edit.text(), QString());
}

TEST(TEditN, FirstCharUpperAffectsOnlyACharacterTypedIntoAnEmptyTextEdit)
{
    const ScopedLocale locale(kGerman);
    TEditN edit;
    edit.setFirstCharUpper(true);
    // Only the very first character typed into empty text is uppercased with the locale, so "ä"
    // becomes "Ä" and "pfel" is unchanged. After clearing, " x" stays as typed because the space
    // comes first.
    press(&edit, Qt::Key_Adiaeresis, QStringLiteral("ä"));
    QTest::keyClicks(&edit, QStringLiteral("pfel"));
    EXPECT_EQ(edit.text(), QStringLiteral("Äpfel"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral(" x"));
    EXPECT_EQ(edit.text(), QStringLiteral(" x"));

    TEditN number;
    number.setFirstCharUpper(true);
    number.setEditType(TEditTypes::etInteger);
    // 'a' is filtered out by the integer type, and the digit that becomes the first character is
    // left as it is.
    QTest::keyClicks(&number, QStringLiteral("a1"));
    EXPECT_EQ(number.text(), QStringLiteral("1"));
}

TEST(TEditN, EscapeEmptiesTheText)
{
    for (const TEditTypes type : {TEditTypes::etInteger, TEditTypes::etFloat, TEditTypes::etString}) {
        TEditN edit;
        edit.setEditType(type);
        edit.setText(QStringLiteral("123"));
        const bool accepted = press(&edit, Qt::Key_Escape, QStringLiteral("\x1b"));
        EXPECT_EQ(edit.text(), QString());
        // A number edit swallows the key; a text edit passes it on (a dialog may close on it).
        EXPECT_EQ(accepted, type != TEditTypes::etString);
    }
}

TEST(TEditN, EditingKeysStillWorkInNumberEdits)
{
    TEditN edit;
    edit.setEditType(TEditTypes::etInteger);
    // Home followed by minus puts the sign at the front. End and Backspace remove '3', then Left
    // and Delete remove '2', giving "-1".
    QTest::keyClicks(&edit, QStringLiteral("123"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), QStringLiteral("-123"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("-1"));
    QSignalSpy enter(&edit, &QLineEdit::returnPressed);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
}

TEST(TEditN, TheChosenKeyMovesTheFocusOnAndIsSwallowed)
{
    EditWindow w;
    ASSERT_TRUE(w.edit->hasFocus());
    // The default focus key is Tab.
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_TRUE(w.next->hasFocus());

    w.edit->setFocus();
    // With '\r' as the focus key, Return moves the focus and is swallowed: returnPressed is not
    // emitted and the text is kept.
    w.edit->setEditKeyByTab(QLatin1Char('\r'));
    w.edit->setText(QStringLiteral("42"));
    QSignalSpy returned(w.edit, &QLineEdit::returnPressed);
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_TRUE(w.next->hasFocus());
    EXPECT_EQ(returned.count(), 0);
    EXPECT_EQ(w.edit->text(), QStringLiteral("42"));
}

TEST(TEditN, FocusChangesTheBackgroundAndRaisesEnterAndExit)
{
    EditWindow w;
    // Focus starts elsewhere, so the not-focused colour must apply as soon as it is set.
    w.next->setFocus();
    const QColor focused(255, 255, 160);
    const QColor unfocused(230, 230, 230);
    w.edit->setColorOnFocus(focused);
    w.edit->setColorOnNotFocus(unfocused);
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), unfocused);
    QStringList events;
    QObject::connect(w.edit, &TEditN::OnEnter, w.edit, [&](TEditN *sender) {
        EXPECT_EQ(sender, w.edit);
        events << QStringLiteral("enter");
    });
    QObject::connect(w.edit, &TEditN::OnExit, w.edit, [&](TEditN *sender) {
        EXPECT_EQ(sender, w.edit);
        events << QStringLiteral("exit");
    });

    w.edit->setFocus();
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), focused);
    w.next->setFocus();
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), unfocused);
    EXPECT_EQ(events, (QStringList{QStringLiteral("enter"), QStringLiteral("exit")}));
}

TEST(TEditN, NotValidChecksTheNumberAgainstTheBounds)
{
    const ScopedLocale locale(kGerman);
    struct Case
    {
        TEditTypes type;
        const char *text;
        double min;
        double max;
        bool notValid;
    };
    // Default bounds of 0..0 make only 0 valid. Text that is not a number, such as blank text,
    // "1-2" or "1.000" (group separators are rejected), is never flagged. Spaces around a number
    // are ignored, so " 80 " passes within 1..65535 while 65536 fails.
    const Case cases[] = {
        {TEditTypes::etInteger, "0", 0, 0, false}, // default bounds: only 0 is valid
        {TEditTypes::etInteger, "5", 0, 0, true},          {TEditTypes::etInteger, "-1", 0, 0, true},
        {TEditTypes::etInteger, "  ", 0, 0, false},        {TEditTypes::etInteger, "", 0, 0, false},
        {TEditTypes::etInteger, "1-2", 0, 0, false}, // no number
        {TEditTypes::etInteger, "65535", 1, 65535, false}, {TEditTypes::etInteger, "65536", 1, 65535, true},
        {TEditTypes::etInteger, " 80 ", 1, 65535, false},  {TEditTypes::etFloat, "1,5", 1, 2, false},
        {TEditTypes::etFloat, "2,5", 1, 2, true},          {TEditTypes::etFloat, "0,99", 1, 2, true},
        {TEditTypes::etFloat, "1.000", 0, 2, false}, // no group separators: no number
        {TEditTypes::etString, "5", 0, 0, false},
    };
    for (const Case &c : cases) {
        TEditN edit;
        edit.setEditType(c.type);
        edit.setValMin(c.min);
        edit.setValMax(c.max);
        edit.setText(QLatin1String(c.text));
        EXPECT_EQ(edit.NotValid(), c.notValid) << '"' << c.text << "\" in " << c.min << ".." << c.max;
    }
}
