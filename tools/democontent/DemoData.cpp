/*
 * Creates a fresh main database and fills it with fixed lookup values and a handful of children in
 * one transaction. All values come from constant tables in this file, and each child's guid is
 * derived from its names, so repeated builds give the same rows.
 */
#include "DemoData.h"

#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QCryptographicHash>
#include <QVariantList>

namespace {

// One row of the student table; the strings are UTF-8 literals, converted by text() before
// binding.
struct Child
{
    const char *nach;
    const char *vor;
    const char *geb;
    const char *sex;
    const char *kigabez; // empty: attends no kindergarten
    const char *sprabest;
    bool demo;
};

// Exactly one child carries demo set, which becomes demok "J"; all others get "N".
constexpr Child kChildren[] = {
    {"Demo", "Kind", "2019-06-01", "W", "Kita Sonnenschein", "Deutsch", true},
    {"Berger", "Mia", "2019-04-12", "W", "Kita Sonnenschein", "Deutsch", false},
    {"Müller", "Jonas", "2018-09-15", "M", "Kindergarten Regenbogen", "Deutsch", false},
    {"Schulz", "Lena", "2019-08-27", "W", "", "Deutsch", false},
    {"Yilmaz", "Emre", "2018-11-03", "M", "Kindergarten Regenbogen", "Türkisch", false},
};

// Each pair is a lookup table name and one decode value inserted into it.
constexpr const char *kLookups[][2] = {
    {"kiga", "Kita Sonnenschein"},
    {"kiga", "Kindergarten Regenbogen"},
    {"schule", "Grundschule am Park"},
    {"country", "Deutschland"},
    {"country", "Türkei"},
    {"language", "Deutsch"},
    {"language", "Türkisch"},
};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

namespace DemoData {

void writeDataFolder(const QString &dataDir)
{
    const QString path = dataDir + QStringLiteral("data.db");
    CreateMainDatabase(path);
    SqliteConnection db;
    db.setDatabase(path);
    db.connect();
    // A new statement per row; values bind to the placeholders in order.
    const auto run = [&db](const QString &sql, const QVariantList &values) {
        SqliteStatement statement(db);
        statement.setSql(sql);
        statement.bindAll(values);
        statement.exec();
    };
    // One transaction, so the inserts are committed together by commit() below.
    db.beginTransaction();
    // Table names come from the list above, never from outside.
    for (const auto &[table, value] : kLookups)
        run(QStringLiteral("insert into %1(decode) values(?)").arg(QLatin1String(table)), {text(value)});
    for (const Child &c : kChildren) {
        // A fixed guid per child keeps the file the same from build to build.
        const QByteArray guid =
            QCryptographicHash::hash(QByteArray("demo:") + c.nach + c.vor, QCryptographicHash::Md5).toHex().toUpper();
        run(QStringLiteral("insert into student(nach,vor,geb,sex,kiga,kigabez,sprabest,guid,demok) "
                           "values(?,?,?,?,?,?,?,?,?)"),
            {text(c.nach), text(c.vor), text(c.geb), text(c.sex), QString::fromLatin1(*c.kigabez ? "J" : "N"),
             text(c.kigabez), text(c.sprabest), QString::fromLatin1(guid), QString::fromLatin1(c.demo ? "J" : "N")});
    }
    db.commit();
    db.disconnect();
}

} // namespace DemoData
