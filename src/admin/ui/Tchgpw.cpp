/*
 * Dialog for setting, changing or removing the access password. FormCreate loads the stored
 * password and enables the old-password field only when one is stored. Each change in any of the
 * three edits recomputes whether OK is enabled. btnOKClick passes the entries to
 * AccessPassword::change and reports its outcome; the dialog closes only after a successful set or
 * removal.
 */
#include "Tchgpw.h"

#include "DialogLook.h"
#include "admin/AccessPassword.h"
#include "foundation/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

Tchgpw::Tchgpw(Tdmod &dmod, QWidget *parent)
    : QDialog(parent), edOldPW(new QLineEdit(this)), edNewPw(new QLineEdit(this)), edNewPw1(new QLineEdit(this)),
      btnOK(new QPushButton(QStringLiteral("OK"), this)), btnCancel(new QPushButton(QStringLiteral("Abbruch"), this)),
      m_dmod(dmod)
{
    setUpDialog(*this, QStringLiteral("Zugangskennwort ändern"), QSize(347, 300), false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(wrapped(QStringLiteral("Hier können Sie das Zugangskennwort setzen. Um ein vorhandenes Kennwort "
                                             "zu entfernen, müssen Sie einfach ein neues, leeres Kennwort setzen."),
                              this));
    auto *fields = new QGridLayout;
    const QString captions[] = {QStringLiteral("Altes Kennwort"), QStringLiteral("Neues Kennwort"),
                                QStringLiteral("Neues Kennwort wiederholen")};
    QLineEdit *edits[] = {edOldPW, edNewPw, edNewPw1};
    for (int i = 0; i < 3; ++i) {
        fields->addWidget(new QLabel(captions[i], this), i, 0);
        edits[i]->setEchoMode(QLineEdit::Password);
        fields->addWidget(edits[i], i, 1);
        // All three edits share one check, so OK tracks a change in any field.
        connect(edits[i], &QLineEdit::textChanged, this, &Tchgpw::edNewPw1Change);
    }
    column->addLayout(fields);
    column->addWidget(wrapped(QStringLiteral("Bitte beachten Sie, dass dieser Kennwortschutz nur  eine Hürde für "
                                             "normale Benutzer darstellt. Ein Zugriff auf die Daten mit "
                                             "Drittprogrammen ist weiterhin möglich! "),
                              this));
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : {btnOK, btnCancel}) {
        b->setFixedSize(75, 25);
        row->addWidget(b);
    }
    column->addLayout(row);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &Tchgpw::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

Tchgpw::~Tchgpw() = default;

void Tchgpw::FormCreate()
{
    m_stored = AccessPassword::stored(m_dmod);
    // When nothing is stored, the old-password field is disabled; the check below decides what
    // matches then.
    edOldPW->setEnabled(!m_stored.isEmpty());
    // Checked from the start: a set password is never removed without typing the old one.
    edNewPw1Change();
}

void Tchgpw::edNewPw1Change()
{
    // The two new entries are compared by their digests; two empty entries agree, which removes
    // the password.
    btnOK->setEnabled(AccessPassword::matches(m_stored, edOldPW->text()) &&
                      AccessPassword::digest(edNewPw->text()) == AccessPassword::digest(edNewPw1->text()));
}

void Tchgpw::btnOKClick()
{
    // btnOKClick is public, so it refuses to act while the current entries do not enable OK.
    if (!btnOK->isEnabled())
        return;
    try {
        switch (AccessPassword::change(m_dmod, edOldPW->text(), edNewPw->text())) {
        case AccessPassword::ChangeResult::Removed:
            ShowInfo(QStringLiteral("Das Kennwort wurde entfernt."));
            break;
        case AccessPassword::ChangeResult::Set:
            ShowInfo(QStringLiteral("Das neue Kennwort wurde gesetzt."));
            break;
        case AccessPassword::ChangeResult::WrongOldPassword:
            ShowError(QStringLiteral("Das alte Kennwort ist nicht richtig. Das Kennwort wurde nicht geändert."));
            // After a wrong old password, the stored value is read again and OK re-checked; the
            // dialog stays open for another try.
            FormCreate();
            return;
        }
    } catch (const std::exception &e) {
        // A failing change shows its message and leaves the dialog open, with no password reported
        // as changed.
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}
