#pragma once

#include <QString>

// The program's built-in secrets. Each is a per-user setting (group "secrets") whose default is the
// built-in value, so an installation can change it without a new build. Never log or show them.
namespace Secrets {

// The password of the two content archives.
QString archivePassword();

} // namespace Secrets
