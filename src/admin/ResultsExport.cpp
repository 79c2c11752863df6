/*
 * Writes one XLS sheet with a label column and one column per child. Row 1 holds the id, row 2 the
 * name or initials, rows 3 to 19 the student row's master data, and from row 20 there is one block
 * per enabled test variant. readVariants reads the variant, part and step layout once from
 * tests.ini and the part files; writeLabels writes column 1 from it. ChildResults then walks the
 * same layout for each child, so labels and cells line up only while both loops advance rows
 * identically. The main database stays connected for the whole run, while each child's result
 * database is opened and disconnected in turn.
 */
#include "ResultsExport.h"

#include "ExchangeFileDialog.h"
#include "ReportRating.h"
#include "foundation/DateUtils.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/SaveTarget.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/IniFile.h"
#include "platform/workbook/XlsWriter.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The first variant title row, right after the seventeen master-data rows 3 to 19.
constexpr int kFirstTestRow = 20;
constexpr int kNewestVariant = 20;
constexpr int kScoreEntries = 20;
constexpr int kSteps = 100;

// Fill colours by their number in the standard palette.
constexpr int kMissing = 19;
constexpr int kRight = 35;
constexpr int kWrong = 38;
// Indexed by RateScore's rating, which partCell checks to be within 0..2 before using it.
constexpr int kRatingFill[] = {50, 43, 46}; // gut, nicht förderbedürftig, förderbedürftig

struct Field
{
    const char *label;
    const char *column;
};

// Rows 3 to 19.
constexpr Field kMasterData[] = {
    {"Geburtstag", "geb"},
    {"Geschlecht", "sex"},
    {"ID-Nr.", "aktz"},
    {"Kindergarten", "kiga"},
    {"Einrichtung", "kigabez"},
    {"Seit (Wochen)", "kigaseit"},
    {"Schule", "schule"},
    {"Geburtsland", "gebland"},
    {"Geburtsland Mutter", "geblandmu"},
    {"Geburtsland Vater", "geblandva"},
    {"Andere Spachen", "anderespra"},
    {"Sprache Vater", "sprava"},
    {"Sprache Mutter", "spramu"},
    {"Beste Sprache", "sprabest"},
    {"War in Förderung", "warfoerd"},
    {"Förderung seit", "foerdseit"},
    {"Sprachkursbez.", "kursnummer"},
};

// The rows of the test blocks, read once: labels and children's cells follow the same list.
struct StepRow
{
    int step;
    QString label;
};

struct ScoreRow
{
    int entry;
    QString part; // score<entry>: the number of the scored part
    QString label;
    QList<StepRow> steps;
};

struct VariantBlock
{
    int number;
    QString title;
    QString language; // the result slot, as written
    QList<ScoreRow> scores;
};

// Variants run from 20 down to 1, so the highest number comes first. A variant is left out when
// its section is missing or its testEnabled flag is off.
QList<VariantBlock> readVariants(const IniFile &tests)
{
    QList<VariantBlock> variants;
    for (int n = kNewestVariant; n >= 1; --n) {
        const QString section = QStringLiteral("TEST") + QString::number(n);
        if (!tests.sectionExists(section) || !ctx().testEnabled[size_t(n)])
            continue;
        VariantBlock v{n,
                       ExportTitle(tests.readString(section, QStringLiteral("title"))),
                       tests.readString(section, QStringLiteral("language"), QStringLiteral("1")),
                       {}};
        for (int p = 1; p <= kScoreEntries; ++p) {
            const QString key = QStringLiteral("score") + QString::number(p);
            const QString part = tests.readString(section, key);
            if (part.isEmpty())
                continue;
            ScoreRow score{p, part, tests.readString(section, key + QStringLiteral("name")) + QLatin1Char(' '), {}};
            // The step file is named by the section's part<part> plus ".ini" and is read from the
            // configuration archive.
            const IniFile steps = ctx().configFS->GetIni(tests.readString(section, QStringLiteral("part") + part) +
                                                         QStringLiteral(".ini"));
            for (int q = 1; q <= kSteps; ++q) {
                const QString step = QStringLiteral("STEP") + QString::number(q);
                if (steps.readString(step, QStringLiteral("dontcount"), QStringLiteral("0")) != QLatin1String("0") ||
                    !steps.sectionExists(step))
                    continue;
                score.steps.append({q, steps.readString(step, QStringLiteral("ident"), QStringLiteral("??")) +
                                           QLatin1Char(' ') + steps.readString(step, QStringLiteral("desc"), step)});
            }
            v.scores.append(score);
        }
        variants.append(v);
    }
    return variants;
}

