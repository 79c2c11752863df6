/*
 * Tests MessageBoxSink by installing it as the message sink and driving the real modal QMessageBox
 * it opens. ShowError, ShowInfo and AskYesNo block in the box's modal loop, so
 * RealBoxes::whenShown must queue its action before the call. The queued poll waits for the box,
 * copies what it shows into shown, and then closes it as a user would. The tests check the German
 * titles and buttons, the yes/no mapping, centring on the main window or the screen, and which
 * window owns the box.
 */
#include "foundation/ui/MessageBoxSink.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A snapshot of one shown box. buttons is appended to on each poll, so it must be reset between
// boxes.
struct Shown
{
    QString title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QPoint centre;
    QWidget *owner = nullptr;
};

// Installs the real sink for the test, waits for the box and acts on it like a user.
class RealBoxes
{
public:
    // sink is declared before m_previous, so it is built before its address is handed to
    // setMessageSink. The previous sink is put back by the destructor.
    RealBoxes() : m_previous(setMessageSink(&sink)) {}
    ~RealBoxes() { setMessageSink(m_previous); }

    // Runs when the next box is up: records what it shows, then acts on it.
    void whenShown(std::function<void(QMessageBox *)> act)
    {
        // A zero timer runs only once an event loop spins, which here is the box's modal loop
        // started by the Show or Ask call that follows.
        QTimer::singleShot(0, qApp, [this, act] { poll(act); });
    }

    MessageBoxSink sink;
    Shown shown;

private:
    // Retries every 5 ms, without any limit, until the active modal widget is a visible
    // QMessageBox. It then records the box and runs act.
    void poll(const std::function<void(QMessageBox *)> &act)
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, qApp, [this, act] { poll(act); });
            return;
        }
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        shown.text = box->text();
        shown.format = box->textFormat();
        shown.centre = box->frameGeometry().center();
        // This is the owner the box was parented to.
        shown.owner = box->parentWidget();
        for (QAbstractButton *button : box->buttons())
            shown.buttons << button->text();
        act(box);
    }

    MessageSink *m_previous;
};

// Clicks every button whose text matches exactly, including the '&' mnemonic. If nothing matches,
// the box stays open.
void pressButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            button->click();
    }
}

} // namespace

TEST(MessageBoxSink, ShowsGermanBoxesOfEachKind)
{
    RealBoxes boxes;
    boxes.whenShown([](QMessageBox *box) { pressButton(box, QStringLiteral("OK")); });
    // The text contains markup so that the check below can show it stays literal.
    ShowError(QStringLiteral("Die Datei <b>x</b> fehlt."));
    EXPECT_EQ(boxes.shown.title, QStringLiteral("Fehler"));
    EXPECT_EQ(boxes.shown.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(boxes.shown.icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown.text, QStringLiteral("Die Datei <b>x</b> fehlt."));
    EXPECT_EQ(boxes.shown.format, Qt::PlainText); // shown as written, never as markup

    // Cleared because the button list would otherwise hold the first box's buttons too.
    boxes.shown = {};
    // Return triggers the box's default button.
    boxes.whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    ShowInfo(QStringLiteral("Fertig."));
    EXPECT_EQ(boxes.shown.title, QStringLiteral("Informationen"));
    EXPECT_EQ(boxes.shown.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(boxes.shown.icon, QMessageBox::Information);
}

TEST(MessageBoxSink, AskYesNoIsTrueOnlyForJa)
{
    struct Case
    {
        const char *name;
        std::function<void(QMessageBox *)> act;
        bool answer;
    };
    // Enter answers true, so Ja is expected to be the default button. Escape and closing the box
    // both count as no.
    const Case cases[] = {
        {"Ja", [](QMessageBox *box) { pressButton(box, QStringLiteral("&Ja")); }, true},
        {"Nein", [](QMessageBox *box) { pressButton(box, QStringLiteral("&Nein")); }, false},
        {"Enter (default button)", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"closed", [](QMessageBox *box) { box->close(); }, false},
    };
    for (const Case &c : cases) {
        // A fresh RealBoxes per case gives an empty snapshot and installs the sink anew.
        RealBoxes boxes;
        boxes.whenShown(c.act);
        EXPECT_EQ(AskYesNo(QStringLiteral("Wirklich löschen?")), c.answer) << c.name;
        EXPECT_EQ(boxes.shown.title, QStringLiteral("Bestätigen"));
        EXPECT_EQ(boxes.shown.buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
        EXPECT_EQ(boxes.shown.icon, QMessageBox::Question);
    }
}

TEST(MessageBoxSink, CentresOnTheMainWindowOrOnTheScreen)
{
    // The positions are compared within a Manhattan distance of 4 to allow for frame rounding.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    RealBoxes boxes;
    auto closeIt = [](QMessageBox *box) { pressButton(box, QStringLiteral("OK")); };

    boxes.whenShown(closeIt);
    ShowInfo(QStringLiteral("Noch kein Hauptfenster"));
    EXPECT_LE((boxes.shown.centre - screenCentre).manhattanLength(), 4);

    // Three fallbacks are checked against the screen centre: no main window, a main window that is
    // set but hidden, and, at the end, a main window that has been destroyed. Only a shown main
    // window centres the box on itself.
    auto main = std::make_unique<QWidget>();
    main->setGeometry(40, 60, 520, 400);
    boxes.sink.setMainWindow(main.get());
    boxes.whenShown(closeIt);
    ShowInfo(QStringLiteral("Hauptfenster noch nicht sichtbar"));
    EXPECT_LE((boxes.shown.centre - screenCentre).manhattanLength(), 4);

    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), kStartMs));
    boxes.whenShown(closeIt);
    ShowInfo(QStringLiteral("Über dem Hauptfenster"));
    EXPECT_LE((boxes.shown.centre - main->frameGeometry().center()).manhattanLength(), 4)
        << boxes.shown.centre.x() << ',' << boxes.shown.centre.y();

    main.reset();
    boxes.whenShown(closeIt);
    ShowInfo(QStringLiteral("Hauptfenster geschlossen"));
    EXPECT_LE((boxes.shown.centre - screenCentre).manhattanLength(), 4);
}

// A box belongs to the modal window that asks (a dialog without owner, such as the update wizard), not
// to the main window: the window manager raises a box's owner with it.
TEST(MessageBoxSink, BelongsToTheModalWindowThatAsks)
{
    RealBoxes boxes;
    QWidget main;
    main.setGeometry(40, 60, 520, 400);
    boxes.sink.setMainWindow(&main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kStartMs));
    QDialog wizard;
    wizard.setGeometry(300, 200, 300, 200);
    // The wizard is the context, so this runs inside wizard.exec(), while the wizard is the active
    // modal window. reject then ends exec once the box has been closed.
    QTimer::singleShot(0, &wizard, [&boxes, &wizard] {
        boxes.whenShown([](QMessageBox *box) { pressButton(box, QStringLiteral("OK")); });
        ShowError(QStringLiteral("Aus dem Assistenten"));
        wizard.reject();
    });
    wizard.exec();
    EXPECT_EQ(boxes.shown.owner, &wizard);
    EXPECT_LE((boxes.shown.centre - wizard.frameGeometry().center()).manhattanLength(), 4);

    // Once the wizard is gone, the box belongs to the main window again.
    boxes.whenShown([](QMessageBox *box) { pressButton(box, QStringLiteral("OK")); });
    ShowError(QStringLiteral("Aus dem Hauptfenster"));
    EXPECT_EQ(boxes.shown.owner, &main);
}
