/*
 * Builds the placeholder texts of a child's test report from the child's student row, the score
 * keys of the variant's TEST section in tests.ini and the answer counts in the result database.
 * BuildReportTexts reads the row once and derives the age in months when both dates parse. It then
 * hands one ScoreKeys reader to helpers that each produce one placeholder's text. normTable's age
 * bounds feed ageRange, and resultList rates each counted part through RateScore. query1 and DBTe
 * of the passed Tdmod are used in turn, so DBTe must already be connected to this child's results.
 */
#include "ReportContent.h"

#include "ReportRating.h"
#include "foundation/DateUtils.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"
#include "platform/IniFile.h"

#include <QHash>
#include <optional>

namespace {

constexpr int kScoreEntries = 20;
const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// The child's row: column name in lower case -> value as text.
using StudentRow = QHash<QString, QString>;

// Column names are lower-cased so lookups do not depend on the schema's case. When no row has the
// id, the map stays empty and every later value reads as empty text.
StudentRow readStudent(Tdmod &dmod, const QString &id)
{
    SqliteStatement &query = dmod.query1;
    // Closing first lets query1 be reused whatever statement it held before.
    query.close();
    query.setSql(QStringLiteral("select * from student where id=?"));
    query.bind(1, id);
    query.open();
    StudentRow row;
    if (!query.eof()) {
        for (int c = 0; c < query.columnCount(); ++c)
            row.insert(query.columnName(c).toLower(), query.text(c));
    }
    query.close();
    return row;
}

// Reads one test variant's score entries.
class ScoreKeys
{
public:
    // Keeps a reference to tests, so the IniFile must outlive this reader. Every key is looked up
    // in section TEST<test> at call time, and nothing is cached.
    ScoreKeys(const IniFile &tests, const QString &test) : m_tests(tests), m_section(QStringLiteral("TEST") + test) {}

    // The entries k = 1..20 whose score<k> is not empty, in increasing k.
    QList<int> entries() const
    {
        QList<int> result;
        // An entry counts when score<k> names a part, so gaps are skipped: with only score1 and
        // score3 set the result is {1, 3}.
        for (int k = 1; k <= kScoreEntries; ++k)
            if (!part(k).isEmpty())
                result << k;
        return result;
    }
    QString part(int k) const { return text(k, QString()); }
    QString text(int k, const QString &suffix) const { return m_tests.readString(m_section, key(k, suffix)); }
    int integer(int k, const QString &suffix, int def) const
    {
        return m_tests.readInteger(m_section, key(k, suffix), def);
    }
    int plain(const QString &key, int def) const { return m_tests.readInteger(m_section, key, def); }

private:
    // With k=3 and suffix "good12" the key is "score3good12".
    static QString key(int k, const QString &suffix) { return QStringLiteral("score") + QString::number(k) + suffix; }

