/*
 * Reads the BIFF8 workbook stream of an XLS file. The constructor walks the globals substream up
 * to its EOF and collects: the date system, the number format codes, the format id of each XF, the
 * worksheets' names and offsets, and the shared strings read across CONTINUE records. It then
 * marks which XFs show dates. sheet() later goes to a worksheet's offset and follows its records
 * to the matching EOF, skipping nested chart substreams. It turns cell records into Worksheet
 * cells, showing numbers with date formats as dates. Every damaged input throws Biff8Error with a
 * German reason.
 */
#include "XlsBiff8Reader.h"

#include "WorkbookDates.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

enum : quint16
{
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
};

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobalsSubstream = 0x0005;
constexpr quint16 kWorksheetSubstream = 0x0010;
constexpr int kMaxColumn = 255; // the format's last column (IV)

// Every reading error leaves through here; being noreturn, a call also ends a switch case.
[[noreturn]] void damaged(const QString &reason)
{
    throw Biff8Error(reason);
}

// The body of one record; every read is checked against its size.
class Body
{
public:
    Body() = default;
    Body(const uchar *data, qsizetype size) : m_data(data), m_size(size) {}

    qsizetype size() const { return m_size; }
    const uchar *data() const { return m_data; }
    quint8 u8(qsizetype at) const { return *check(at, 1); }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(check(at, 2)); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(check(at, 4)); }
    double f64(qsizetype at) const { return std::bit_cast<double>(qFromLittleEndian<quint64>(check(at, 8))); }

private:
    const uchar *check(qsizetype at, qsizetype n) const
    {
        // Checking n against the size minus at avoids computing at + n, which could overflow.
        if (at < 0 || n > m_size - at)
            damaged(QStringLiteral("ein Datensatz ist zu kurz"));
        return m_data + at;
    }

    const uchar *m_data = nullptr;
    qsizetype m_size = 0;
};

struct Record
{
    quint16 type = 0;
    Body body;
};

// The records of the stream from a given offset on.
class RecordStream
{
public:
    // Keeps a reference to the stream, which must outlive the RecordStream; in Biff8Reader it is
    // the member m_stream.
    RecordStream(const QByteArray &stream, qsizetype offset) : m_stream(stream), m_pos(offset) {}

    // False at the end of the stream; throws when a record reaches past it.
    bool next(Record &record)
    {
        if (m_pos >= m_stream.size())
            return false;
        if (m_stream.size() - m_pos < 4)
            damaged(QStringLiteral("die Datei ist abgeschnitten"));
        const auto *head = reinterpret_cast<const uchar *>(m_stream.constData()) + m_pos;
        record.type = qFromLittleEndian<quint16>(head);
        const quint16 size = qFromLittleEndian<quint16>(head + 2);
        // The size is 16 bits, so one record body holds at most 65535 bytes.
        if (size > m_stream.size() - m_pos - 4)
            damaged(QStringLiteral("die Datei ist abgeschnitten"));
        record.body = Body(head + 4, size);
        m_pos += 4 + size;
        return true;
    }

    // Type of the next record; 0 at the end.
    quint16 peekType() const
    {
        // 0 is no record type handled here, so withContinues stops at the end of the stream.
        if (m_stream.size() - m_pos < 4)
            return 0;
        return qFromLittleEndian<quint16>(m_stream.constData() + m_pos);
    }

    // A record and the CONTINUE records after it.
    QList<Body> withContinues(const Record &first)
    {
        QList<Body> parts{first.body};
        Record r;
        // next can still throw when a CONTINUE record is cut off.
        while (peekType() == kContinue && next(r))
            parts << r.body;
        return parts;
    }

private:
    const QByteArray &m_stream;
    qsizetype m_pos;
};

// Reads data that goes on over CONTINUE records. Characters of a string that cross into the next record
// start there with a new option byte (one- or two-byte form); everything else just goes on.
class ContinuedReader
{
public:
    explicit ContinuedReader(QList<Body> parts, qsizetype start = 0) : m_parts(std::move(parts)), m_pos(start) {}

    bool atEnd()
    {
        skipFinishedParts();
        return m_part >= m_parts.size();
    }

