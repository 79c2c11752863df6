#include "TestSupport.h"
#include "platform/workbook/XlsBiff8Reader.h"
#include "platform/workbook/XlsWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <bit>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZF_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZF_ASAN_HEAP 1
#endif
#endif
#ifdef ZF_ASAN_HEAP
// The sanitizer's runtime keeps its own heap; GCC ships no header for this part of its interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Hand-made BIFF8 records, little-endian.
QByteArray u8(quint8 v)
{
    return QByteArray(1, char(v));
}
QByteArray u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
QByteArray f64(double v)
{
    char b[8];
    qToLittleEndian(std::bit_cast<quint64>(v), b);
    return QByteArray(b, 8);
}
QByteArray rec(quint16 type, const QByteArray &body)
{
    return u16(type) + u16(quint16(body.size())) + body;
}
QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    return rec(0x0809, u16(version) + u16(kind) + QByteArray(12, '\0'));
}
QByteArray eof()
{
    return rec(0x000A, QByteArray());
}
// A one-byte-form string with a 16-bit length.
QByteArray str16(const QByteArray &latin1)
{
    return u16(quint16(latin1.size())) + u8(0) + latin1;
}
QByteArray cell(quint16 row, quint16 column, quint16 xf = 15)
{
    return u16(row) + u16(column) + u16(xf);
}
QByteArray labelSst(quint16 row, quint16 column, quint32 index)
{
    return rec(0x00FD, cell(row, column) + u32(index));
}
QByteArray number(quint16 row, quint16 column, double v, quint16 xf = 15)
{
    return rec(0x0203, cell(row, column, xf) + f64(v));
}

// A workbook stream: BOF, the given global records, one BOUNDSHEET per sheet (worksheets unless the type
// says otherwise), EOF, then each sheet's BOF, records and EOF.
struct SheetSpec
{
    QByteArray name;
    QByteArray records;
    quint8 type = 0;
};
QByteArray workbook(const QByteArray &globals, const QList<SheetSpec> &sheets)
{
    qsizetype globalsSize = bof(5).size() + globals.size() + eof().size();
    for (const SheetSpec &s : sheets)
        globalsSize += rec(0x0085, u32(0) + u8(0) + u8(s.type) + u8(quint8(s.name.size())) + u8(0) + s.name).size();
    QByteArray head = bof(5) + globals;
    QByteArray tail;
    for (const SheetSpec &s : sheets) {
        head += rec(0x0085, u32(quint32(globalsSize + tail.size())) + u8(0) + u8(s.type) + u8(quint8(s.name.size())) +
                                u8(0) + s.name);
        tail += bof(0x0010) + s.records + eof();
    }
    return head + eof() + tail;
}

// Shared strings: the SST record's count, then the strings' bytes split into SST and CONTINUE records at
// the given cut points.
QByteArray sst(quint32 unique, const QByteArray &strings, const QList<int> &cuts = {})
{
    QByteArray out;
    int from = 0;
    bool firstRecord = true;
    QList<int> ends = cuts;
    ends << int(strings.size());
    for (int end : ends) {
        const QByteArray part = strings.mid(from, end - from);
        out += firstRecord ? rec(0x00FC, u32(unique) + u32(unique) + part) : rec(0x003C, part);
        firstRecord = false;
        from = end;
    }
    return out;
}

