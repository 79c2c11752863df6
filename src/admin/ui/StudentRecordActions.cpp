/*
 * Carries out the children page's record actions: adding a child, editing the current child and
 * deleting the selected children. Each action connects the main database, and scope guards
 * disconnect it on every exit. Editing and deleting also hold the record lock of each child they
 * touch. Deletion works through the selection one child at a time, each under its own lock, marks
 * the rows that went, then removes them from the model and reports any that stayed.
 */
#include "StudentRecordActions.h"

#include "ChildAccess.h"
#include "ChildrenList.h"
#include "TConfirmDelete.h"
#include "TmainForm.h"
#include "TstudentEdit.h"
#include "admin/StudentList.h"
#include "admin/StudentRecords.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTableView>

StudentRecordActions::StudentRecordActions(Tdmod &dmod, TmainForm &form) : QObject(&form), m_dmod(dmod), m_form(form) {}

StudentRecordActions::~StudentRecordActions() = default;

void StudentRecordActions::actNewExecute()
{
    // A new child has no record to lock yet, so only the connection is guarded.
    const auto disconnect = qScopeGuard([this] { m_dmod.DB.disconnect(); });
    m_dmod.DB.connect();
    TstudentEdit dialog(m_dmod, &m_form);
    dialog.setNew(true);
    // The row is written only on OK: a cancelled dialog or a program that dies meanwhile leaves nothing.
    if (dialog.exec() == QDialog::Accepted)
        m_form.lv()->reload();
}

void StudentRecordActions::actEditExecute()
{
    const QString id = ctx().curStudentId;
    // A child locked elsewhere or not acquirable ends the action before the guard, so nothing is
    // released.
    if (!ChildAccess::acquire(m_form, m_dmod, id))
        return;
    const auto release = qScopeGuard([this] {
        m_dmod.ReleaseLock();
        m_dmod.DB.disconnect();
    });
    m_dmod.DB.connect();
    TstudentEdit dialog(m_dmod, &m_form);
    dialog.setId(id);
    if (dialog.exec() == QDialog::Accepted)
        m_form.lv()->reload();
}

void StudentRecordActions::actDeleteExecute()
{
    ChildrenList *list = m_form.lv();
    if (list->selectedCount() == 0) {
        ShowInfo(QStringLiteral("Bitte markieren Sie erst die zu löschenden Einträge.\n\nSie können mehrere durch "
                                "Anklicken bei gedrückter [STRG]-Taste und alle Einträge mit [STRG] + [A] "
                                "selektieren."));
        return;
    }
    // Once the selection check has passed, the selection, the current index and curStudentId are
    // cleared and the database disconnected. This happens whether the user confirms, cancels or an
    // exception occurs.
    const auto finish = qScopeGuard([this, list] {
        list->view()->clearSelection();
        list->view()->setCurrentIndex(QModelIndex());
        ctx().curStudentId.clear();
        m_dmod.DB.disconnect();
    });
    TConfirmDelete dialog(&m_form);
    if (dialog.exec() != QDialog::Accepted)
        return;

    bool allDeleted = true;
    bool listed = true;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Marked rows are removed and the wait cursor restored even if a deletion throws part way
        // through.
        const auto cleanUp = qScopeGuard([list] {
            list->model()->removeDeleted();
            QApplication::restoreOverrideCursor();
        });
        // Each child's surname and guid come from its listed row. Rows are only marked inside the
        // loop, and all are removed together afterwards by the cleanup guard.
        for (const QString &id : list->selectedIds()) {
            const int row = list->model()->rowOf(id);
            const Deleted deleted = DeleteStudent(id, list->model()->row(row).nach, list->model()->row(row).guid);
            if (deleted == Deleted::Yes)
                list->model()->markDeleted(row);
            // For example, results Yes, Locked, Yes give allDeleted false and listed true, so the
            // message about use at another workstation follows. Any NotListed result shows the
            // reload message instead.
            allDeleted = allDeleted && deleted == Deleted::Yes;
            listed = listed && deleted != Deleted::NotListed;
        }
    }
    if (!listed) {
        ShowInfo(QStringLiteral("Die Kinderliste ist nicht mehr aktuell: Die Daten wurden inzwischen an einer anderen "
                                "Station geändert. Nicht alle markierten Einträge wurden gelöscht; die Liste wird neu "
                                "geladen."));
        ChildAccess::reloadList(m_form);
    } else if (!allDeleted)
        ShowInfo(QStringLiteral("Es konnten nicht alle Datensätze gelöscht werden, da mindestens einer an einem "
                                "anderen Arbeitsplatz in Verwendung ist"));
}

StudentRecordActions::Deleted StudentRecordActions::DeleteStudent(const QString &id, const QString &surname,
                                                                  const QString &guid)
{
    // A lock held elsewhere returns Locked before the guard, so another station's lock is never
    // released here.
    if (!m_dmod.AcquireLock(id))
        return Deleted::Locked;
    const auto release = qScopeGuard([this] {
        m_dmod.DB.disconnect();
        m_dmod.ReleaseLock();
    });
    // Checked under the lock: a restore takes the locks of the children it replaces.
    if (!StudentList::isSameChild(m_dmod, id, guid))
        return Deleted::NotListed;
    // The row goes first: when it cannot be deleted, the child keeps its results.
    StudentRecords::deleteRow(m_dmod, id, surname);
    // Result files go after the row; if deleteRow throws, they are kept.
    StudentRecords::deleteResultFiles(ctx().dataDir, id);
    return Deleted::Yes;
}