    quint32 bytes(int n)
    {
        // Reads n bytes (at most 4) little-endian, crossing into the next part whenever the
        // current one is used up.
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            skipFinishedParts();
            if (m_part >= m_parts.size())
                damaged(QStringLiteral("ein Text ist abgeschnitten"));
            v |= quint32(m_parts[m_part].data()[m_pos++]) << (8 * i);
        }
        return v;
    }

    void skip(quint64 n)
    {
        while (n > 0) {
            skipFinishedParts();
            if (m_part >= m_parts.size())
                damaged(QStringLiteral("ein Text ist abgeschnitten"));
            const quint64 step = std::min<quint64>(n, quint64(m_parts[m_part].size() - m_pos));
            m_pos += qsizetype(step);
            n -= step;
        }
    }

    // A string with a 16-bit length and option byte, its formatting runs and phonetic data skipped.
    QString string()
    {
        const int length = int(bytes(2));
        const quint8 options = quint8(bytes(1));
        // Flag 0x08 adds a count of formatting runs of 4 bytes each; flag 0x04 adds the size of
        // the phonetic data. Both come after the characters: 3 runs and 10 bytes skip 22 bytes.
        const quint32 runs = (options & 0x08) ? bytes(2) : 0;
        const quint32 extra = (options & 0x04) ? bytes(4) : 0;
        const QString text = chars(length, options & 0x01);
        skip(quint64(runs) * 4 + extra);
        return text;
    }

private:
    void skipFinishedParts()
    {
        // Parts of size 0 are passed over as well.
        while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
            ++m_part;
            m_pos = 0;
        }
    }

    QString chars(int length, bool wide)
    {
        QString text(length, Qt::Uninitialized);
        QChar *out = text.data();
        int done = 0;
        bool first = true;
        while (done < length) {
            // A string whose header ends exactly at a record's end also starts its characters in
            // the next record with an option byte. A later round needs the current part to be used
            // up, because a part may only end on a whole character.
            if (!first || m_pos >= m_parts[m_part].size()) {
                // The characters go on in the next record, which starts with their option byte.
                if (m_part + 1 >= m_parts.size() || (!first && m_pos < m_parts[m_part].size()))
                    damaged(QStringLiteral("ein Text ist abgeschnitten"));
                ++m_part;
                m_pos = 0;
                if (m_parts[m_part].size() < 1)
                    damaged(QStringLiteral("ein Text ist abgeschnitten"));
                // Each part may switch between one- and two-byte form: 10 characters with 4 left
                // in one-byte form, then a wide option byte, read the other 6 from 12 bytes.
                wide = m_parts[m_part].data()[m_pos++] & 0x01;
            }
            first = false;
            const uchar *p = m_parts[m_part].data() + m_pos;
            const qsizetype available = (m_parts[m_part].size() - m_pos) / (wide ? 2 : 1);
            const int n = int(std::min<qsizetype>(available, length - done));
            for (int i = 0; i < n; ++i)
                out[done + i] = wide ? QChar(qFromLittleEndian<quint16>(p + 2 * i)) : QChar(char16_t(p[i]));
            done += n;
            m_pos += qsizetype(n) * (wide ? 2 : 1);
        }
        return text;
    }

    QList<Body> m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos;
};

// A string inside one record: 8- or 16-bit length, option byte, characters.
QString recordString(const Body &body, qsizetype at, bool shortLength)
{
    // BOUNDSHEET names use the 8-bit length, and FORMAT and LABEL texts the 16-bit one.
    const int length = shortLength ? body.u8(at) : body.u16(at);
    const qsizetype optionsAt = at + (shortLength ? 1 : 2);
    const bool wide = body.u8(optionsAt) & 0x01;
    const qsizetype start = optionsAt + 1;
    // Checks that the whole string lies inside the body before any character is read.
    if (qsizetype(length) * (wide ? 2 : 1) > body.size() - start)
        damaged(QStringLiteral("ein Text reicht über seinen Datensatz hinaus"));
    QString text(length, Qt::Uninitialized);
    const uchar *p = body.data() + start;
    for (int i = 0; i < length; ++i)
        text[i] = wide ? QChar(qFromLittleEndian<quint16>(p + 2 * i)) : QChar(char16_t(p[i]));
    return text;
}

void expectBof(const Record &r, quint16 substream)
{
    // Checks in order: record type, then version, then kind of substream, each with its own
    // reason.
    if (r.type != kBof) {
        // BIFF2 to BIFF4 begin with other BOF numbers.
        if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409)
            damaged(QStringLiteral("sie ist in einem alten Excel-Format gespeichert; bitte als Excel 97-2003 oder "
                                   "XLSX speichern"));
        damaged(substream == kGlobalsSubstream ? QStringLiteral("der Anfang der Arbeitsmappe fehlt")
                                               : QStringLiteral("der Anfang eines Blatts fehlt"));
    }
    if (r.body.u16(0) != kBiff8)
        damaged(QStringLiteral("sie ist in einem alten Excel-Format gespeichert; bitte als Excel 97-2003 oder XLSX "
                               "speichern"));
    if (r.body.u16(2) != substream)
        damaged(QStringLiteral("ein Blatt der Arbeitsmappe hat eine unbekannte Art"));
}