// The records our reader takes, each once, with the details that trip readers up: strings whose
// characters cross into a CONTINUE record and change from one- to two-byte form there, rich text and
// phonetic data to skip, RK numbers in their four forms, a formula per result kind, an embedded chart, a
// chart sheet, a date format of its own and the 1904 date system.
TEST(Biff8Reader, EveryCellRecord)
{
    QByteArray strings = str16("Kind") +                       // 0
                         u16(6) + u8(0) + QByteArray("Stra") + // 1: "Straße", crossing into CONTINUE
                         u8(1) +
                         QByteArray("\xDF\x00"
                                    "e\x00",
                                    4) + // two-byte form from here
                         u16(3) +
                         u8(0x0C) + u16(1) + u32(2) + QByteArray("Abc") + u32(0) + QByteArray("xy");
    const int cut = int(str16("Kind").size()) + 3 + 4;
    const QByteArray formatAndXfs = rec(0x041E, u16(170) + str16("dd/mm/yyyy")) +
                                    rec(0x00E0, u16(0) + u16(0) + QByteArray(16, '\0')) +  // xf 0: General
                                    rec(0x00E0, u16(0) + u16(170) + QByteArray(16, '\0')); // xf 1: own date format
    const QByteArray globals = rec(0x0022, u16(1)) + formatAndXfs + sst(3, strings, {cut});
    // RK: integer, integer/100, double, double/100
    const quint32 rkInt = (quint32(std::bit_cast<quint32>(qint32(-123))) << 2) | 0x02;
    const quint32 rkCent = (quint32(1234) << 2) | 0x03;
    const quint32 rkDouble = quint32(std::bit_cast<quint64>(2.5) >> 32);
    const quint32 rkDoubleCent = quint32(std::bit_cast<quint64>(150.0) >> 32) | 0x01;
    const QByteArray cells =
        labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2) + rec(0x0204, cell(0, 3) + str16("direkt")) +
        number(1, 0, 42) + number(1, 1, 38417, 1) + // 1904 system: 07.03.2009
        rec(0x027E, cell(1, 2) + u32(rkInt)) +
        rec(0x00BD,
            u16(2) + u16(4) + u16(15) + u32(rkCent) + u16(15) + u32(rkDouble) + u16(15) + u32(rkDoubleCent) + u16(6)) +
        rec(0x0205, cell(3, 0) + u8(1) + u8(0)) + rec(0x0205, cell(3, 1) + u8(7) + u8(1)) +
        // formulas: number; text (then a SHRFMLA before its STRING); truth value; error
        rec(0x0006, cell(4, 0) + f64(3) + u16(0) + u32(0) + u16(0)) +
        rec(0x0006, cell(4, 1) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0)) +
        rec(0x04BC, QByteArray(10, '\0')) + rec(0x0207, str16("Wei")) +
        rec(0x0006, cell(4, 2) + u8(1) + u8(0) + u8(1) + QByteArray(3, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0)) +
        rec(0x0006, cell(4, 3) + u8(2) + u8(0) + u8(7) + QByteArray(3, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0)) +
        // an embedded chart's own substream holds no cells of the sheet
        bof(0x0020) + number(9, 9, 1) + eof() + rec(0x0201, cell(7, 7));
    const Biff8Reader reader(workbook(globals, {{"Diagramm", QByteArray(), 2}, {"Daten", cells}}));

    ASSERT_EQ(reader.sheetCount(), 1);
    EXPECT_EQ(reader.sheetName(0), QStringLiteral("Daten"));
    const Worksheet s = reader.sheet(0);
    EXPECT_EQ(s.cell(1, 1).text, QStringLiteral("Kind"));
    EXPECT_EQ(s.cell(1, 2).text, QStringLiteral("Straße"));
    EXPECT_EQ(s.cell(1, 3).text, QStringLiteral("Abc"));
    EXPECT_EQ(s.cell(1, 4).text, QStringLiteral("direkt"));
    EXPECT_EQ(s.cell(2, 1).toText(), QStringLiteral("42"));
    EXPECT_EQ(s.cell(2, 2).type, CellValue::Type::Date);
    EXPECT_EQ(s.cell(2, 2).toText(), QStringLiteral("07.03.2009"));
    EXPECT_EQ(s.cell(2, 3).number, -123);
    EXPECT_EQ(s.cell(3, 5).number, 12.34);
    EXPECT_EQ(s.cell(3, 6).number, 2.5);
    EXPECT_EQ(s.cell(3, 7).number, 1.5);
    EXPECT_EQ(s.cell(4, 1).toText(), QStringLiteral("WAHR"));
    EXPECT_TRUE(s.cell(4, 2).isEmpty());
    EXPECT_EQ(s.cell(5, 1).number, 3);
    EXPECT_EQ(s.cell(5, 2).text, QStringLiteral("Wei"));
    EXPECT_EQ(s.cell(5, 3).toText(), QStringLiteral("WAHR"));
    EXPECT_TRUE(s.cell(5, 4).isEmpty());
    const UsedRange used = s.usedRange();
    EXPECT_EQ(used.lastRow, 5);
    EXPECT_EQ(used.lastColumn, 7);
}

