// Reading a master-data workbook of 10,000 children, as the import does (the first sheet, every cell
// as text): XLS through our BIFF8 reader against the same rows as XLSX. Prints the time ratio and the
// peak memory of a process that reads each file. The XLS comes from our writer and from LibreOffice
// (which writes other cell records); the XLSX from LibreOffice. Without soffice the benchmark is skipped.
// Then workbooks that are small on disk but large in memory: the peak memory and time of reading (or
// refusing) them.
#include "ProcessStatus.h"
#include "ZipWriter.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XlsWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

namespace {

constexpr int kRows = 10000;

struct Files
{
    QTemporaryDir dir;
    QString ours;  // our writer's XLS
    QString loXls; // LibreOffice's XLS of the same rows
    QString xlsx;  // LibreOffice's XLSX
    bool ok = false;
};

bool convert(const QString &file, const QString &format, const QString &outDir)
{
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                   outDir, file});
    return soffice.waitForFinished(300000) && soffice.exitCode() == 0;
}

// The columns of a master-data export, with texts, numbers and dates as children's data has them.
Files &files()
{
    static Files f;
    static bool made = false;
    if (made)
        return f;
    made = true;
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("Stammdaten"));
    const QStringList header = {QStringLiteral("VOR"),      QStringLiteral("NACH"),      QStringLiteral("GEB"),
                                QStringLiteral("SEX"),      QStringLiteral("KIGA"),      QStringLiteral("KIGABEZ"),
                                QStringLiteral("KIGASEIT"), QStringLiteral("SPRAMU"),    QStringLiteral("SPRAVA"),
                                QStringLiteral("GEBLAND"),  QStringLiteral("FOERDSEIT"), QStringLiteral("NOTIZEN")};
    for (int c = 0; c < header.size(); ++c)
        sheet.setText(1, c + 1, header[c]);
    const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Jonas"), QStringLiteral("Łukasz"),
                               QStringLiteral("Ayşe"), QStringLiteral("Mia"),   QStringLiteral("Ömer")};
    for (int r = 0; r < kRows; ++r) {
        const int row = r + 2;
        sheet.setText(row, 1, first[r % first.size()]);
        sheet.setText(row, 2, QStringLiteral("Nachname%1").arg(r));
        sheet.setText(row, 3, QStringLiteral("%1.%2.20%3").arg(1 + r % 28).arg(1 + r % 12).arg(15 + r % 5));
        sheet.setNumber(row, 4, 1 + r % 2);
        sheet.setNumber(row, 5, 100 + r % 250);
        sheet.setText(row, 6, QStringLiteral("Kita Sonnenschein %1").arg(r % 250));
        sheet.setNumber(row, 7, r % 48);
        sheet.setText(row, 8, r % 3 ? QStringLiteral("Deutsch") : QStringLiteral("Türkisch"));
        sheet.setText(row, 9, r % 4 ? QStringLiteral("Deutsch") : QStringLiteral("Polnisch"));
        sheet.setText(row, 10, QStringLiteral("Deutschland"));
        sheet.setNumber(row, 11, (r % 20) * 0.5);
        if (r % 5 == 0)
            sheet.setText(row, 12, QStringLiteral("Notiz zu Kind %1: kam im Herbst dazu.").arg(r));
    }
    const QString dir = f.dir.path();
    f.ours = dir + QStringLiteral("/stammdaten.xls");
    wb.save(f.ours);
    if (!convert(f.ours, QStringLiteral("xlsx"), dir))
        return f;
    f.xlsx = dir + QStringLiteral("/stammdaten.xlsx");
    if (!convert(f.xlsx, QStringLiteral("xls:MS Excel 97"), dir + QStringLiteral("/lo")))
        return f;
    f.loXls = dir + QStringLiteral("/lo/stammdaten.xls");
    f.ok = QFile::exists(f.xlsx) && QFile::exists(f.loXls);
    return f;
}

// As the import: the first sheet, every used cell as text.
qint64 readAll(const QString &path)
{
    const Worksheet sheet = readFirstSheet(path);
    const UsedRange used = sheet.usedRange();
    qint64 chars = 0;
    for (int row = used.firstRow; row <= used.lastRow; ++row)
        for (int column = used.firstColumn; column <= used.lastColumn; ++column)
            chars += sheet.cell(row, column).toText().size();
    return chars;
}

double secondsToRead(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(readAll(path));
    return double(timer.nsecsElapsed()) / 1e9;
}

// Peak resident size, in MB, of a process that reads the file (or nothing, for an empty path).
double peakMbOfReading(const QString &path)
{
    const double kb = PeakKbOfChild({QStringLiteral("--read-workbook"), path}, 300000);
    return kb < 0 ? -1 : kb / 1024;
}

void BM_MasterDataXlsAgainstXlsx(benchmark::State &state)
{
    Files &f = files();
    if (!f.ok) {
        state.SkipWithError("soffice is missing or could not convert the workbook");
        return;
    }
    double ours = 0, lo = 0, xlsx = 0;
    for (auto _ : state) {
        const double a = secondsToRead(f.ours);
        const double b = secondsToRead(f.loXls);
        const double c = secondsToRead(f.xlsx);
        ours += a;
        lo += b;
        xlsx += c;
        state.SetIterationTime(std::max(a, b));
    }
    const double n = double(state.iterations());
    state.counters["xls_ours_ms"] = ours / n * 1000;
    state.counters["xls_libreoffice_ms"] = lo / n * 1000;
    state.counters["xlsx_ms"] = xlsx / n * 1000;
    // At most 1.5 wanted.
    state.counters["time_xls_to_xlsx"] = std::max(ours, lo) / xlsx;
    // At most 50 MB wanted for the XLS.
    state.counters["peak_MB_xls_ours"] = peakMbOfReading(f.ours);
    state.counters["peak_MB_xls_libreoffice"] = peakMbOfReading(f.loXls);
    state.counters["peak_MB_xlsx"] = peakMbOfReading(f.xlsx);
    state.counters["peak_MB_no_reading"] = peakMbOfReading(QString());
}
BENCHMARK(BM_MasterDataXlsAgainstXlsx)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray biffRecord(quint16 type, const QByteArray &body)
{
    return le16(type) + le16(quint16(body.size())) + body;
}