// The value of an RK number: a 30-bit integer or the upper bits of a double, perhaps times 100.
double rkValue(quint32 rk)
{
    // With bit 1 set, the arithmetic shift of the signed value gives a 30-bit integer. Otherwise
    // the 30 high bits become the upper half of a double whose lower 32 bits are zero. Bit 0
    // divides by 100: 0x1F6 gives 125, and 0x1F7 gives 1.25.
    double value =
        (rk & 0x02) ? double(std::bit_cast<qint32>(rk) >> 2) : std::bit_cast<double>(quint64(rk & 0xFFFFFFFCu) << 32);
    if (rk & 0x01)
        value /= 100;
    return value;
}

} // namespace

Biff8Reader::Biff8Reader(QByteArray stream) : m_stream(std::move(stream))
{
    RecordStream records(m_stream, 0);
    Record r;
    if (!records.next(r))
        damaged(QStringLiteral("die Arbeitsmappe ist leer"));
    expectBof(r, kGlobalsSubstream);
    QHash<int, QString> formats;
    QList<quint16> xfFormats;
    bool ended = false;
    // Reading stops at the globals' EOF; if the records run out before it, the file is cut off.
    while (!ended && records.next(r)) {
        switch (r.type) {
        case kEof:
            ended = true;
            break;
        case kFilePass:
            damaged(QStringLiteral("sie ist mit einem Kennwort geschützt"));
        case kDateMode:
            // 1 selects the 1904 system; any other value keeps the 1900 system.
            m_date1904 = r.body.u16(0) == 1;
            break;
        case kFormat:
            formats.insert(r.body.u16(0), recordString(r.body, 2, false));
            break;
        case kXf:
            // XF records are counted in file order, so the position in xfFormats is the XF index
            // that cell records refer to.
            xfFormats << r.body.u16(2);
            break;
        case kBoundSheet:
            // Worksheets only; charts, macro sheets and modules hold no cells to read.
            if (r.body.u8(5) == 0)
                m_sheets.append({recordString(r.body, 6, true), r.body.u32(0)});
            break;
        case kSst: {
            // The unique count follows the 4-byte total count; the strings start at byte 8.
            const quint32 unique = r.body.u32(4);
            ContinuedReader sst(records.withContinues(r), 8);
            // The count comes from the file: reserve no more than the data can hold.
            m_strings.reserve(qsizetype(std::min<quint64>(unique, quint64(m_stream.size() / 3))));
            // Stops at the declared count or when the data runs out, whichever comes first;
            // missing strings surface later when a cell refers to them.
            while (quint64(m_strings.size()) < unique && !sst.atEnd())
                m_strings.append(sst.string());
            m_strings.squeeze();
            break;
        }
        default:
            break;
        }
    }
    if (!ended)
        damaged(QStringLiteral("die Datei ist abgeschnitten"));
    // Format codes are looked up only after the EOF, so FORMAT records may come before or after
    // the XFs. A format without a code is judged by its built-in id alone.
    m_dateXfs.reserve(xfFormats.size());
    for (quint16 id : xfFormats)
        m_dateXfs << isDateFormat(id, formats.value(id));
}

QString Biff8Reader::sheetName(int index) const
{
    // An index outside the worksheets gives an empty name.
    return index >= 0 && index < sheetCount() ? m_sheets[index].name : QString();
}

CellValue Biff8Reader::numberCell(quint16 xf, double value) const
{
    // A number with an unknown XF, or with a date format but a serial outside the date range,
    // stays a plain number.
    if (xf < m_dateXfs.size() && m_dateXfs[xf]) {
        const QDateTime dt = fromSerial(value, m_date1904);
        if (dt.isValid())
            return CellValue::ofDate(dt);
    }
    return CellValue::ofNumber(value);
}

