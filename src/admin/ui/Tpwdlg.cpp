/*
 * Builds the modal start-up password prompt: a masked line edit above OK and Abbruch buttons of
 * fixed size, laid out in one column. OK is the default button, and ed is public so the entry can
 * be read after the dialog closes.
 */
#include "Tpwdlg.h"

#include "DialogLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tpwdlg::Tpwdlg(QWidget *parent) : QDialog(parent), ed(new QLineEdit(this))
{
    setUpDialog(*this, QStringLiteral("Ruve-Zunderfeld Zugangsschutz"), QSize(233, 130), false);
    ed->setObjectName(QStringLiteral("ed"));
    // Typed characters show as mask characters.
    ed->setEchoMode(QLineEdit::Password);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    // As the default button, OK is triggered by Return pressed in the edit.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(new QLabel(QStringLiteral("Bitte geben Sie das Kennwort ein:"), this));
    column->addWidget(ed);
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : {ok, cancel}) {
        b->setFixedSize(75, 25);
        row->addWidget(b);
    }
    column->addLayout(row);
    // Focus starts in the edit, so typing goes straight into the password.
    ed->setFocus();
}

Tpwdlg::~Tpwdlg() = default;
