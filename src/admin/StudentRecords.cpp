/*
 * Reads and writes a child's master data in table student and maintains the two look-up tables of
 * the record dialog. The column list kColumns fixes one order that the select in load, the bound
 * values of insert and update, and the field reads in load all follow, so a column added in one
 * place must be added in all of them. The file also builds the German hints that refuse texts the
 * data set cannot store, by code page or by length.
 */
#include "StudentRecords.h"

#include "foundation/DateUtils.h"
#include "foundation/Guid.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>

namespace {

// The columns of a record in the order of its fields.
const QStringList kColumns{
    QStringLiteral("sex"),        QStringLiteral("vor"),        QStringLiteral("nach"),
    QStringLiteral("geb"),        QStringLiteral("aktz"),       QStringLiteral("demok"),
    QStringLiteral("kiga"),       QStringLiteral("kigabez"),    QStringLiteral("kigaseit"),
    QStringLiteral("schule"),     QStringLiteral("gebland"),    QStringLiteral("geblandmu"),
    QStringLiteral("geblandva"),  QStringLiteral("anderespra"), QStringLiteral("sprava"),
    QStringLiteral("spramu"),     QStringLiteral("sprabest"),   QStringLiteral("warfoerd"),
    QStringLiteral("kursnummer"), QStringLiteral("foerdseit"),  QStringLiteral("notizen"),
};

// An empty text is bound as a null QVariant, which is how empty fields end up stored as NULL.
QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The entries must stay in kColumns order, because insert and update bind them by position. The
// birth date goes in as "yyyy-MM-dd" text, or null when invalid. The two month fields pass through
// as loaded.
QVariantList values(const StudentRecord &r)
{
    return {textValue(r.sex),
            textValue(r.vor),
            textValue(r.nach),
            r.geb.isValid() ? QVariant(StudentRecords::gebText(r.geb)) : QVariant(),
            textValue(r.aktz),
            textValue(r.demok),
            textValue(r.kiga),
            textValue(r.kigabez),
            r.kigaseit,
            textValue(r.schule),
            textValue(r.gebland),
            textValue(r.geblandmu),
            textValue(r.geblandva),
            textValue(r.anderespra),
            textValue(r.sprava),
            textValue(r.spramu),
            textValue(r.sprabest),
            textValue(r.warfoerd),
            textValue(r.kursnummer),
            r.foerdseit,
            textValue(r.notizen)};
}

// The stored value as it is, so that writing the record back keeps what the dialog did not change.
QVariant months(const SqliteStatement &q, int column)
{
    // A null column gives an empty QVariant, so a field that was NULL is written back as NULL.
    return q.isNull(column) ? QVariant() : q.value(column);
}

// Only these two fixed table names can come back, so the table name spliced into the SQL never
// holds entered text.
QString tableOf(StudentRecords::Lookup list)
{
    return list == StudentRecords::Lookup::Kiga ? QStringLiteral("kiga") : QStringLiteral("schule");
}

} // namespace

namespace StudentRecords {

QString gebText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString unstorableTextHint(const QString &fieldName, const QString &text)
{
    // Empty means every character of the text can be encoded.
    const QString character = Cp1252::firstUnencodable(text);
    if (character.isEmpty())
        return {};
    // The letter without its accent, where there is one ("ş" -> "s"; "Ł" has none).
    const QString base = character.normalized(QString::NormalizationForm_D).left(1);
    // The example is offered only when decomposition actually stripped something and the remaining
    // base letter is itself encodable.
    const QString example = base != character && Cp1252::firstUnencodable(base).isEmpty()
                                ? QStringLiteral(", zum Beispiel \"%1\" statt \"%2\"").arg(base, character)
                                : QString();
    return QStringLiteral("Im Feld \"%1\" steht das Zeichen \"%2\", das nicht gespeichert werden kann. Bitte "
                          "schreiben Sie den Text ohne dieses Zeichen%3.")
        .arg(fieldName, character, example);
}

int maxTextLength(const QString &column)
{
    // The comparison ignores case, so "Notizen" also gets 30,000 characters and every other column
    // gets 255.
    return column.compare(QLatin1String("notizen"), Qt::CaseInsensitive) == 0 ? kMaxNotesLength : kMaxFieldLength;
}

QString fieldName(const QString &column)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("vor"), QStringLiteral("Vorname")},
        {QStringLiteral("nach"), QStringLiteral("Nachname")},
        {QStringLiteral("aktz"), QStringLiteral("ID-Nr.")},
        {QStringLiteral("kigabez"), QStringLiteral("Kindergarten")},
        {QStringLiteral("schule"), QStringLiteral("Schule")},
        {QStringLiteral("gebland"), QStringLiteral("Geburtsland Kind")},
        {QStringLiteral("geblandmu"), QStringLiteral("Geburtsland Mutter")},
        {QStringLiteral("geblandva"), QStringLiteral("Geburtsland Vater")},
        {QStringLiteral("sprava"), QStringLiteral("Kind spricht mit Vater meistens")},
        {QStringLiteral("spramu"), QStringLiteral("Kind spricht mit Mutter meistens")},
        {QStringLiteral("sprabest"), QStringLiteral("Kind spricht am Besten")},
        {QStringLiteral("kursnummer"), QStringLiteral("Sprachförderungsgruppe")},
        {QStringLiteral("notizen"), QStringLiteral("Sonstige Bemerkungen")},
    };
    // The column is lowered before the lookup, and an unknown column is returned unchanged.
    return names.value(column.toLower(), column);
}

