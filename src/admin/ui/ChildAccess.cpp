#include "ChildAccess.h"

#include "ChildrenList.h"
#include "TmainForm.h"
#include "foundation/Messages.h"
#include "foundation/Tdmod.h"

namespace ChildAccess {

bool acquire(TmainForm &form, Tdmod &dmod, const QString &id)
{
    if (!form.CheckStudentExists(id)) {
        reloadList(form);
        return false;
    }
    if (!dmod.AcquireLock(id)) {
        ShowInfo(QStringLiteral("Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer anderen "
                                "Station gesperrt."));
        return false;
    }
    return true;
}

void reloadList(TmainForm &form)
{
    try {
        form.lv()->reload();
    } catch (...) {
    }
}

} // namespace ChildAccess