// The row layout mirrors ChildResults::write: each variant has a bold title row, and each score a
// part row followed by its step rows. The master rows and each part's step rows form outline
// groups; a part without steps gets no group.
void writeLabels(XlsSheet &sheet, const QList<VariantBlock> &variants)
{
    sheet.setText(1, 1, QStringLiteral("ID"));
    sheet.setText(2, 1, QStringLiteral("Stammdaten"));
    sheet.setBold(XlsRange::cell(2, 1));
    int row = 3;
    for (const Field &f : kMasterData)
        sheet.setText(row++, 1, QString::fromUtf8(f.label));
    sheet.groupRows(3, row - 1);
    for (const VariantBlock &v : variants) {
        sheet.setText(row, 1, v.title);
        sheet.setBold(XlsRange::cell(row, 1));
        ++row;
        for (const ScoreRow &s : v.scores) {
            sheet.setText(row++, 1, s.label);
            const int firstStep = row;
            for (const StepRow &step : s.steps)
                sheet.setText(row++, 1, step.label);
            if (row > firstStep)
                sheet.groupRows(firstStep, row - 1);
        }
    }
}

// The column of table student as text; a date as the program shows dates.
QString columnText(const SqliteStatement &query, const char *column)
{
    const QString value = query.text(query.columnIndex(QLatin1String(column)));
    if (qstrcmp(column, "geb") != 0)
        return value;
    // A birth date that does not parse is written as stored.
    const QDate date = DateUtils::parseDate(value);
    return date.isValid() ? DateUtils::formatDate(date) : value;
}

// The slot column of a variant's language, range-checked before it becomes part of a column name.
int slotOf(const VariantBlock &v)
{
    // A language of "2" gives slot 2. "0", "6" or a non-number throws, naming the variant and the
    // value.
    bool ok = false;
    const int slot = v.language.toInt(&ok);
    if (!ok || slot < 1 || slot > 5)
        throw AppException(QStringLiteral("Test %1: Die Sprache \"%2\" nennt keinen Testplatz (1 bis 5).")
                               .arg(v.number)
                               .arg(v.language));
    return slot;
}

class ChildResults
{
public:
    // m_child is the open student query and must stay on this child's row while write runs, since
    // test<slot>, date<slot> and geb are read from it.
    ChildResults(Tdmod &dmod, const IniFile &tests, XlsSheet &sheet, const SqliteStatement &child, int column)
        : m_dmod(dmod), m_tests(tests), m_sheet(sheet), m_child(child), m_column(column),
          m_id(child.text(child.columnIndex(QStringLiteral("id"))))
    {
    }

    void write(const QList<VariantBlock> &variants)
    {
        // Rows advance for every title, part and step whether or not the child took the variant,
        // so the cells stay level with the labels.
        int row = kFirstTestRow;
        for (const VariantBlock &v : variants) {
            const int slot = slotOf(v);
            // The child took this variant only when its test<slot> column holds the variant
            // number; otherwise the whole block stays blank in this column.
            const bool own = childText(QStringLiteral("test%1").arg(slot)) == QString::number(v.number);
            ++row; // the title row stays empty
            for (const ScoreRow &s : v.scores) {
                if (own)
                    partCell(row, v, slot, s);
                ++row;
                for (const StepRow &step : s.steps) {
                    if (own)
                        stepCell(row, slot, s, step);
                    ++row;
                }
            }
        }
    }

private:
    QString childText(const QString &column) const { return m_child.text(m_child.columnIndex(column)); }

    void fill(int row, int colorIndex)
    {
        m_sheet.setFillColor(XlsRange::cell(row, m_column), xlsPaletteColor(colorIndex));
    }

    void partCell(int row, const VariantBlock &v, int slot, const ScoreRow &s)
    {
        const QString scored =
            QStringLiteral("select count(*) from ergebnis where studentid=? and slot=? and subtest=? and correct<>-1");
        // Rows with correct = -1 are left out of both counts. Without any scored row the cell
        // reads "Fehlt". Otherwise the rows where answer equals correct are counted and rated with
        // the child's date<slot> and birth date, e.g. "gut (7)".
        if (m_dmod.QueryIntTe(scored, {m_id, slot, s.part}) < 1) {
            m_sheet.setText(row, m_column, QStringLiteral("Fehlt"));
            fill(row, kMissing);
            return;
        }
        const int right = m_dmod.QueryIntTe(scored + QStringLiteral(" and answer=correct"), {m_id, slot, s.part});
        const int rating = RateScore(m_tests, QString::number(v.number), s.entry, right,
                                     DateUtils::parseDate(childText(QStringLiteral("date%1").arg(slot))),
                                     DateUtils::parseDate(childText(QStringLiteral("geb"))));
        // A rating outside 0..2 leaves the cell empty, since kRatingFill has only three entries.
        if (rating < 0 || rating > 2)
            return;
        m_sheet.setText(row, m_column, RatingText(rating) + QStringLiteral(" (%1)").arg(right));
        fill(row, kRatingFill[rating]);
    }

