/*
 * Builds a scratch program folder for main-window tests: the plain content folders with tests.ini
 * and lizenz.rtf, zunderfeld.ini and a fresh data.db, with a Tdmod created last on top of them.
 * The run context is reset both when the fixture is built and when it is destroyed. sql, strings
 * and addStudent each open their own SqliteConnection on data.db for the length of the call,
 * separate from the Tdmod's connection. Windows made by makeWindow share the fixture's Tdmod.
 */
#include "AdminFixture.h"

#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QDir>
#include <QFile>

ProgramFolder::ProgramFolder()
{
    resetRunContext();
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("configdemob"));
    QDir(m_dir.path()).mkpath(QStringLiteral("mediademob"));
    // In tests.ini, slot2 is empty and slot4 is missing; sections exist for TEST1, TEST3 and
    // TEST7.
    writeFile(QStringLiteral("configdemob/tests.ini"),
              "[general]\r\nslot1=Eins\r\nslot2=\r\nslot3=Drei\r\nslot5=F\xfcnf\r\n"
              "[TEST1]\r\ntitle=Variante A\r\n[TEST3]\r\ntitle=Variante B\r\n[TEST7]\r\ntitle=Variante C\r\n");
    writeFile(QStringLiteral("configdemob/lizenz.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Bedingungen\\par}");
    writeFile(QStringLiteral("zunderfeld.ini"), "[config]\r\n");
    // The database must exist before the Tdmod is built.
    CreateMainDatabase(dataDir() + QStringLiteral("data.db"));
    m_dmod = std::make_unique<Tdmod>();
}

ProgramFolder::~ProgramFolder()
{
    // The Tdmod is released before the run context is reset and before m_dir deletes the folder.
    m_dmod.reset();
    resetRunContext();
}

void ProgramFolder::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(file(name));
    // The result of open is not checked; if it fails, nothing is written.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray ProgramFolder::readFile(const QString &name) const
{
    QFile f(file(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void ProgramFolder::sql(const QString &statement)
{
    SqliteConnection db;
    db.setDatabase(dataDir() + QStringLiteral("data.db"));
    db.execute(statement);
}

QStringList ProgramFolder::strings(const QString &query)
{
    SqliteConnection db;
    db.setDatabase(dataDir() + QStringLiteral("data.db"));
    SqliteStatement q(db);
    q.setSql(query);
    QStringList out;
    for (q.open(); !q.eof(); q.next())
        out << q.text(0);
    return out;
}

QString ProgramFolder::addStudent(const QString &nach, const QString &vor, const QString &geb,
                                  const QList<QPair<QString, QString>> &more)
{
    SqliteConnection db;
    db.setDatabase(dataDir() + QStringLiteral("data.db"));
    QString columns = QStringLiteral("nach,vor,geb");
    QString marks = QStringLiteral("?,?,?");
    QVariantList values{nach, vor, geb};
    // Extra columns are appended in order, with their names spliced in and their values bound. For
    // example, more = {{"guid","X"}} gives "insert into student(nach,vor,geb,guid)
    // values(?,?,?,?)".
    for (const auto &[column, value] : more) {
        columns += QLatin1Char(',') + column;
        marks += QStringLiteral(",?");
        values << value;
    }
    SqliteStatement q(db);
    q.setSql(QStringLiteral("insert into student(%1) values(%2)").arg(columns, marks));
    q.bindAll(values);
    q.exec();
    // The row id of this call's own connection is returned as text.
    return QString::number(db.lastInsertRowId());
}

std::unique_ptr<TmainForm> ProgramFolder::makeWindow(MainFormHooks hooks)
{
    // The window holds the fixture's Tdmod, so the fixture must outlive it.
    return std::make_unique<TmainForm>(*m_dmod, std::move(hooks));
}
