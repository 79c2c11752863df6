#pragma once

class QString;
class TmainForm;
class Tdmod;

// The first steps of the actions that work on one child (edit, test, review): the child must still
// exist, else the list is reloaded, and this station must get the child's record lock, else the
// operator is told that another station uses it.
namespace ChildAccess {

// True when the child exists and its lock is now held.
bool acquire(TmainForm &form, Tdmod &dmod, const QString &id);
// True when the data set still holds under the id the child that the list shows there. Otherwise (a
// restore at another station gave the ids anew) the operator is told that the list is out of date and
// it is reloaded.
bool isListedChild(TmainForm &form, Tdmod &dmod, const QString &id);
// Tells the operator that the list is out of date and will be reloaded.
void showListOutOfDate();
// Reloads the children list in its order; errors are swallowed.
void reloadList(TmainForm &form);

} // namespace ChildAccess
