#pragma once

#include "MessageRecorder.h"
#include "TestSupport.h"
#include "admin/ui/TmainForm.h"

#include <QList>
#include <QPair>
#include <memory>

// A program folder as the main window expects it: zunderfeld.ini, the plain content folders with
// tests.ini and lizenz.rtf, and a data folder with a fresh data.db. Message boxes are recorded, not shown.
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();

    QString progDir() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.path() + QStringLiteral("data/"); }
    QString file(const QString &name) const { return m_dir.file(name); }
    Tdmod &dmod() { return *m_dmod; }

    void writeFile(const QString &name, const QByteArray &bytes);
    QByteArray readFile(const QString &name) const;
    // Adds a child to data.db with the given columns (name -> value); returns its id.
    QString addStudent(const QString &nach, const QString &vor, const QString &geb,
                       const QList<QPair<QString, QString>> &more = {});
    // Runs a statement on data.db through a separate connection.
    void sql(const QString &statement);
    // The first column of every row of a query on data.db, through a separate connection.
    QStringList strings(const QString &query);

    // A main window (its content comes from the plain folders: developer mode), and its start-up.
    std::unique_ptr<TmainForm> makeWindow(MainFormHooks hooks = MainFormHooks());
    TmainForm::StartupResult start(TmainForm &window) { return window.FormCreate(progDir()); }

    const QList<MessageRecorder::Message> &messages() const { return m_recorder.messages(); }
    MessageRecorder &recorder() { return m_recorder; }

private:
    MessageRecorder m_recorder;
    ScratchDir m_dir;
    std::unique_ptr<Tdmod> m_dmod;
};
