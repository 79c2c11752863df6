/*
 * Builds the delete confirmation: the explanation, an edit for the confirmation word, and OK and
 * Cancel buttons laid out with DPI-scaled sizes. Typed text is turned to upper case as it is
 * edited, and every text change re-evaluates confirms to enable or disable OK.
 */
#include "TConfirmDelete.h"

#include "DialogLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TConfirmDelete::TConfirmDelete(QWidget *parent)
    : QDialog(parent),
      Label1(
          new QLabel(QStringLiteral("Die markierten Einträge in der Liste werden gelöscht, wenn Sie auf OK klicken.\n\n"
                                    "Bitte beachten Sie, dass gelöschte Daten nicht wieder hergestellt werden können. "
                                    "Möglicherweise ist es sinnvoll, vor der Löschung über \"Speichern\" eine "
                                    "Sicherheitskopie des Datenbestandes zu erzeugen.\n\n"
                                    "Bitte geben Sie zur Bestätigung  unten das Wort FWZZM ein."),
                     this)),
      edt1(new QLineEdit(this)), btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Abbruch"), this))
{
    setUpDialog(*this, QStringLiteral("Markierte Einträge löschen"), QSize(424, 220), true);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    edt1->setObjectName(QStringLiteral("edt1"));
    // OK starts disabled, because the empty edit does not confirm.
    btnOK->setEnabled(false);
    // Cancel is the default button, so pressing Enter rejects unless OK is clicked.
    btnCancel->setDefault(true);
    for (QPushButton *b : {btnOK, btnCancel})
        b->setFixedSize(dpiScaled(75), dpiScaled(25));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(dpiScaled(10), dpiScaled(10), dpiScaled(10), dpiScaled(10));
    column->addWidget(Label1, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(edt1, 1);
    row->addSpacing(dpiScaled(20));
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    column->addLayout(row);
    setTabOrder(edt1, btnOK);
    setTabOrder(btnOK, btnCancel);
    edt1->setFocus();

    // The edit takes its input in upper case.
    connect(edt1, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is saved and put back to allow
            // typing mid-text.
            const int cursor = edt1->cursorPosition();
            edt1->setText(upper);
            edt1->setCursorPosition(cursor);
        }
    });
    // textChanged fires both for typing and for the upper-casing setText, so OK follows the final
    // text.
    connect(edt1, &QLineEdit::textChanged, this, &TConfirmDelete::edt1Change);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TConfirmDelete::~TConfirmDelete() = default;

bool TConfirmDelete::confirms(const QString &text)
{
    // Quotation marks are removed anywhere before trimming. For example, ' "fwzzm" ' becomes
    // "FWZZM" and matches, and FW"ZZM matches too.
    return text.toUpper().remove(QLatin1Char('"')).trimmed() == QLatin1String("FWZZM");
}

void TConfirmDelete::edt1Change()
{
    btnOK->setEnabled(confirms(edt1->text()));
}
