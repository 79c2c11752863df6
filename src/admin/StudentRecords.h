#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Tdmod;

// The master data of one child as the record dialog edits them (the columns of table student besides
// id, guid and the slots). Check boxes hold "J" or "N"; empty texts and months are stored as NULL.
struct StudentRecord
{
    QString sex; // "W", "M" or empty
    QString vor;
    QString nach;
    QDate geb; // invalid when the stored value is empty or no date
    QString aktz;
    QString demok = QStringLiteral("N");
    QString kiga = QStringLiteral("N");
    QString kigabez;
    QVariant kigaseit; // as stored (older data sets and imports may hold "ca. 12" or 3.5), or null
    QString schule;
    QString gebland;
    QString geblandmu;
    QString geblandva;
    QString anderespra = QStringLiteral("N");
    QString sprava;
    QString spramu;
    QString sprabest;
    QString warfoerd = QStringLiteral("N");
    QString kursnummer;
    QVariant foerdseit; // as kigaseit
    QString notizen;

    bool operator==(const StudentRecord &) const = default;
};

// Reading and writing the children's rows and the two look-up lists of the record dialog. Every value
// is bound; the look-up table's name is one of two fixed names.
namespace StudentRecords {

// The row of the child; raises when it is gone.
StudentRecord load(Tdmod &dmod, const QString &id);
// A new row with a new guid; returns its id. Nothing is stored before the record is complete, so no
// station ever sees a placeholder.
QString insert(Tdmod &dmod, const StudentRecord &record);
void update(Tdmod &dmod, const QString &id, const StudentRecord &record);

// The stored form of a birth date: two-digit month and day ('2014-03-05').
QString gebText(QDate date);

// The German hint that refuses a field's text holding a character code page 1252 cannot store (it
// would become "?"); empty when every character can be stored.
QString unstorableTextHint(const QString &fieldName, const QString &text);

// The longest texts, in characters, that the record dialog and the master-data import take: the free
// notes, and every other field. Far below what the restore of a backup takes (BackupFile), so that a
// backup holding what was entered here is always restored.
inline constexpr int kMaxNotesLength = 30'000;
inline constexpr int kMaxFieldLength = 255;
// The longest text that the column of table student (in any case) takes on entry.
int maxTextLength(const QString &column);
// The name under which the record dialog shows the column ("notizen": "Sonstige Bemerkungen"); the
// column itself for one that the dialog does not show.
QString fieldName(const QString &column);
// The German hint that refuses a text longer than the column takes on entry, naming the field; empty
// when the text fits.
QString overlongTextHint(const QString &column, const QString &text);

enum class Lookup
{
    Kiga,
    Schule
};
// The entries of the list in the order of their text.
QStringList lookupValues(Tdmod &dmod, Lookup list);
// Adds a non-empty text that the list does not hold yet (exact comparison); true when added.
bool addLookupValue(Tdmod &dmod, Lookup list, const QString &text);
void deleteLookupValue(Tdmod &dmod, Lookup list, const QString &text);

// Deletes the child's row and logs it; the child's files are not touched.
void deleteRow(Tdmod &dmod, const QString &id, const QString &surname);
// Removes result<id>.db and its numbered backups result<id>_*.bak from the data folder; failures are
// ignored.
void deleteResultFiles(const QString &dataDir, const QString &id);

} // namespace StudentRecords
