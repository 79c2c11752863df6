/*
 * Builds the child record dialog from fixed-position widgets and moves a StudentRecord between
 * those widgets and the data module. On the first show, FormShow loads the record, or an empty one
 * with a preset birth date, and fills the controls and look-up lists. It also notes the texts as
 * loaded and then collapses the dialog. OK checks the required fields and every free text, then
 * collects the controls into a record, keeping untouched check and months fields exactly as
 * loaded, and inserts or updates it. The event filter adds a new school or kindergarten name to
 * its look-up list when its box loses the focus, and Delete in the open list removes one.
 */
#include "TstudentEdit.h"

#include "DialogLook.h"
#include "admin/StudentChoices.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/TEditN.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Day zero of the day count that dates are measured from: a missing birth date shows as this day,
// the earliest accepted birth date is counted from it, and so is the even or odd day used for
// rounding.
const QDate kDayZero(1899, 12, 30);

// Geometry at 96 dpi, scaled by the display scale.
template <typename W> W *place(W *widget, int x, int y, int w = -1, int h = -1)
{
    // Without a width the widget takes its own size hint, which suits labels, check boxes and
    // radio buttons; with one, position and size are all scaled.
    if (w < 0) {
        widget->adjustSize();
        widget->move(dpiScaled(x), dpiScaled(y));
    } else {
        widget->setGeometry(dpiScaled(x), dpiScaled(y), dpiScaled(w), dpiScaled(h));
    }
    return widget;
}

QLabel *label(const QString &text, QWidget *parent, int x, int y)
{
    return place(new QLabel(text, parent), x, y);
}

QComboBox *comboBox(QWidget *parent, int x, int y, int w)
{
    auto *box = new QComboBox(parent);
    // Editable so any text can be typed, while NoInsert keeps Enter from adding it to the items;
    // new look-up entries arrive only through dbcbbExit.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(16);
    return place(box, x, y, w, 22);
}

// A check box that still shows the stored value keeps it exactly (NULL or anything but "J" shows
// unticked); only a changed one is written as "J" or "N".
QString checkKeptOrEdited(const QCheckBox *box, const QString &stored)
{
    // Example: a stored NULL shows unticked and, left so, stays NULL; ticked it becomes "J"; a
    // stored "J" that is unticked becomes "N".
    if (box->isChecked() == (stored == QLatin1String("J")))
        return stored;
    return box->isChecked() ? QStringLiteral("J") : QStringLiteral("N");
}

QVariant monthsOf(const QLineEdit *edit)
{
    bool ok = false;
    // The text is trimmed, so " 7 " gives 7; an empty or non-numeric text gives a null value, so
    // an edited "ca. 12" is stored as NULL.
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// The stored value as the field shows it: a whole number, or what older data hold ("ca. 12", 3.5).
QString monthsText(const QVariant &months)
{
    return months.isNull() ? QString() : months.toString();
}

// A months field that still shows the stored value keeps it exactly; only an edited one is read anew.
QVariant monthsKeptOrEdited(const QLineEdit *edit, const QVariant &stored)
{
    // Example: a stored 3.5 shows "3.5" and, left alone, stays 3.5; typing "4" stores 4, and
    // clearing the field stores NULL.
    return edit->text() == monthsText(stored) ? stored : monthsOf(edit);
}

void setItemsKeepingText(QComboBox *box, const QStringList &items)
{
    // The text is saved before the items are replaced and restored afterwards, so refreshing a
    // list never changes what the field holds.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

} // namespace

TstudentEdit::TstudentEdit(Tdmod &dmod, QWidget *parent) : QDialog(parent), m_dmod(dmod)
{
    // Starts at the expanded height to match m_expanded being true; FormShow collapses it with a
    // single call to lblWeitereClick.
    setUpDialog(*this, QStringLiteral("Daten des Eintrags"), QSize(600, ExpandedHeight), true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget(this);
    top->setFixedSize(dpiScaled(600), dpiScaled(100));
    column->addWidget(top);
    pnlMore = new QWidget(this);
    pnlMore->setObjectName(QStringLiteral("pnlMore"));
    pnlMore->setFixedSize(dpiScaled(600), dpiScaled(396));
    column->addWidget(pnlMore);
    column->addStretch(1);

    // Creation order is the tab order: top to bottom.
    createTopBlock(top);
    createMoreBlock();

    auto *buttons = new QWidget(this);
    buttons->setFixedHeight(dpiScaled(40));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(dpiScaled(8), 0, dpiScaled(10), 0);
    row->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), buttons);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), buttons);
    for (QPushButton *b : {btnOK, btnCancel}) {
        b->setFixedSize(dpiScaled(80), dpiScaled(25));
        row->addWidget(b);
    }
    btnOK->setDefault(true);
    column->addWidget(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TstudentEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking or unticking any of these re-runs showPanels; DBCheckBox1 has no panel of its own,
    // so for it the call only reapplies the current visibility.
    for (QCheckBox *box : {dbchkkiga, DBCheckBox1, dbchkAndereSpra, dbchkSpraFo})
        connect(box, &QCheckBox::toggled, this, &TstudentEdit::showPanels);
    for (QComboBox *box : {dbcbbkigabez, dbcbbschule}) {
        // The box and its line edit are watched for losing the focus, and the popup view for the
        // Delete key; see eventFilter.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        box->view()->installEventFilter(this);
    }
    // A QLabel has no click signal, so the mouse release on it is caught in eventFilter.
    lblWeitere->installEventFilter(this);
}

