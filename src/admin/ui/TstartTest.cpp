/*
 * Builds the start-test dialog and fills it from an offer list. setOffer keeps the entries and
 * either states the single test by the title from the tests file or lists each entry's shown text
 * in the combo box. chosenEntry later maps that state back to an entry. Weiter accepts and Abbruch
 * rejects, so the caller reads chosenEntry only after an accepted dialog.
 */
#include "TstartTest.h"

#include "DialogLook.h"
#include "admin/TestOffer.h"
#include "engine/TestDefinition.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TstartTest::TstartTest(QWidget *parent)
    : QDialog(parent), Label1(new QLabel(this)), cbb1(new QComboBox(this)),
      btnGo(new QPushButton(QStringLiteral("Weiter"), this)),
      btnAbbruch1(new QPushButton(QStringLiteral("Abbruch"), this))
{
    setUpDialog(*this, QStringLiteral("Test starten"), QSize(413, 153), true);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(dpiScaled(13));
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    btnGo->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    btnGo->setLayoutDirection(Qt::RightToLeft); // the picture right of the caption
    btnGo->setDefault(true);
    for (QPushButton *b : {btnGo, btnAbbruch1})
        b->setFixedSize(dpiScaled(90), dpiScaled(27));
    connect(btnGo, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbruch1, &QPushButton::clicked, this, &QDialog::reject);

    const int margin = dpiScaled(10);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->addWidget(Label1);
    column->addWidget(cbb1);
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnGo);
    row->addWidget(btnAbbruch1);
    column->addLayout(row);
}

TstartTest::~TstartTest() = default;

void TstartTest::setOffer(const QStringList &entries, const QString &childName, const IniFile &tests)
{
    m_entries = entries;
    cbb1->clear();
    // With one entry the box is hidden and left empty, because chosenEntry returns that entry
    // without asking the box.
    if (entries.size() == 1) {
        const int n = TestOffer::testNumber(entries.first());
        // The section name itself is the fallback title when the tests file has no title key for
        // this test.
        const QString title = tests.readString(TestSection(n), QStringLiteral("title"), TestSection(n));
        Label1->setText(QStringLiteral("Der ") + title + QStringLiteral(" wird nun für ") + childName +
                        QStringLiteral(" gestartet."));
        cbb1->hide();
        return;
    }
    for (const QString &entry : entries)
        cbb1->addItem(TestOffer::shownText(entry));
    cbb1->setCurrentIndex(0);
    cbb1->show();
    Label1->setText(QStringLiteral("Bitte wählen Sie den für ") + childName + QStringLiteral(" zu startenden Test"));
}

QString TstartTest::chosenEntry() const
{
    if (m_entries.size() == 1)
        return m_entries.first();
    // value() gives an empty string for an index outside the list, e.g. -1 when an empty entry
    // list left the box without items.
    return m_entries.value(cbb1->currentIndex());
}

void TstartTest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base handler has shown the dialog, so the keyboard starts on the default
    // button Weiter rather than on the first control.
    btnGo->setFocus();
}