Worksheet Biff8Reader::sheet(int index) const
{
    const SheetEntry &entry = m_sheets.at(index);
    // The offset comes from the file and is checked against the stream before any reading starts
    // there.
    if (entry.offset >= quint64(m_stream.size()))
        damaged(QStringLiteral("das Blatt %1 liegt außerhalb der Datei").arg(entry.name));
    Worksheet sheet(entry.name);
    RecordStream records(m_stream, entry.offset);
    Record r;
    if (!records.next(r))
        damaged(QStringLiteral("die Datei ist abgeschnitten"));
    expectBof(r, kWorksheetSubstream);

    int cells = 0;
    // Record rows and columns are 0-based, and Worksheet positions are 1-based. Every call counts
    // toward kMaxSheetCells, empty values and overwritten places included.
    const auto put = [&](int row, int column, const CellValue &value) {
        if (column > kMaxColumn)
            damaged(QStringLiteral("eine Zelle liegt außerhalb des Blatts"));
        if (++cells > kMaxSheetCells)
            damaged(tooManyCellsReason(entry.name));
        sheet.setCell(row + 1, column + 1, value);
    };
    // A formula with a text result: the text follows in a STRING record (row -1: none waits).
    int pendingRow = -1;
    int pendingColumn = 0;
    // Records inside a nested BOF ... EOF are skipped; the sheet ends at the EOF that brings depth
    // back to 0.
    int depth = 1; // embedded charts have their own BOF ... EOF inside the sheet
    while (depth > 0) {
        if (!records.next(r))
            damaged(QStringLiteral("die Datei ist abgeschnitten"));
        if (r.type == kBof) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        const Body &b = r.body;
        switch (r.type) {
        case kLabelSst: {
            const quint32 i = b.u32(6);
            if (i >= quint64(m_strings.size()))
                damaged(missingSharedStringReason(entry.name, b.u16(0) + 1, b.u16(2) + 1, QString::number(i)));
            put(b.u16(0), b.u16(2), CellValue::ofText(m_strings.at(qsizetype(i))));
            break;
        }
        case kLabel:
        case kRString:
            put(b.u16(0), b.u16(2), CellValue::ofText(recordString(b, 6, false)));
            break;
        case kNumber:
            put(b.u16(0), b.u16(2), numberCell(b.u16(4), b.f64(6)));
            break;
        case kRk:
            put(b.u16(0), b.u16(2), numberCell(b.u16(4), rkValue(b.u32(6))));
            break;
        case kMulRk: {
            // Row, first column, (format, RK) per cell, last column.
            if (b.size() < 6 || (b.size() - 6) % 6 != 0)
                damaged(QStringLiteral("ein Datensatz hat eine falsche Länge"));
            const int row = b.u16(0);
            const int first = b.u16(2);
            const qsizetype count = (b.size() - 6) / 6;
            // The last column must match the cell count: 3 cells from column 2 must end at column
            // 4.
            if (b.u16(b.size() - 2) != first + count - 1)
                damaged(QStringLiteral("ein Datensatz hat eine falsche Länge"));
            for (qsizetype i = 0; i < count; ++i)
                put(row, first + int(i), numberCell(b.u16(4 + 6 * i), rkValue(b.u32(6 + 6 * i))));
            break;
        }
        case kBoolErr:
            // An error value reads as an empty cell.
            if (b.u8(7) == 0)
                put(b.u16(0), b.u16(2), CellValue::ofBool(b.u8(6) != 0));
            else
                put(b.u16(0), b.u16(2), CellValue());
            break;
        case kFormula: {
            const int row = b.u16(0);
            const int column = b.u16(2);
            // Any formula drops a text still waiting, so a STRING record only fills the formula
            // just before it.
            pendingRow = -1;
            // The result as last calculated: a number, or a marker 0xFFFF in its top bytes and its kind in
            // the first byte.
            if (b.u16(12) != 0xFFFF) {
                put(row, column, numberCell(b.u16(4), b.f64(6)));
                break;
            }
            switch (b.u8(6)) {
            case 0:
                pendingRow = row;
                pendingColumn = column;
                put(row, column, CellValue()); // checks the place; the text comes with the next STRING
                break;
            case 1:
                // A truth result keeps its value in byte 8.
                put(row, column, CellValue::ofBool(b.u8(8) != 0));
                break;
            default: // error value, empty text
                put(row, column, CellValue());
                break;
            }
            break;
        }
        case kString:
            if (pendingRow >= 0) {
                ContinuedReader text(records.withContinues(r));
                // Written with setCell rather than put, because the formula already counted and
                // checked this place.
                sheet.setCell(pendingRow + 1, pendingColumn + 1, CellValue::ofText(text.string()));
                pendingRow = -1;
            }
            // A STRING record without a formula waiting for it is ignored.
            break;
        default:
            break;
        }
    }
    return sheet;
}