    const IniFile &m_tests;
    QString m_section;
};

// A label and its value are joined by a tab. A line is left out when its value is empty, so
// unknown fields and an unknown age vanish from the block.
QString masterDataLines(const StudentRow &row, QDate birthDate, std::optional<int> age)
{
    struct Line
    {
        const char *column;
        QString label;
    };
    const Line lines[] = {
        {"nach", QStringLiteral("Name:")},
        {"vor", QStringLiteral("Vorname:")},
        {"geb", QStringLiteral("Geburtstag:")},
        {nullptr, QStringLiteral("Alter in Monaten zum Test**:")},
        {"sex", QStringLiteral("Geschlecht:")},
        {"schule", QStringLiteral("Schule:")},
        {"kigabez", QStringLiteral("Kindergarten:")},
        {"gebland", QStringLiteral("Geburtsland:")},
        {"geblandmu", QStringLiteral("Geburtsland Mutter:")},
        {"geblandva", QStringLiteral("Geburtsland Vater:")},
        {"sprabest", QStringLiteral("Spricht am besten:")},
        {"spramu", QStringLiteral("Spricht mit Mutter meist:")},
        {"sprava", QStringLiteral("Spricht mit Vater meist:")},
        {"warfoerd", QStringLiteral("Vorschulischer Sprachkurs:")},
        {"kursnummer", QStringLiteral("Sprachkurs-Bezeichnung:")},
    };
    QStringList out;
    for (const Line &line : lines) {
        QString value;
        // The entry without a column is the age line, filled only when the age could be derived.
        if (!line.column) {
            if (age)
                value = QString::number(*age);
        } else {
            value = row.value(QLatin1String(line.column));
            // The birth date is shown in the program's format when it parses; otherwise the stored
            // text stays.
            if (qstrcmp(line.column, "geb") == 0 && birthDate.isValid())
                value = DateUtils::formatDate(birthDate);
            else if (qstrcmp(line.column, "warfoerd") == 0)
                value = value == QLatin1String("J") ? QStringLiteral("Ja") : QString();
        }
        if (!value.isEmpty())
            out << line.label + kTab + value;
    }
    return out.join(QLatin1Char('\r'));
}

// Each scored entry gives number, tab, name and the bracketed aufgaben text, then a carriage
// return, a tab and the description. Entries are separated by CR LF.
QString partList(const ScoreKeys &keys)
{
    QStringList lines;
    for (int k : keys.entries())
        lines << QString::number(k) + QStringLiteral(".") + kTab + keys.text(k, QStringLiteral("name")) +
                     QStringLiteral(" [") + keys.text(k, QStringLiteral("aufgaben")) + QStringLiteral("]\r") + kTab +
                     keys.text(k, QStringLiteral("desc"));
    return lines.join(kCrLf);
}

struct NormTable
{
    QString text;
    int lower = 0; // of the last entry: the age the thresholds hold from, 0 for the plain ones
    int upper = 0; // the next age with thresholds of their own, 0 for none
};

// For each entry, the nearest score<k>good<m> at or below the age (searching down to 1) replaces
// the plain good and ok. The nearest higher age up to 99 that has thresholds of its own becomes
// the upper bound.
NormTable normTable(const ScoreKeys &keys, std::optional<int> age)
{
    NormTable table;
    QStringList lines;
    for (int k : keys.entries()) {
        const int anz = keys.integer(k, QStringLiteral("anz"), -1);
        int good = keys.integer(k, QStringLiteral("good"), -1);
        int ok = keys.integer(k, QStringLiteral("ok"), -1);
        // Reset for each entry, so the returned bounds belong to the last entry.
        table.lower = 0;
        table.upper = 0;
        if (age) {
            for (int m = *age; m >= 1; --m) {
                const int ageGood = keys.integer(k, QStringLiteral("good") + QString::number(m), -1);
                if (ageGood >= 0) {
                    table.lower = m;
                    good = ageGood;
                    ok = keys.integer(k, QStringLiteral("ok") + QString::number(m), -1);
                    break;
                }
            }
            for (int m = *age + 1; m <= 99; ++m) {
                if (keys.integer(k, QStringLiteral("good") + QString::number(m), -1) >= 0) {
                    table.upper = m;
                    break;
                }
            }
        }
        QString line = QString::number(k) + QStringLiteral(". ") + keys.text(k, QStringLiteral("name")) + kTab;
        // The bands are 0 to ok-1, ok to good-1 and good to anz: ok=5, good=8, anz=12 gives "0 ..
        // 4\t5 .. 7\t8 .. 12". A missing value, or ok below 1, prints question marks instead.
        if (good >= 0 && ok >= 1 && anz >= 0)
            line += QStringLiteral("0 .. %1\t%2 .. %3\t%4 .. %5").arg(ok - 1).arg(ok).arg(good - 1).arg(good).arg(anz);
        else
            line += QStringLiteral("0 .. ??\t?? .. ??\t?? .. ??");
        lines << line;
    }
    table.text = lines.join(kCrLf);
    return table;
}

// With lower=60 and upper=72 the text is "(60 .. 71 Monate)". A bound of 0 falls back to the
// section's testfrom (default 60) or testto (default 78).
QString ageRange(const NormTable &norm, const ScoreKeys &keys)
{
    const int from = norm.lower >= 1 ? norm.lower : keys.plain(QStringLiteral("testfrom"), 60);
    const int to = norm.upper >= 1 ? norm.upper - 1 : keys.plain(QStringLiteral("testto"), 78);
    return QStringLiteral("(%1 .. %2 Monate)").arg(from).arg(to);
}

// A part counts as done when the child has at least one answered row (answer<>-1) on the step
// named by complete<k> (default 0). Otherwise its line reads "Nein" with two dashes.
QString resultList(Tdmod &dmod, const IniFile &tests, const ScoreKeys &keys, const ReportRequest &request,
                   QDate testDate, QDate birthDate)
{
    QStringList lines;
    const QString counted =
        QStringLiteral("select count(*) from ergebnis where studentid=? and answer<>-1 and subtest=? and slot=? and ");
    for (int k : keys.entries()) {
        const QString part = keys.part(k);
        const QString head = QString::number(k) + QStringLiteral(". ") + keys.text(k, QStringLiteral("name")) + kTab;
        const int step = keys.plain(QStringLiteral("complete") + QString::number(k), 0);
        if (dmod.QueryIntTe(counted + QStringLiteral("step=?"), {request.studentId, part, request.slot, step}) < 1) {
            lines << head + QStringLiteral("Nein\t-\t-");
            continue;
        }
        // The score counts the answered rows of the whole part where answer equals correct. For
        // example, 7 with anz 12 gives "Ja\t7 von 12\t" followed by the rating text.
        const int score =
            dmod.QueryIntTe(counted + QStringLiteral("answer=correct"), {request.studentId, part, request.slot});
        // Two entries on the same part are both rated with the thresholds of the first.
        int first = k;
        // Only entries before k are searched; if none shares the part, k keeps its own thresholds.
        for (int j = 1; j < k; ++j) {
            if (keys.part(j) == part) {
                first = j;
                break;
            }
        }
        // anz comes from entry k itself and is 0 when missing.
        const int anz = keys.integer(k, QStringLiteral("anz"), 0);
        const int rating = RateScore(tests, request.test, first, score, testDate, birthDate);
        lines << head + QStringLiteral("Ja\t%1 von %2\t").arg(score).arg(anz) + RatingText(rating);
    }
    return lines.join(kCrLf);
}

} // namespace