TstudentEdit::~TstudentEdit() = default;

void TstudentEdit::createTopBlock(QWidget *top)
{
    // The sex first, as the record lists it; then names, birthday, ID number and the demonstration mark.
    // The two choices in two columns; none is chosen for a new record.
    rbGirl = place(new QRadioButton(QStringLiteral("Mädchen"), top), 100, 6);
    rbBoy = place(new QRadioButton(QStringLiteral("Junge"), top), 190, 6);

    label(QStringLiteral("Vorname"), top, 8, 34);
    dbedtvor = place(new QLineEdit(top), 100, 30, 180, 22);
    label(QStringLiteral("Nachname"), top, 300, 34);
    dbedtnach = place(new QLineEdit(top), 400, 30, 190, 22);

    label(QStringLiteral("Geburtstag"), top, 8, 59);
    dtp1 = place(new QDateEdit(top), 100, 55, 120, 22);
    dtp1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtp1->setCalendarPopup(true);
    // The picker refuses earlier dates; saving demands a much later one, earliestBirthDate,
    // checked in complete().
    dtp1->setMinimumDate(QDate(1752, 9, 14));

    label(QStringLiteral("ID-Nr. "), top, 300, 53);
    QLabel *optional = label(QStringLiteral("(optional)"), top, 300, 67);
    QPalette grey = optional->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    optional->setPalette(grey);
    DBEdit1 = place(new QLineEdit(top), 400, 55, 190, 22);
    DBCheckBox1 = place(new QCheckBox(QStringLiteral("DEMO Eintrag "), top), 400, 79);

    // The initial text matches the expanded state; lblWeitereClick switches it with each toggle.
    lblWeitere = place(new QLabel(QStringLiteral("Weitere Angaben verstecken"), top), 8, 80, 300, 18);
    lblWeitere->setObjectName(QStringLiteral("lblWeitere"));
    QFont bold = lblWeitere->font();
    bold.setBold(true);
    lblWeitere->setFont(bold);
    QPalette navy = lblWeitere->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblWeitere->setPalette(navy);
    lblWeitere->setCursor(Qt::PointingHandCursor);
}