// Damaged and hostile streams: each gives its German reason, none reads outside its records.
TEST(Biff8Reader, DamagedStreamsGiveTheirReason)
{
    struct Case
    {
        const char *what;
        QByteArray stream;
        const char *reason;
    };
    const QByteArray one = sst(1, str16("a"));
    const Case cases[] = {
        {"empty", QByteArray(), "leer"},
        {"no end", bof(5) + one, "abgeschnitten"},
        {"record past the end", bof(5) + u16(0x00FC) + u16(400) + QByteArray(20, '\0'), "abgeschnitten"},
        {"half a header", bof(5) + QByteArray(3, '\0'), "abgeschnitten"},
        {"Excel 5", bof(5, 0x0500) + eof(), "alten Excel-Format"},
        {"Excel 2", rec(0x0009, u16(2) + u16(0x10)) + eof(), "alten Excel-Format"},
        {"not a BOF", rec(0x0022, u16(0)) + eof(), "Anfang"},
        {"password", bof(5) + rec(0x002F, QByteArray(6, '\0')) + eof(), "Kennwort"},
        {"short XF", bof(5) + rec(0x00E0, u16(0)) + eof(), "zu kurz"},
        {"sheet name past its record", bof(5) + rec(0x0085, u32(0) + u16(0) + u8(200) + u8(0) + "ab") + eof(),
         "reicht über"},
        {"string longer than the table", bof(5) + sst(2, str16("a") + u16(60000) + u8(0) + "xyz") + eof(),
         "abgeschnitten"},
        {"phonetic data past the table", bof(5) + sst(1, u16(1) + u8(0x04) + u32(0x7FFFFFFF) + "a") + eof(),
         "abgeschnitten"},
        {"two-byte character cut in half", bof(5) + sst(1, u16(2) + u8(1) + "a") + eof(), "abgeschnitten"},
        {"globals only, sheet at its BOF", bof(5) + rec(0x0085, u32(0) + u16(0) + u8(1) + u8(0) + "S") + eof(),
         "unbekannte Art"},
        {"sheet beyond the stream", bof(5) + rec(0x0085, u32(999999) + u16(0) + u8(1) + u8(0) + "S") + eof(),
         "außerhalb der Datei"},
        {"text index beyond the table", workbook(one, {{"S", number(0, 0, 1) + labelSst(4, 2, 1)}}),
         "die Zelle C5 im Blatt \"S\" verweist auf den Text Nr. 1, den es nicht gibt"},
        {"short NUMBER", workbook(one, {{"S", rec(0x0203, cell(0, 0))}}), "zu kurz"},
        {"MULRK of odd length", workbook(one, {{"S", rec(0x00BD, u16(0) + u16(0) + u16(15) + u32(2) + u8(0))}}),
         "falsche Länge"},
        {"MULRK with a wrong last column",
         workbook(one, {{"S", rec(0x00BD, u16(0) + u16(0) + u16(15) + u32(2) + u16(9))}}), "falsche Länge"},
        {"column beyond IV", workbook(one, {{"S", number(0, 256, 1)}}), "außerhalb des Blatts"},
        {"LABEL past its record", workbook(one, {{"S", rec(0x0204, cell(0, 0) + u16(50) + u8(1) + "ab")}}),
         "reicht über"},
        {"sheet without end", workbook(one, {{"S", QByteArray()}}).chopped(4), "abgeschnitten"},
    };
    for (const Case &c : cases) {
        try {
            const Biff8Reader reader(c.stream);
            for (int i = 0; i < reader.sheetCount(); ++i)
                reader.sheet(i);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Biff8Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason)))
                << c.what << ": " << e.message().toStdString();
        }
    }
}

// A string table whose count says four thousand million strings reserves only what its data can hold.
TEST(Biff8Reader, StringCountFromTheFileIsNoAllocation)
{
    const Biff8Reader reader(workbook(sst(0xFFFFFFFF, str16("nur")), {{"S", labelSst(0, 0, 0)}}));
    EXPECT_EQ(reader.sheet(0).cell(1, 1).text, QStringLiteral("nur"));
}

// The heap the program holds now (the sanitizer's count in the sanitizer build, else the C library's).
qint64 heapInUse()
{
#ifdef ZF_ASAN_HEAP
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// A table of a million one-character strings (4 MB in the stream) once took 56 bytes a string; the
// reader now holds little more than the characters beside the stream.
TEST(Biff8Reader, MillionsOfShortSharedStringsCostLittleMoreThanTheirBytes)
{
    constexpr int kStrings = 1'000'000;
    // Each as str16 writes it: length 1, the option byte of the one-byte form, the character.
    QByteArray strings(qsizetype(kStrings) * 4, '\0');
    for (qsizetype i = 0; i < kStrings; ++i) {
        strings[4 * i] = 1;
        strings[4 * i + 3] = char('a' + i % 26);
    }
    // CONTINUE records between whole strings, as writers split a table.
    QList<int> cuts;
    for (int at = 8216; at < strings.size(); at += 8216)
        cuts << at;
    const QByteArray stream = workbook(sst(kStrings, strings, cuts), {{"S", labelSst(0, 0, kStrings - 1)}});
    strings.clear();

    const qint64 before = heapInUse();
    const Biff8Reader reader(stream);
    const qint64 held = heapInUse() - before;
    EXPECT_LT(held, 2 * stream.size()) << held / 1024 / 1024 << " MB held for " << stream.size() / 1024 / 1024 << " MB";
    EXPECT_EQ(reader.sheet(0).cell(1, 1).text, QString(QChar('a' + (kStrings - 1) % 26)));
}

// A sheet of more cells than a reader takes is refused with its name, before the cells fill memory.
TEST(Biff8Reader, RefusesASheetOfMoreThanAMillionCells)
{
    // MULRK records of 200 numbers each (the integer 1), row after row.
    QByteArray cells;
    for (int row = 0; row <= kMaxSheetCells / 200; ++row) {
        QByteArray body = u16(quint16(row)) + u16(0);
        for (int column = 0; column < 200; ++column)
            body += u16(15) + u32(0x00000006);
        cells += rec(0x00BD, body + u16(199));
    }
    try {
        Biff8Reader(workbook(QByteArray(), {{"Kinder", cells}})).sheet(0);
        ADD_FAILURE() << "no error";
    } catch (const Biff8Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("das Blatt \"Kinder\" hat mehr als 1.000.000 Zellen"));
    }
}

