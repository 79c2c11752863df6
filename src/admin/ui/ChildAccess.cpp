#include "ChildAccess.h"

#include "ChildrenList.h"
#include "TmainForm.h"
#include "admin/StudentList.h"
#include "foundation/Messages.h"
#include "foundation/Tdmod.h"

namespace ChildAccess {

bool acquire(TmainForm &form, Tdmod &dmod, const QString &id)
{
    // A restore that another station could not finish leaves files that belong to other children.
    dmod.RecoverUnits();
    if (!form.CheckStudentExists(id)) {
        reloadList(form);
        return false;
    }
    if (!dmod.AcquireLock(id)) {
        ShowInfo(QStringLiteral("Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer anderen "
                                "Station gesperrt."));
        return false;
    }
    // Checked under the lock: a restore takes the locks of the children it replaces.
    if (!isListedChild(form, dmod, id)) {
        dmod.ReleaseLock();
        return false;
    }
    return true;
}

bool isListedChild(TmainForm &form, Tdmod &dmod, const QString &id)
{
    bool same = false;
    try {
        same = StudentList::isSameChild(dmod, id, form.lv()->guidOf(id));
    } catch (...) {
    }
    if (same)
        return true;
    showListOutOfDate();
    reloadList(form);
    return false;
}

void showListOutOfDate()
{
    ShowInfo(QStringLiteral("Die Kinderliste ist nicht mehr aktuell: Die Daten wurden inzwischen an einer anderen "
                            "Station geändert. Die Liste wird neu geladen; bitte wählen Sie das Kind noch einmal "
                            "aus."));
}

void reloadList(TmainForm &form)
{
    try {
        form.lv()->reload();
    } catch (...) {
    }
}

} // namespace ChildAccess
