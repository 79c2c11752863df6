#pragma once

#include <QString>

class Tdmod;

// The access password of a data set: only its digest is stored, in the ini row 'pw' of the main
// database, as the unsalted MD5 of the password's code page 1252 bytes in 32 lower-case hexadecimal
// digits, the form every station of a shared data set reads. No row or an empty value: no password.
namespace AccessPassword {

// The stored form of a password.
QString digest(const QString &password);
// The stored digest, lower case, blanks around it removed; empty when no password is set.
QString stored(Tdmod &dmod);
// The password opens a data set with this stored digest (any password when none is set).
bool matches(const QString &storedDigest, const QString &password);

enum class ChangeResult
{
    Set,
    Removed,
    // The old password does not match the digest stored now (another station changed it meanwhile):
    // nothing was changed.
    WrongOldPassword,
};
// Replaces the stored password in one transaction, after checking the old one against the digest
// stored at that moment. A new password of blanks only removes the password; any other is stored as
// typed, blanks included.
ChangeResult change(Tdmod &dmod, const QString &oldPassword, const QString &newPassword);

} // namespace AccessPassword
