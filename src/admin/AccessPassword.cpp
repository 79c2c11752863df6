/*
 * Reads, checks and replaces the password digest in the ini table through Tdmod; change connects
 * dmod.DB, opens a transaction, checks the old password with stored and matches, deletes the 'pw'
 * row, inserts the new digest unless the new password is blank, then commits.
 */
#include "AccessPassword.h"

#include "foundation/Crypt.h"
#include "foundation/Tdmod.h"

namespace AccessPassword {

QString digest(const QString &password)
{
    return MD5Hex(password).toLower();
}

QString stored(Tdmod &dmod)
{
    return dmod.QueryStr(QStringLiteral("select aval from ini where akey='pw'")).trimmed().toLower();
}

bool matches(const QString &storedDigest, const QString &password)
{
    // An empty stored digest accepts any password.
    return storedDigest.isEmpty() || digest(password) == storedDigest;
}

ChangeResult change(Tdmod &dmod, const QString &oldPassword, const QString &newPassword)
{
    SqliteConnection &db = dmod.DB;
    db.connect();
    db.beginTransaction();
    try {
        if (!matches(stored(dmod), oldPassword)) {
            db.rollback();
            return ChangeResult::WrongOldPassword;
        }
        dmod.ExecSQL(QStringLiteral("delete from ini where akey='pw'"));
        const bool remove = newPassword.trimmed().isEmpty();
        if (!remove)
            dmod.ExecSQL(QStringLiteral("insert into ini (akey,aval) values ('pw',?)"), {digest(newPassword)});
        db.commit();
        return remove ? ChangeResult::Removed : ChangeResult::Set;
    } catch (...) {
        // Rolls back only a transaction still open, as the exception may come after it ended.
        if (db.inTransaction())
            db.rollback();
        throw;
    }
}

} // namespace AccessPassword