// Removes only the first match of the searched text, ignoring case; 15 is that text's length.
QString ReportTestName(const QString &longTitle)
{
    QString name = longTitle;
    const qsizetype at = name.indexOf(QStringLiteral("ruvo-zunderfeld"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, 15);
    return TrimControl(name);
}

QList<ReportReplacement> BuildReportTexts(Tdmod &dmod, const IniFile &tests, const ReportRequest &request)
{
    const QString section = QStringLiteral("TEST") + request.test;
    const QString title = tests.readString(section, QStringLiteral("title"));
    // tlong falls back to the plain title when the key is absent.
    const QString longTitle = tests.readString(section, QStringLiteral("tlong"), title);
    const QDate testDate = DateUtils::parseDate(request.dateText);

    const StudentRow row = readStudent(dmod, request.studentId);
    const QDate birthDate = DateUtils::parseDate(row.value(QStringLiteral("geb")));
    // Without both dates the child's age is unknown: no age is shown and no age-specific threshold used.
    std::optional<int> age;
    if (birthDate.isValid() && testDate.isValid())
        age = AgeInMonths(birthDate, testDate);

    const ScoreKeys keys(tests, request.test);
    const NormTable norm = normTable(keys, age);
    // $testdate keeps the stored date text when it does not parse. $altermonate is empty when no
    // age could be derived.
    return {
        {QStringLiteral("$version"), ctx().progVersion},
        {QStringLiteral("$testname"), ReportTestName(longTitle)},
        {QStringLiteral("$testdate"), testDate.isValid() ? DateUtils::formatDate(testDate) : request.dateText},
        {QStringLiteral("$altermonate"), age ? QString::number(*age) : QString()},
        {QStringLiteral("$vorname"), row.value(QStringLiteral("vor"))},
        {QStringLiteral("$stammdaten"), masterDataLines(row, birthDate, age)},
        {QStringLiteral("$testteile"), partList(keys)},
        {QStringLiteral("$normierung"), norm.text},
        {QStringLiteral("$agerange"), ageRange(norm, keys)},
        {QStringLiteral("$ergebnis"), resultList(dmod, tests, keys, request, testDate, birthDate)},
    };
}

// Each kind of omission adds one sentence, and the sentences are joined by newlines.
QString TemplateOmissionNotice(const RtfReader::Result &omissions)
{
    QStringList lines;
    if (omissions.unshownPictures > 0)
        lines << QStringLiteral("Ein Bild der Berichtsvorlage kann nicht angezeigt werden (nur PNG- und JPEG-Bilder); "
                                "an seiner Stelle bleibt ein leerer Rahmen.");
    if (omissions.headersFooters)
        lines << QStringLiteral("Kopf- und Fußzeilen der Berichtsvorlage werden nicht angezeigt und nicht gedruckt.");
    if (omissions.footnotes)
        lines << QStringLiteral("Fußnoten der Berichtsvorlage werden nicht angezeigt und nicht gedruckt.");
    return lines.join(QLatin1Char('\n'));
}
