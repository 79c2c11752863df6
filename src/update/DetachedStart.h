#pragma once

#include <QString>
#include <QStringList>

// Starts a program file without a shell, with the arguments, from folder, as a process of its own in a
// new session that outlives the caller. "" when it runs, else why not, in German: the reasons of the
// system (a file that is no program, a script whose interpreter is missing, a folder that is gone)
// each have their sentence, and a library text only ever follows one.
QString StartDetached(const QString &program, const QString &folder, const QStringList &arguments = {});