void TstudentEdit::createMoreBlock()
{
    QWidget *more = pnlMore;
    dbchkkiga = place(new QCheckBox(QStringLiteral("Kindergarten"), more), 8, 6);
    // pnlKiga, pnlAndereSpra and pnlSpraFo hold the fields that belong to a check box; showPanels
    // hides each while its box is unticked, yet collect still reads their values.
    pnlKiga = place(new QWidget(more), 160, 0, 430, 26);
    dbcbbkigabez = comboBox(pnlKiga, 0, 2, 250);
    label(QStringLiteral("Seit"), pnlKiga, 262, 6);
    dbedtnach1 = place(new TEditN(pnlKiga), 292, 2, 40, 22);
    label(QStringLiteral("Monaten"), pnlKiga, 338, 6);

    label(QStringLiteral("Schule"), more, 8, 36);
    dbcbbschule = comboBox(more, 160, 32, 250);
    label(QStringLiteral("Geburtsland Kind"), more, 8, 64);
    dbcbbgebland = comboBox(more, 160, 60, 250);
    label(QStringLiteral("Geburtsland Mutter"), more, 8, 92);
    dbcbbgeblandmu = comboBox(more, 160, 88, 250);
    label(QStringLiteral("Geburtsland Vater"), more, 8, 120);
    dbcbbgeblandva = comboBox(more, 160, 116, 250);

    dbchkAndereSpra = place(new QCheckBox(QStringLiteral("Es werden weitere"), more), 8, 152);
    label(QStringLiteral("Sprachen als\nDeutsch in der\nFamilie gesprochen"), more, 26, 170);
    pnlAndereSpra = place(new QWidget(more), 160, 148, 430, 84);
    label(QStringLiteral("Kind spricht mit Vater meistens"), pnlAndereSpra, 0, 4);
    dbcbbsprava = comboBox(pnlAndereSpra, 210, 0, 210);
    label(QStringLiteral("Kind spricht mit Mutter meistens"), pnlAndereSpra, 0, 32);
    dbcbbspramu = comboBox(pnlAndereSpra, 210, 28, 210);
    label(QStringLiteral("Kind spricht am Besten"), pnlAndereSpra, 0, 60);
    dbcbbsprabest = comboBox(pnlAndereSpra, 210, 56, 210);

    dbchkSpraFo = place(new QCheckBox(QStringLiteral("Kind war in einer"), more), 8, 242);
    label(QStringLiteral("Sprachförderungs-\ngruppe"), more, 26, 260);
    pnlSpraFo = place(new QWidget(more), 160, 238, 430, 26);
    dbedtnach3 = place(new QLineEdit(pnlSpraFo), 0, 2, 200, 22);
    label(QStringLiteral("Seit"), pnlSpraFo, 212, 6);
    dbedtnach2 = place(new TEditN(pnlSpraFo), 242, 2, 40, 22);
    label(QStringLiteral("Monaten"), pnlSpraFo, 288, 6);

    label(QStringLiteral("Sonstige Bemerkungen"), more, 8, 304);
    dbmmokursnummer = place(new QPlainTextEdit(more), 8, 322, 582, 70);
    // Tab moves on to the next control, as in the other fields.
    dbmmokursnummer->setTabChangesFocus(true);

    // Both months fields take integer entry; a stored value that is not a whole number still shows
    // as its own text through monthsText.
    for (TEditN *months : {dbedtnach1, dbedtnach2})
        months->setEditType(TEditTypes::etInteger);
    // Only these two boxes get their items here; the other country and language boxes and both
    // look-up boxes are filled by LoadLookupLists.
    dbcbbgebland->addItems(StudentChoices::countries());
    dbcbbsprava->addItems(StudentChoices::languages());
}

QDate TstudentEdit::newRecordBirthDate(const QDateTime &now)
{
    // Rounded as the day count rounds: half a day goes to the even day.
    const QDate today = now.date();
    const qint64 ms = now.time().msecsSinceStartOfDay();
    constexpr qint64 half = 12LL * 3600 * 1000;
    const qint64 dayNumber = kDayZero.daysTo(today);
    // Example: at 14:00 the time is past half a day, so the result is tomorrow less 1825 days; at
    // exactly noon it rounds up only when today's number counted from kDayZero is odd.
    const bool up = ms > half || (ms == half && dayNumber % 2 != 0);
    return today.addDays((up ? 1 : 0) - 1825);
}

QDate TstudentEdit::earliestBirthDate()
{
    return kDayZero.addDays(100);
}

void TstudentEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so showing the dialog again after a hide keeps the
    // edits in the controls.
    if (m_shown)
        return;
    m_shown = true;
    try {
        FormShow();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        // Queued, so the reject happens after this show event has finished instead of closing the
        // dialog from inside it.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

void TstudentEdit::FormShow()
{
    StudentRecord record;
    // A new record is empty apart from the preset birth date; its id comes from insert on OK.
    if (m_isNew)
        record.geb = newRecordBirthDate(QDateTime::currentDateTime());
    else
        record = StudentRecords::load(m_dmod, m_id);
    // Kept for collect, which writes untouched check and months fields back exactly as they were.
    m_loaded = record;
    fill(record);
    showPanels();
    // Called after fill, so setItemsKeepingText keeps the record's texts that fill put into the
    // look-up boxes.
    LoadLookupLists();
    // Taken after the lists are loaded, so each text is exactly what its control shows; textHint
    // lets a field still equal to this text pass even when it is longer than the field takes.
    for (const auto &field : textFields())
        m_loadedTexts.insert(field.first, textOf(field.first));
    // m_expanded starts true, so this first call collapses the dialog and moves it down by the
    // shift.
    lblWeitereClick();
    dbedtvor->setFocus();
}

void TstudentEdit::fill(const StudentRecord &r)
{
    rbGirl->setChecked(r.sex == QLatin1String("W"));
    rbBoy->setChecked(r.sex == QLatin1String("M"));
    dbedtvor->setText(r.vor);
    dbedtnach->setText(r.nach);
    // A missing birth date shows as day zero, which complete() refuses until a real date is
    // chosen.
    dtp1->setDate(r.geb.isValid() ? r.geb : kDayZero);
    DBEdit1->setText(r.aktz);
    DBCheckBox1->setChecked(r.demok == QLatin1String("J"));
    dbchkkiga->setChecked(r.kiga == QLatin1String("J"));
    dbcbbkigabez->setEditText(r.kigabez);
    dbedtnach1->setText(monthsText(r.kigaseit));
    dbcbbschule->setEditText(r.schule);
    dbcbbgebland->setEditText(r.gebland);
    dbcbbgeblandmu->setEditText(r.geblandmu);
    dbcbbgeblandva->setEditText(r.geblandva);
    dbchkAndereSpra->setChecked(r.anderespra == QLatin1String("J"));
    dbcbbsprava->setEditText(r.sprava);
    dbcbbspramu->setEditText(r.spramu);
    dbcbbsprabest->setEditText(r.sprabest);
    dbchkSpraFo->setChecked(r.warfoerd == QLatin1String("J"));
    dbedtnach3->setText(r.kursnummer);
    dbedtnach2->setText(monthsText(r.foerdseit));
    QString notes = r.notizen;
    // Stored line breaks are CRLF; the editor gets plain LF, and collect converts them back.
    dbmmokursnummer->setPlainText(notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

StudentRecord TstudentEdit::collect() const
{
    StudentRecord r;
    // Neither button checked gives an empty sex, but btnOKClick calls collect only after
    // complete() has required one.
    r.sex = rbGirl->isChecked() ? QStringLiteral("W") : rbBoy->isChecked() ? QStringLiteral("M") : QString();
    r.vor = dbedtvor->text();
    r.nach = dbedtnach->text();
    r.geb = dtp1->date();
    r.aktz = DBEdit1->text();
    r.demok = checkKeptOrEdited(DBCheckBox1, m_loaded.demok);
    r.kiga = checkKeptOrEdited(dbchkkiga, m_loaded.kiga);
    r.kigabez = dbcbbkigabez->currentText();
    r.kigaseit = monthsKeptOrEdited(dbedtnach1, m_loaded.kigaseit);
    r.schule = dbcbbschule->currentText();
    r.gebland = dbcbbgebland->currentText();
    r.geblandmu = dbcbbgeblandmu->currentText();
    r.geblandva = dbcbbgeblandva->currentText();
    r.anderespra = checkKeptOrEdited(dbchkAndereSpra, m_loaded.anderespra);
    r.sprava = dbcbbsprava->currentText();
    r.spramu = dbcbbspramu->currentText();
    r.sprabest = dbcbbsprabest->currentText();
    r.warfoerd = checkKeptOrEdited(dbchkSpraFo, m_loaded.warfoerd);
    r.kursnummer = dbedtnach3->text();
    r.foerdseit = monthsKeptOrEdited(dbedtnach2, m_loaded.foerdseit);
    // Stored with the line breaks of the Windows stations that share the data.
    r.notizen = dbmmokursnummer->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return r;
}

void TstudentEdit::showPanels()
{
    pnlKiga->setVisible(dbchkkiga->isChecked());
    pnlAndereSpra->setVisible(dbchkAndereSpra->isChecked());
    pnlSpraFo->setVisible(dbchkSpraFo->isChecked());
}

void TstudentEdit::LoadLookupLists()
{
    setItemsKeepingText(dbcbbkigabez, StudentRecords::lookupValues(m_dmod, StudentRecords::Lookup::Kiga));
    setItemsKeepingText(dbcbbschule, StudentRecords::lookupValues(m_dmod, StudentRecords::Lookup::Schule));
    for (QComboBox *box : {dbcbbgeblandmu, dbcbbgeblandva})
        setItemsKeepingText(box, StudentChoices::countries());
    for (QComboBox *box : {dbcbbspramu, dbcbbsprabest})
        setItemsKeepingText(box, StudentChoices::languages());
}

void TstudentEdit::lblWeitereClick()
{
    // The block of further fields opens above the top block's place, so the dialog moves up by the
    // height it gains (and down again when it closes); never above the screen.
    const int shift = dpiScaled(198);
    m_expanded = !m_expanded;
    pnlMore->setVisible(m_expanded);
    // Example at 96 dpi: collapsing sets 140 and moves the dialog down 198, expanding sets 536 and
    // moves it up 198; the heights differ by 396, the height of pnlMore.
    setFixedHeight(dpiScaled(m_expanded ? ExpandedHeight : CollapsedHeight));
    lblWeitere->setText(m_expanded ? QStringLiteral("Weitere Angaben verstecken")
                                   : QStringLiteral("Klicken für weitere Angaben"));
    move(x(), qMax(0, y() + (m_expanded ? -shift : shift)));
}

bool TstudentEdit::complete() const
{
    // Names are trimmed, so names of only spaces count as empty; the date check also fails the
    // day-zero date shown for a missing birth date.
    return !dbedtvor->text().trimmed().isEmpty() && !dbedtnach->text().trimmed().isEmpty() &&
           dtp1->date() >= earliestBirthDate() && (rbGirl->isChecked() || rbBoy->isChecked());
}

void TstudentEdit::btnOKClick()
{
    if (!complete()) {
        ShowError(QStringLiteral("Bitte füllen Sie mindestens Vorname, Nachname, Geburtsdatum und Geschlecht aus!"));
        dbedtvor->setFocus();
        return;
    }
    // storableTexts has already shown the hint and focused the field.
    if (!storableTexts())
        return;
    try {
        const StudentRecord record = collect();
        if (m_isNew) {
            // After the insert the dialog counts as an existing record, so if a later step fails
            // and OK is pressed again the record is updated instead of inserted a second time.
            m_id = StudentRecords::insert(m_dmod, record);
            m_isNew = false;
        } else {
            StudentRecords::update(m_dmod, m_id, record);
        }
        // Set only after the record was written without an exception.
        ctx().curStudentId = m_id;
        // The look-up boxes are offered to their lists only after the record is stored; an
        // exception here still shows an error and skips accept.
        dbcbbExit(dbcbbschule);
        dbcbbExit(dbcbbkigabez);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

QList<std::pair<QWidget *, QString>> TstudentEdit::textFields() const
{
    // storableTexts checks in this order, so the first refused field in this list gets the hint
    // and the focus.
    return {
        {dbedtvor, QStringLiteral("vor")},
        {dbedtnach, QStringLiteral("nach")},
        {DBEdit1, QStringLiteral("aktz")},
        {dbcbbkigabez, QStringLiteral("kigabez")},
        {dbcbbschule, QStringLiteral("schule")},
        {dbcbbgebland, QStringLiteral("gebland")},
        {dbcbbgeblandmu, QStringLiteral("geblandmu")},
        {dbcbbgeblandva, QStringLiteral("geblandva")},
        {dbcbbsprava, QStringLiteral("sprava")},
        {dbcbbspramu, QStringLiteral("spramu")},
        {dbcbbsprabest, QStringLiteral("sprabest")},
        {dbedtnach3, QStringLiteral("kursnummer")},
        {dbmmokursnummer, QStringLiteral("notizen")},
    };
}

QString TstudentEdit::textOf(const QWidget *field)
{
    // Any other kind of widget gives an empty text.
    if (const auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->text();
    if (const auto *box = qobject_cast<const QComboBox *>(field))
        return box->currentText();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(field))
        return memo->toPlainText();
    return {};
}

QString TstudentEdit::textHint(QWidget *field) const
{
    const QString text = textOf(field);
    for (const auto &[widget, column] : textFields()) {
        if (widget != field)
            continue;
        // A character the data set cannot store is refused even in a text left as loaded; only the
        // length check is skipped for such a text.
        if (QString hint = StudentRecords::unstorableTextHint(StudentRecords::fieldName(column), text); !hint.isEmpty())
            return hint;
        const auto loaded = m_loadedTexts.constFind(field);
        if (loaded != m_loadedTexts.constEnd() && text == *loaded)
            return {};
        return StudentRecords::overlongTextHint(column, text);
    }
    // A widget not listed in textFields never gets a hint.
    return {};
}

bool TstudentEdit::storableTexts()
{
    for (const auto &field : textFields()) {
        const QString hint = textHint(field.first);
        if (!hint.isEmpty()) {
            ShowError(hint);
            // A field inside the hidden pnlMore can take the focus only once the dialog is
            // expanded.
            if (!m_expanded && pnlMore->isAncestorOf(field.first))
                lblWeitereClick();
            field.first->setFocus();
            return false;
        }
    }
    return true;
}

void TstudentEdit::dbcbbExit(QComboBox *box)
{
    // A text the record cannot store is not added (a character would become "?" for every child). On the
    // way to Abbruch the hint would only hold up the cancel: nothing is kept anyway.
    const QString hint = textHint(box);
    if (!hint.isEmpty()) {
        if (QApplication::focusWidget() != btnCancel)
            ShowError(hint);
        return;
    }
    const auto list = box == dbcbbkigabez ? StudentRecords::Lookup::Kiga : StudentRecords::Lookup::Schule;
    // On a true result every list is reloaded, each box keeping its current text.
    if (StudentRecords::addLookupValue(m_dmod, list, box->currentText()))
        LoadLookupLists();
}

bool TstudentEdit::deleteHighlighted(QComboBox *box)
{
    // The view's current index is the highlighted row of the open list; without one the key is
    // left unhandled.
    const QModelIndex highlighted = box->view()->currentIndex();
    if (!highlighted.isValid())
        return false;
    const auto list = box == dbcbbkigabez ? StudentRecords::Lookup::Kiga : StudentRecords::Lookup::Schule;
    StudentRecords::deleteLookupValue(m_dmod, list, highlighted.data().toString());
    box->hidePopup();
    LoadLookupLists();
    // Emptied so the removed entry does not stay behind as the box's text.
    box->clearEditText();
    return true;
}

bool TstudentEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Errors from the data module are shown here, because an exception must not propagate out of a
    // Qt event handler.
    try {
        if (watched == lblWeitere && event->type() == QEvent::MouseButtonRelease) {
            lblWeitereClick();
            // The release is consumed so the label does nothing else with it.
            return true;
        }
        for (QComboBox *box : {dbcbbkigabez, dbcbbschule}) {
            if (watched == box->view() && event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
                return deleteHighlighted(box);
            // Leaving the box for another control of the dialog; not opening its list or another window.
            if ((watched == box || watched == box->lineEdit()) && event->type() == QEvent::FocusOut) {
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                // hasFocus is still true when the focus only moves between the box and its own
                // line edit, so that move is not taken as leaving the box.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !box->hasFocus())
                    dbcbbExit(box);
            }
        }
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return QDialog::eventFilter(watched, event);
}