// Writes a compound file with one stream of that name.
void writeCompound(const QString &path, const char *streamName, const QByteArray &stream)
{
    gsf_init();
    GsfOutput *file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    ASSERT_NE(file, nullptr);
    GsfOutfile *ole = gsf_outfile_msole_new(file);
    GsfOutput *child = gsf_outfile_new_child(ole, streamName, FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    gsf_output_close(file);
    g_object_unref(file);
}

// What the import shows: the file's name and the reason in German.
TEST(XlsReader, MessagesNameTheFileAndTheReason)
{
    ScratchDir dir;
    struct Case
    {
        const char *file;
        const char *stream;
        QByteArray content;
        const char *reason;
    };
    const Case cases[] = {
        {"excel5.xls", "Book", bof(5, 0x0500) + eof(), "alten Excel-Format"},
        {"ohne.xls", "Daten", QByteArray("x"), "enthält keine Arbeitsmappe"},
        {"kaputt.xls", "Workbook", bof(5) + QByteArray(2, '\0'), "abgeschnitten"},
        {"versal.xls", "WORKBOOK", workbook(QByteArray(), {{"S", labelSst(0, 0, 0)}}),
         "die Zelle A1 im Blatt \"S\" verweist auf den Text Nr. 0, den es nicht gibt"},
    };
    for (const Case &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.file));
        writeCompound(path, c.stream, c.content);
        try {
            openWorkbook(path)->sheet(0);
            ADD_FAILURE() << c.file << ": no error";
        } catch (const WorkbookError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datei ") + path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("keine lesbare Excel-Arbeitsmappe")));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

// Every cut and every flipped byte of a workbook we wrote gives a workbook or a WorkbookError, never a
// crash (the sanitizer build checks the reads).
TEST(XlsReader, CutAndFlippedFilesAreReadOrRefused)
{
    ScratchDir dir;
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("Kinder"));
    for (int row = 1; row <= 30; ++row) {
        sheet.setText(row, 1, QStringLiteral("Name %1 ").arg(row) + QString(row * 7, QChar(0x0141)));
        sheet.setNumber(row, 2, row * 1.5);
    }
    const QString good = dir.file(QStringLiteral("gut.xls"));
    wb.save(good);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString bad = dir.file(QStringLiteral("schlecht.xls"));
    const auto tryRead = [&](const QByteArray &content) {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        try {
            const auto reader = openWorkbook(bad);
            for (int i = 0; i < reader->sheetCount(); ++i)
                reader->sheet(i);
        } catch (const WorkbookError &) {
        }
    };
    // About a hundred cuts and four hundred flips, spread over the whole file.
    for (qsizetype cut = 0; cut < bytes.size(); cut += bytes.size() / 100 + 1)
        tryRead(bytes.left(cut));
    for (qsizetype at = 0; at < bytes.size(); at += bytes.size() / 400 + 1) {
        QByteArray flipped = bytes;
        flipped[at] = char(flipped[at] ^ 0xA5);
        tryRead(flipped);
    }
}

// Inputs that once made a reader crash, hang or run away with memory: each reads or is refused.
TEST(XlsReader, RegressionInputs)
{
    const QDir root(QStringLiteral(ZF_REGRESSIONS_DIR));
    int files = 0;
    for (const char *folder : {"xls", "xlsx"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            try {
                const auto reader = openWorkbook(path);
                for (int i = 0; i < reader->sheetCount(); ++i)
                    reader->sheet(i);
            } catch (const WorkbookError &e) {
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            }
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