// An XLS whose shared-string table holds 16 million one-character strings (62.5 MB) and whose one sheet
// has one cell.
QString manyStringsXls(const QString &dir)
{
    constexpr quint32 kStrings = 16'000'000;
    const QByteArray bof = biffRecord(0x0809, le16(0x0600) + le16(5) + QByteArray(12, '\0'));
    const QByteArray eof = biffRecord(0x000A, QByteArray());
    QByteArray table;
    table.reserve(qsizetype(kStrings) * 4 + 8);
    for (quint32 i = 0; i < kStrings; ++i)
        table += le16(1) + QByteArray(1, '\0') + QByteArray(1, char('a' + i % 26));
    QByteArray sst;
    // The SST record, then CONTINUE records of whole strings.
    constexpr int kPart = 8216;
    QByteArray count(8, '\0');
    qToLittleEndian(kStrings, count.data());
    qToLittleEndian(kStrings, count.data() + 4);
    sst += biffRecord(0x00FC, count + table.left(kPart));
    for (qsizetype at = kPart; at < table.size(); at += kPart)
        sst += biffRecord(0x003C, table.mid(at, kPart));
    table.clear();
    const QByteArray sheetName = "S";
    const QByteArray sheet = [&] {
        QByteArray cell = le16(0) + le16(0) + le16(15) + QByteArray(4, '\0');
        return biffRecord(0x0809, le16(0x0600) + le16(0x0010) + QByteArray(12, '\0')) + biffRecord(0x00FD, cell) + eof;
    }();
    const qsizetype boundSheetSize = 4 + 8 + sheetName.size();
    const qsizetype sheetAt = bof.size() + sst.size() + boundSheetSize + eof.size();
    QByteArray boundSheet(4, '\0');
    qToLittleEndian(quint32(sheetAt), boundSheet.data());
    boundSheet += QByteArray(2, '\0') + QByteArray(1, char(sheetName.size())) + QByteArray(1, '\0') + sheetName;
    const QByteArray stream = bof + sst + biffRecord(0x0085, boundSheet) + eof + sheet;

    const QString path = dir + QStringLiteral("/texte.xls");
    gsf_init();
    GsfOutput *file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfOutfile *ole = gsf_outfile_msole_new(file);
    GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    gsf_output_close(file);
    g_object_unref(file);
    return path;
}

// An XLSX of a few hundred kilobytes whose sheet holds the given number of number cells.
QString manyCellsXlsx(const QString &dir, int cells)
{
    ZipWriter zip;
    zip.addFile(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"Zahlen\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.addFile(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    QByteArray row = "<row>";
    for (int c = 0; c < 1000; ++c)
        row += "<c><v>1</v></c>";
    row += "</row>";
    QByteArray sheet = "<worksheet><sheetData>";
    sheet.reserve(row.size() * (cells / 1000) + 64);
    for (int r = 0; r < cells / 1000; ++r)
        sheet += row;
    sheet += "</sheetData></worksheet>";
    zip.addFile(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    const QString path = dir + QStringLiteral("/zahlen%1.xlsx").arg(cells);
    zip.save(path);
    return path;
}

// Peak memory and time of a fresh process reading (or refusing) each workbook.
void BM_SmallFilesLargeInMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString strings = manyStringsXls(dir.path());
    const QString cellsAtLimit = manyCellsXlsx(dir.path(), kMaxSheetCells);
    const QString cellsOver = manyCellsXlsx(dir.path(), 4'000'000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        state.counters["peak_MB_xls_16M_strings"] = peakMbOfReading(strings);
        state.counters["peak_MB_xlsx_1M_cells"] = peakMbOfReading(cellsAtLimit);
        state.counters["ms_xlsx_1M_cells"] = double(timer.restart());
        state.counters["peak_MB_xlsx_4M_cells_refused"] = peakMbOfReading(cellsOver);
        state.counters["ms_xlsx_4M_cells_refused"] = double(timer.elapsed());
        state.counters["peak_MB_no_reading"] = peakMbOfReading(QString());
    }
    state.counters["file_MB_xls_16M_strings"] = double(QFileInfo(strings).size()) / (1 << 20);
    state.counters["file_kB_xlsx_4M_cells"] = double(QFileInfo(cellsOver).size()) / 1024;
}
BENCHMARK(BM_SmallFilesLargeInMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read-workbook") == 0) {
        QCoreApplication app(argc, argv);
        try {
            // An empty name: the process alone, for comparison.
            if (argv[2][0] != '\0' && readAll(QFile::decodeName(argv[2])) == 0)
                return 1;
        } catch (const WorkbookError &e) {
            // A refusal is what a workbook beyond the limits should get; its peak is measured all the same.
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
        std::printf("%lld\n", static_cast<long long>(ProcessStatusKb("VmHWM")));
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