QString overlongTextHint(const QString &column, const QString &text)
{
    const int limit = maxTextLength(column);
    // size() counts UTF-16 units, so a character outside the basic plane counts as two. For
    // example, 256 units in "vor" exceed 255 and produce the hint.
    if (text.size() <= limit)
        return {};
    // The German locale groups digits with a dot, so the limit 30000 appears as "30.000".
    const QLocale german(QLocale::German);
    return QStringLiteral("Im Feld \"%1\" stehen %2 Zeichen; es nimmt höchstens %3 Zeichen auf. Bitte kürzen Sie "
                          "den Text.")
        .arg(fieldName(column), german.toString(text.size()), german.toString(limit));
}

StudentRecord load(Tdmod &dmod, const QString &id)
{
    // The shared statement query2 is closed first, because it may still be open from an earlier
    // use.
    SqliteStatement &q = dmod.query2;
    q.close();
    q.setSql(QStringLiteral("select ") + kColumns.join(QLatin1Char(',')) + QStringLiteral(" from student where id=?"));
    q.bindAll({id});
    StudentRecord r;
    try {
        q.open();
        if (q.eof())
            throw DatabaseError(QStringLiteral("Der Datensatz ") + id + QStringLiteral(" existiert nicht."));
        // c walks the result columns in kColumns order, so the reads below must follow that order.
        int c = 0;
        for (QString *text : {&r.sex, &r.vor, &r.nach})
            *text = q.text(c++);
        r.geb = DateUtils::parseDate(q.text(c++));
        for (QString *text : {&r.aktz, &r.demok, &r.kiga, &r.kigabez})
            *text = q.text(c++);
        r.kigaseit = months(q, c++);
        for (QString *text : {&r.schule, &r.gebland, &r.geblandmu, &r.geblandva, &r.anderespra, &r.sprava, &r.spramu,
                              &r.sprabest, &r.warfoerd, &r.kursnummer})
            *text = q.text(c++);
        r.foerdseit = months(q, c++);
        r.notizen = q.text(c++);
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return r;
}

QString insert(Tdmod &dmod, const StudentRecord &record)
{
    dmod.DB.connect();
    QVariantList bound = values(record);
    // The new guid is bound last, matching the ",guid" appended after the column list.
    bound << NewGuidId();
    // One "?" plus ",?" repeated 21 times gives 22 placeholders: 21 columns and the guid.
    dmod.ExecSQL(QStringLiteral("insert into student (") + kColumns.join(QLatin1Char(',')) +
                     QStringLiteral(",guid) values (?") + QStringLiteral(",?").repeated(kColumns.size()) +
                     QLatin1Char(')'),
                 bound);
    // The new row's id is returned as decimal text.
    return QString::number(dmod.DB.lastInsertRowId());
}

void update(Tdmod &dmod, const QString &id, const StudentRecord &record)
{
    dmod.DB.connect();
    QVariantList bound = values(record);
    bound << id;
    // Joining with "=?," yields "sex=?,vor=?,…,notizen", and the tail adds "=? where id=?". That
    // is 21 set values, then the id last, as bound.
    dmod.ExecSQL(QStringLiteral("update student set ") + kColumns.join(QStringLiteral("=?,")) +
                     QStringLiteral("=? where id=?"),
                 bound);
}

QStringList lookupValues(Tdmod &dmod, Lookup list)
{
    return dmod.QueryList(QStringLiteral("select decode from ") + tableOf(list) + QStringLiteral(" order by decode"));
}

bool addLookupValue(Tdmod &dmod, Lookup list, const QString &text)
{
    // An empty text is never added.
    if (text.isEmpty())
        return false;
    const QString table = tableOf(list);
    // An existing equal entry means nothing is inserted and false is returned.
    if (dmod.QueryInt(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where decode=?"), {text}) != 0)
        return false;
    dmod.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (decode) values (?)"), {text});
    return true;
}

void deleteLookupValue(Tdmod &dmod, Lookup list, const QString &text)
{
    dmod.DB.connect();
    dmod.ExecSQL(QStringLiteral("delete from ") + tableOf(list) + QStringLiteral(" where decode=?"), {text});
}

void deleteRow(Tdmod &dmod, const QString &id, const QString &surname)
{
    dmod.DB.connect();
    dmod.ExecSQL(QStringLiteral("delete from student where id=?"), {id});
    // The log line names the id and the surname, for example "Löscht ID 12 (Meier)".
    dmod.WriteLog(QStringLiteral("Löscht ID ") + id + QStringLiteral(" (") + surname + QLatin1Char(')'));
}

void deleteResultFiles(const QString &dataDir, const QString &id)
{
    QDir dir(dataDir);
    // For id 12 this removes result12.db. A failed or absent removal is not reported.
    QFile::remove(dir.filePath(QStringLiteral("result") + id + QStringLiteral(".db")));
    const QStringList backups =
        dir.entryList({QStringLiteral("result") + id + QStringLiteral("_*.bak")}, QDir::Files | QDir::Hidden);
    for (const QString &name : backups)
        QFile::remove(dir.filePath(name));
}

} // namespace StudentRecords