    void stepCell(int row, int slot, const ScoreRow &s, const StepRow &step)
    {
        // The comparison yields 1 or 0 for a scored answer. When there is no row, the text does
        // not parse as an integer, and the cell is then only filled as missing.
        const QString answer = m_dmod.QueryStrTe(
            QStringLiteral("select answer=correct from ergebnis where studentid=? and slot=? and subtest=? and "
                           "step=? and correct<>-1"),
            {m_id, slot, s.part, step.step});
        bool ok = false;
        const int value = answer.toInt(&ok);
        if (!ok) {
            fill(row, kMissing);
            return;
        }
        m_sheet.setNumber(row, m_column, value);
        fill(row, answer == QLatin1String("1") ? kRight : kWrong);
    }

    Tdmod &m_dmod;
    const IniFile &m_tests;
    XlsSheet &m_sheet;
    const SqliteStatement &m_child;
    int m_column;
    QString m_id;
};

} // namespace

QString ChildInitials(const QString &vor, const QString &nach)
{
    // Only a to z are upper-cased, so "émile" and "berg" give "éB".
    const auto initial = [](const QString &name) {
        if (name.isEmpty())
            return QChar(u'?');
        const QChar c = name.front();
        return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? c.toUpper() : c;
    };
    return QString(initial(vor)) + initial(nach);
}

QString ExportTitle(const QString &title)
{
    // Every exact-case occurrence is removed from a copy, so the argument stays untouched.
    return TrimControl(QString(title).remove(QStringLiteral("Ruvo-Zunderfeld")));
}

void ResultsExport::writeExport(const QString &fileName, const IniFile &tests, bool withDemo, bool anonymous)
{
    // Checked first, so nothing is connected when no archive is open.
    if (!ctx().configFS)
        throw FileError(QStringLiteral("Kein Konfigurationsarchiv geöffnet."));
    const QString target = SaveTargetPath(fileName);
    m_dmod.DB.connect();
    XlsWorkbook workbook;
    XlsSheet &sheet = workbook.addSheet(QStringLiteral("Ergebnisse"));
    // Group summaries sit above their details, so each part row heads its collapsible step rows.
    sheet.setSummaryRowsBelow(false);
    const QList<VariantBlock> variants = readVariants(tests);
    writeLabels(sheet, variants);

    SqliteStatement &query = m_dmod.query1;
    query.close();
    // A child whose mark is not set is no demonstration entry.
    query.setSql(withDemo ? QStringLiteral("select * from student order by id")
                          : QStringLiteral("select * from student where coalesce(demok,'')<>'J' order by id"));
    try {
        int column = 2;
        // Each child gets the next column from 2 on, in id order.
        for (query.open(); !query.eof(); query.next(), ++column) {
            const auto text = [&query](const char *c) { return columnText(query, c); };
            sheet.setText(1, column, text("id"));
            sheet.setText(2, column,
                          anonymous ? ChildInitials(text("vor"), text("nach"))
                                    : text("vor") + QLatin1Char(' ') + text("nach"));
            int row = 3;
            for (const Field &f : kMasterData)
                sheet.setText(row++, column, text(f.column));
            // A child whose result database does not open keeps only id, name and master data in
            // its column.
            if (m_dmod.OpenResultsDB(text("id"), false, false, false)) {
                ChildResults(m_dmod, tests, sheet, query, column).write(variants);
                m_dmod.DBTe.disconnect();
            }
        }
        query.close();
    } catch (...) {
        query.close();
        m_dmod.DBTe.disconnect();
        throw;
    }
    sheet.autoFitColumns();
    sheet.setHorizontalAlignment({1, 2, 1000, 255}, XlsAlign::Centre);
    // Saving happens only after every child's column has been written.
    workbook.save(target);
    m_dmod.DB.disconnect();
}

void ResultsExport::btnErgExpExcelClick(bool anonymous)
{
    // Before the file is chosen only the count of demonstration entries and tests.ini can fail; that
    // error goes to the caller.
    const bool withDemo = m_dmod.QueryInt(QStringLiteral("select count(*) from student where demok='J'")) > 0 &&
                          AskYesNo(QStringLiteral("Wollen Sie als Demo-Einträge markierte Kinder mit exportieren?"));
    if (!ctx().configFS)
        throw FileError(QStringLiteral("Kein Konfigurationsarchiv geöffnet."));
    // tests.ini is read before the dialog, so an archive problem surfaces before a file is chosen.
    const IniFile tests = ctx().configFS->GetIni(QStringLiteral("tests.ini"));
    const QString fileName =
        m_dialog.chooseFile(FileDialogRequest::saveXls(QStringLiteral("Ergebnisexport speichern")));
    // A cancelled dialog gives an empty name: the main database is disconnected and nothing is
    // written.
    if (fileName.isEmpty()) {
        m_dmod.DB.disconnect();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        writeExport(fileName, tests, withDemo, anonymous);
    } catch (const std::exception &e) {
        m_dmod.DB.disconnect();
        QGuiApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\n") + exchangeErrorText(e));
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    ShowInfo(QStringLiteral("Export durchgeführt."));
}
