/*
 * Encodes sheets as a BIFF8 workbook stream. encodeWorkbook first gathers every distinct
 * combination of bold, fill and alignment into an extended format, then writes each sheet's
 * substream (BOF, sizing records, ROW and cell records in blocks of 32 rows, WINDOW2, EOF). While
 * doing so it collects the texts into the shared string table. The globals substream follows:
 * fonts, formats, one BOUNDSHEET per sheet and the SST with its EXTSST index. Finally the sheet
 * substreams are appended behind the globals, and the BOUNDSHEET offsets are patched to point at
 * them.
 */
#include "XlsBiff8.h"

#include <QHash>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>

namespace Biff8 {
namespace {

// Record types.
enum : quint16
{
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kGuts = 0x0080,
    kDefaultRowHeight = 0x0225,
    kWsBool = 0x0081,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kBlank = 0x0201,
    kMulBlank = 0x00BE,
    kWindow2 = 0x023E,
};

// The largest record body that is written; shared string data beyond it goes on in CONTINUE
// records.
constexpr int kMaxRecordData = 8224;
// The format that cells without bold, fill or alignment use; it is written right after the 15
// style formats, and new cell formats are numbered from 16.
constexpr int kDefaultCellXf = 15;
constexpr quint16 kRowHeight = 255; // twips, the height of a row in the default font

// The standard palette, entries 8 to 63.
constexpr std::array<QRgb, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Little-endian record bodies.
class Bytes
{
public:
    // Each writer appends one little-endian value and returns the builder, so a record body is
    // built in one chained expression.
    Bytes &u8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Bytes &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        // The double's bit pattern is written as a 64-bit integer, which keeps the IEEE layout in
        // little-endian order.
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    Bytes &raw(const QByteArray &b)
    {
        m_data.append(b);
        return *this;
    }
    const QByteArray &data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }

private:
    QByteArray m_data;
};

bool fitsOneByte(QStringView text)
{
    // A string takes the one-byte form only when every character is below U+0100.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// The characters of a string: one byte each when every character allows it, else UTF-16LE.
QByteArray characters(QStringView text, bool compressed)
{
    QByteArray out;
    // In the one-byte form only the low byte of each character is kept, so callers pass compressed
    // only when fitsOneByte holds.
    out.reserve(text.size() * (compressed ? 1 : 2));
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        if (!compressed)
            out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A string with a one-byte length (sheet and font names).
QByteArray shortString(const QString &text)
{
    const bool compressed = fitsOneByte(text);
    // The length byte counts characters, not bytes; the flag byte is 0 for one-byte and 1 for
    // two-byte characters.
    return Bytes().u8(quint8(text.size())).u8(compressed ? 0 : 1).raw(characters(text, compressed)).data();
}

class Stream
{
public:
    // Each record is a 4-byte header (type and body size) followed by the body.
    void record(quint16 type, const QByteArray &body)
    {
        Bytes header;
        header.u16(type).u16(quint16(body.size()));
        m_data.append(header.data()).append(body);
    }
    qsizetype size() const { return m_data.size(); }
    QByteArray &data() { return m_data; }

private:
    QByteArray m_data;
};

// The attributes that tell cell formats apart; operator< orders them so they can key a std::map.
struct StyleKey
{
    bool bold;
    quint8 fill;
    XlsAlign align;
    bool operator<(const StyleKey &o) const { return std::tie(bold, fill, align) < std::tie(o.bold, o.fill, o.align); }
};

QByteArray xfBody(quint16 font, quint16 flags, quint8 alignment, quint8 used, quint32 pattern, quint16 colors)
{
    // The 20-byte XF body: font index, number format 0, flags, alignment, two zero bytes, the
    // attribute-used byte, zero borders, pattern and colour indices.
    return Bytes()
        .u16(font)
        .u16(0)
        .u16(flags)
        .u8(alignment)
        .u8(0)
        .u8(0)
        .u8(used)
        .u32(0)
        .u32(pattern)
        .u16(colors)
        .data();
}

// A cell format that differs from the default cell format in the attributes that are set.
QByteArray cellXf(const StyleKey &key)
{
    constexpr quint8 kBottom = 0x20;
    constexpr quint16 kNoPatternColors = 64 | (65 << 7); // system foreground and background
    // used marks the attribute groups this format sets itself: the font when bold, alignment when
    // not General, and the fill when there is one.
    quint8 used = 0;
    if (key.bold)
        used |= 0x08;
    if (key.align != XlsAlign::General)
        used |= 0x10;
    quint32 pattern = 0;
    quint16 colors = kNoPatternColors;
    if (key.fill) {
        used |= 0x40;
        pattern = quint32(1) << 26; // solid
        // The fill's palette index goes into the low 7 bits as the pattern foreground, with 64 in
        // the upper bits as the background; fill 13 gives 13 | 8192 = 8205.
        colors = quint16(key.fill | (64 << 7));
    }
    // Bold cells use font 5, the bold font record that encodeWorkbook writes fifth.
    return xfBody(key.bold ? 5 : 0, 0x0001, quint8(kBottom | quint8(key.align)), used, pattern, colors);
}

// Collects the distinct texts in order of first use. total counts every use: adding "a", "b", "a"
// returns 0, 1, 0 and leaves total 3 with two unique strings.
struct SharedStrings
{
    QStringList unique;
    QHash<QString, quint32> index;
    quint32 total = 0;

    quint32 add(const QString &text)
    {
        ++total;
        const auto it = index.constFind(text);
        if (it != index.constEnd())
            return *it;
        const quint32 i = quint32(unique.size());
        unique << text;
        index.insert(text, i);
        return i;
    }
};

// SST and CONTINUE records; a string that does not fit goes on in the next record, which then starts
// with the string's option byte again. Writes EXTSST with the position of every dsst-th string.
void writeSharedStrings(Stream &out, const SharedStrings &sst)
{
    // Strings per EXTSST bucket: at least 8, and enough for at most about 128 buckets; 2000
    // strings give (2000 + 127) / 128 = 16.
    const int perBucket = std::max(8, int((sst.unique.size() + 127) / 128));
    QList<std::pair<quint32, quint16>> buckets; // stream position, offset within its record
    // The stream position at which the current record starts; EXTSST entries are computed from it.
    qsizetype recordStart = out.size();
    quint16 recordType = kSst;
    Bytes body;
    body.u32(sst.total).u32(quint32(sst.unique.size()));
    // Writes the body built so far; every later record of the table is a CONTINUE.
    const auto flush = [&] {
        out.record(recordType, body.data());
        recordType = kContinue;
        recordStart = out.size();
        body = Bytes();
    };
    for (qsizetype i = 0; i < sst.unique.size(); ++i) {
        const QString &text = sst.unique[i];
        const bool compressed = fitsOneByte(text);
        const int charSize = compressed ? 1 : 2;
        // The header and at least one character stay together.
        if (body.size() + 3 + charSize > kMaxRecordData)
            flush();
        // Each bucket records where its first string starts: the stream position after the 4-byte
        // record header, and the offset within the record including that header. Both are taken
        // from the globals stream, which opens the final workbook stream, so they are absolute.
        if (i % perBucket == 0)
            buckets.append({quint32(recordStart + 4 + body.size()), quint16(4 + body.size())});
        body.u16(quint16(text.size())).u8(compressed ? 0 : 1);
        QByteArray chars = characters(text, compressed);
        for (;;) {
            // The room left is rounded down to whole characters, so a two-byte character is never
            // split; with 8221 bytes used and wide text, room is 2.
            const qsizetype room = (kMaxRecordData - body.size()) / charSize * charSize;
            body.raw(chars.left(room));
            chars.remove(0, std::min(room, chars.size()));
            if (chars.isEmpty())
                break;
            flush();
            // A continued string carries its option byte again at the start of the new record, but
            // not its length.
            body.u8(compressed ? 0 : 1);
        }
    }
    // Writes the last record, which also holds just the 8-byte count header when there are no
    // strings.
    flush();
    Bytes ext;
    ext.u16(quint16(perBucket));
    for (const auto &[position, offset] : buckets)
        ext.u32(position).u16(offset).u16(0);
    out.record(kExtSst, ext.data());
}

QByteArray bof(quint16 kind)
{
    // Version 0x0600 marks BIFF8; kind is 0x0005 for the globals and 0x0010 for a worksheet, the
    // values the reader checks.
    return Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x0006).data();
}

void writeSheet(Stream &out, const XlsSheet &sheet, bool selected, const std::map<StyleKey, int> &xfs,
                SharedStrings &sst)
{
    out.record(kBof, bof(0x0010));
    int maxLevel = 0;
    for (const auto &[row, level] : sheet.outlineLevels())
        maxLevel = std::max(maxLevel, level);
    // Without outline levels the gutter is zero; with a deepest level of 2 it is 15 + 14 * 2 = 43
    // wide with 3 levels.
    out.record(kGuts, Bytes()
                          .u16(maxLevel ? quint16(15 + 14 * maxLevel) : 0)
                          .u16(0)
                          .u16(maxLevel ? quint16(maxLevel + 1) : 0)
                          .u16(0)
                          .data());
    out.record(kDefaultRowHeight, Bytes().u16(0).u16(kRowHeight).data());
    // Automatic page breaks, outline symbols, summary columns right; summary rows below when asked.
    out.record(kWsBool, Bytes().u16(quint16(0x0481 | (sheet.summaryRowsBelow() ? 0x0040 : 0))).data());
    out.record(kDefColWidth, Bytes().u16(8).data());
    // Columns are 1-based in XlsSheet and 0-based in the file; each COLINFO covers one column and
    // uses the default cell format.
    for (const auto &[column, width] : sheet.columnWidths())
        out.record(kColInfo, Bytes()
                                 .u16(quint16(column - 1))
                                 .u16(quint16(column - 1))
                                 .u16(quint16(width))
                                 .u16(kDefaultCellXf)
                                 .u16(0)
                                 .u16(0)
                                 .data());

    const auto &rows = sheet.rows();
    int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    // Only rows with cells count for the extent; rows and cells are sorted maps, so begin and
    // rbegin give the smallest and largest column.
    for (const auto &[r, row] : rows) {
        if (row.empty())
            continue;
        if (lastRow < 0) {
            firstRow = r;
            firstColumn = row.begin()->first;
            lastColumn = row.rbegin()->first;
        }
        lastRow = r;
        firstColumn = std::min(firstColumn, row.begin()->first);
        lastColumn = std::max(lastColumn, row.rbegin()->first);
    }
    Bytes dims;
    if (lastRow < 0)
        dims.u32(0).u32(0).u16(0).u16(0).u16(0);
    else
        dims.u32(quint32(firstRow - 1))
            .u32(quint32(lastRow))
            .u16(quint16(firstColumn - 1))
            .u16(quint16(lastColumn))
            .u16(0);
    out.record(kDimensions, dims.data());

    // Every row that has cells or an outline level gets a ROW record; rows go in blocks of 32, each
    // block's ROW records before its cells.
    std::map<int, int> rowLevels;
    for (const auto &[r, row] : rows)
        if (!row.empty())
            rowLevels[r] = 0;
    // An outline level also gives a ROW record to a row without cells; it replaces the 0 set for
    // rows with cells.
    for (const auto &[r, level] : sheet.outlineLevels())
        rowLevels[r] = level;
    // Cells whose attributes were not gathered as a format (plain ones) fall back to the default
    // cell format 15.
    const auto xfOf = [&xfs](const XlsSheet::Cell &cell) {
        const auto it = xfs.find({cell.bold, cell.fill, cell.align});
        return quint16(it == xfs.end() ? kDefaultCellXf : it->second);
    };
    for (auto block = rowLevels.begin(); block != rowLevels.end();) {
        // The last 1-based row of the block holding this row: row 40 gives (39 / 32) * 32 + 32 =
        // 64, so rows 33 to 64.
        const int blockEnd = (block->first - 1) / 32 * 32 + 32;
        auto end = block;
        for (; end != rowLevels.end() && end->first <= blockEnd; ++end) {
            const auto cells = rows.find(end->first);
            // A row with only an outline level gets 0 and 0 for its column span.
            quint16 colMic = 0, colMac = 0;
            if (cells != rows.end() && !cells->second.empty()) {
                colMic = quint16(cells->second.begin()->first - 1);
                colMac = quint16(cells->second.rbegin()->first);
            }
            out.record(kRow, Bytes()
                                 .u16(quint16(end->first - 1))
                                 .u16(colMic)
                                 .u16(colMac)
                                 .u16(kRowHeight)
                                 .u16(0)
                                 .u16(0)
                                 .u16(quint16(0x0100 | end->second))
                                 .u16(kDefaultCellXf)
                                 .data());
        }
        for (auto it = block; it != end; ++it) {
            const auto cells = rows.find(it->first);
            if (cells == rows.end())
                continue;
            const quint16 r = quint16(it->first - 1);
            const auto &row = cells->second;
            for (auto c = row.begin(); c != row.end();) {
                const XlsSheet::Cell &cell = c->second;
                const quint16 col = quint16(c->first - 1);
                if (cell.kind == XlsSheet::Cell::Kind::Text) {
                    // Adding the text to the shared strings here is what fills the table before
                    // the globals are written.
                    out.record(kLabelSst, Bytes().u16(r).u16(col).u16(xfOf(cell)).u32(sst.add(cell.text)).data());
                    ++c;
                } else if (cell.kind == XlsSheet::Cell::Kind::Number) {
                    out.record(kNumber, Bytes().u16(r).u16(col).u16(xfOf(cell)).f64(cell.number).data());
                    ++c;
                } else {
                    // Neighbouring blank cells share one record.
                    auto runEnd = std::next(c);
                    int next = c->first + 1;
                    while (runEnd != row.end() && runEnd->first == next &&
                           runEnd->second.kind == XlsSheet::Cell::Kind::Blank) {
                        ++runEnd;
                        ++next;
                    }
                    if (next - c->first == 1) {
                        out.record(kBlank, Bytes().u16(r).u16(col).u16(xfOf(cell)).data());
                    } else {
                        Bytes mul;
                        mul.u16(r).u16(col);
                        for (auto b = c; b != runEnd; ++b)
                            mul.u16(xfOf(b->second));
                        // MULBLANK ends with the last column, 0-based: blanks in columns 3 to 5
                        // leave next at 6, giving 4.
                        mul.u16(quint16(next - 2));
                        out.record(kMulBlank, mul.data());
                    }
                    c = runEnd;
                }
            }
        }
        block = end;
    }

    // Grid lines, headers, zeros, default header colour, outline symbols; the first sheet is selected.
    const quint16 window = quint16(0x00B6 | (selected ? 0x0600 : 0));
    // Only the first sheet is marked selected and shown.
    out.record(kWindow2, Bytes().u16(window).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).data());
    out.record(kEof, QByteArray());
}

} // namespace

