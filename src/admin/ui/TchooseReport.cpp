/*
 * Builds the report slot choice: a label, a combo box and OK and Cancel buttons, with OK as the
 * default. addEntry stores each full entry and shows only its label in the combo. selectedEntry
 * maps the combo's current index back to the stored entry.
 */
#include "TchooseReport.h"

#include "DialogLook.h"
#include "foundation/StrUtils.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TchooseReport::TchooseReport(QWidget *parent)
    : QDialog(parent),
      lbl1(new QLabel(QStringLiteral("Bitte wählen Sie, für welche Sprache ein Bericht erstellt werden soll"), this)),
      cbb1(new QComboBox(this)), btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Abbruch"), this))
{
    setObjectName(QStringLiteral("chooseReport"));
    // Arial 9 points, scaled by the display scale.
    setUpDialog(*this, QStringLiteral("Bericht zum Test"), QSize(267, 122), true);
    lbl1->setWordWrap(true);
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    // The sunken horizontal line separates the choice from the buttons.
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addWidget(cbb1);
    layout->addStretch(1);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
}

TchooseReport::~TchooseReport() = default;

void TchooseReport::addEntry(const QString &entry)
{
    // The entry list and the combo items are appended together here, so index i of the combo names
    // m_entries[i].
    m_entries << entry;
    // The label is the text before QChar(255): an entry "Deutsch", QChar(255), "1" shows as
    // "Deutsch".
    cbb1->addItem(StrBefore(entry, QChar(255)));
}

QString TchooseReport::selectedEntry() const
{
    // With an empty combo the index is -1, and value() returns an empty string rather than
    // failing.
    return m_entries.value(cbb1->currentIndex());
}
