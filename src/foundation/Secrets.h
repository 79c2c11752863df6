#pragma once

#include <QString>

// The program's built-in secrets. Each is a per-user setting (group "secrets") whose default is the
// built-in value, so an installation can change it without a new build. Never log or show them.
namespace Secrets {

// The password of the two content archives.
QString archivePassword();
// The outer and the inner password of the update packages.
QString updateOuterPassword();
QString updateInnerPassword();
// The key under which the proxy's user name and password are enciphered in the per-user settings.
QString proxyCredentialKey();

} // namespace Secrets