int paletteIndex(QRgb color)
{
    // The alpha bits are ignored. Black gives 8, and pure red 0xFF0000 gives entry 2 plus 8, that
    // is 10.
    const QRgb rgb = color & 0xFFFFFF;
    for (size_t i = 0; i < kPalette.size(); ++i)
        if (kPalette[i] == rgb)
            return int(i) + 8;
    return 0;
}

QRgb paletteColor(int index)
{
    // Sets alpha to opaque; indices outside 8..63 give 0.
    return index >= 8 && index < 64 ? kPalette[size_t(index - 8)] | 0xFF000000 : 0;
}

// Returns the complete workbook stream, at least 4096 bytes long. The first sheet is the selected
// one.
QByteArray encodeWorkbook(const std::deque<XlsSheet> &sheets)
{
    // Cell formats in order of first use, after the 16 built-in ones.
    std::map<StyleKey, int> xfs;
    QList<StyleKey> xfOrder;
    for (const XlsSheet &sheet : sheets)
        for (const auto &[r, row] : sheet.rows())
            for (const auto &[c, cell] : row) {
                const StyleKey key{cell.bold, cell.fill, cell.align};
                if (!key.bold && !key.fill && key.align == XlsAlign::General)
                    continue;
                // A new key gets the next number after 15: the first styled combination met is 16,
                // the next new one 17. Repeated keys keep their first number.
                if (xfs.emplace(key, kDefaultCellXf + 1 + int(xfOrder.size())).second)
                    xfOrder << key;
            }

    // Sheets first, so the shared strings are known before the globals are written.
    SharedStrings sst;
    QList<QByteArray> sheetStreams;
    for (size_t i = 0; i < sheets.size(); ++i) {
        Stream s;
        // Sheets are written in their own streams; their offsets are only known once the globals
        // are complete.
        writeSheet(s, sheets[i], i == 0, xfs, sst);
        sheetStreams << s.data();
    }

    Stream g;
    g.record(kBof, bof(0x0005));
    g.record(kCodePage, Bytes().u16(1200).data()); // BIFF8 strings are Unicode
    g.record(kWindow1,
             Bytes().u16(0).u16(0).u16(0x3000).u16(0x1E00).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).data());
    // Value 0 selects the 1900 date system.
    g.record(kDateMode, Bytes().u16(0).data());
    // Fonts 0 to 3 are the default font; the index 4 does not exist, so the fifth record is font 5.
    const auto font = [](bool bold) {
        return Bytes()
            .u16(200)
            .u16(0)
            .u16(0x7FFF)
            .u16(bold ? 700 : 400)
            .u16(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .raw(shortString(QStringLiteral("Arial")))
            .data();
    };
    for (int i = 0; i < 4; ++i)
        g.record(kFont, font(false));
    // With four default fonts before it, this record becomes font 5, the font cellXf uses for
    // bold.
    g.record(kFont, font(true));
    // Style formats 0 to 14, the default cell format 15, then the cell formats in use.
    constexpr quint16 kNoPatternColors = 64 | (65 << 7);
    for (int i = 0; i < 15; ++i) {
        // Style formats 1 and 2 use font 1, and 3 and 4 use font 2; all the others use font 0.
        const quint16 f = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        g.record(kXf, xfBody(f, 0xFFF5, 0x20, i == 0 ? 0x00 : 0xF4, 0, kNoPatternColors));
    }
    // The default cell format 15, with the same flags and alignment byte as the formats cellXf
    // builds.
    g.record(kXf, xfBody(0, 0x0001, 0x20, 0x00, 0, kNoPatternColors));
    for (const StyleKey &key : xfOrder)
        g.record(kXf, cellXf(key));
    g.record(kStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).data()); // built-in "Normal" on format 0
    QList<qsizetype> sheetOffsetFields;
    for (const XlsSheet &sheet : sheets) {
        // Remembers where the sheet's offset field lies: the record start plus its 4-byte header.
        // The offset is written as 0 here and patched below.
        sheetOffsetFields << g.size() + 4;
        g.record(kBoundSheet, Bytes().u32(0).u8(0).u8(0).raw(shortString(sheet.name())).data());
    }
    writeSharedStrings(g, sst);
    g.record(kEof, QByteArray());

    QByteArray stream = g.data();
    for (qsizetype i = 0; i < sheetStreams.size(); ++i) {
        // Each sheet's offset is the stream length just before its substream is appended, so it
        // points at that sheet's BOF.
        qToLittleEndian(quint32(stream.size()), stream.data() + sheetOffsetFields[i]);
        stream.append(sheetStreams[i]);
    }
    // Some readers want a workbook stream of at least 4096 bytes (outside the compound file's short
    // streams); the padding follows the last EOF record and is never read.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

} // namespace Biff8
