#include "PasswordPrompt.h"

#include "TmainForm.h"
#include "Tpwdlg.h"
#include "admin/AccessPassword.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStackedWidget>

PasswordPrompt::PasswordPrompt(Tdmod &dmod, TmainForm &form, Wait wait)
    : m_dmod(dmod), m_form(form), m_wait(std::move(wait))
{
}

bool PasswordPrompt::run()
{
    // Blanks around a digest written by another program are ignored here as in the change dialog, so
    // the right password always opens the data set.
    const QString stored = AccessPassword::stored(m_dmod);
    if (stored.isEmpty())
        return true;
    m_form.pgc1()->setCurrentIndex(0);
    m_form.setEnabled(false);
    const auto enable = qScopeGuard([this] { m_form.setEnabled(true); });
    unsigned wrong = 0;
    for (;;) {
        QString entered;
        {
            // Without owner (the main window takes no input meanwhile), over the main window's centre.
            Tpwdlg dialog;
            dialog.move(m_form.frameGeometry().center() - dialog.rect().center());
            if (dialog.exec() != QDialog::Accepted)
                return false;
            entered = dialog.ed->text();
        }
        const bool right = AccessPassword::digest(entered) == stored;
        if (!right)
            ++wrong;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_wait(wrong * 1000);
        if (right)
            return true;
    }
}
