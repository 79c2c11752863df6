// Writes the seed corpus of every fuzz target with the project's own writers:
//   zf_fuzz_seeds <folder>   (one subfolder per target; the folder must not exist yet)
// The INI, test definition and RTF seeds, two pictures and a sound come from the demo content; clips,
// archives and workbooks from the content tools and our writers, kept small so that the fuzzers stay fast.
#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "DemoContent.h"
#include "JpegWriter.h"
#include "OggVorbisWriter.h"
#include "ZipWriter.h"
#include "admin/BackupFile.h"
#include "foundation/Secrets.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"
#include "platform/SqliteConnection.h"
#include "platform/SwfWriter.h"
#include "platform/workbook/XlsWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

// Absolute output folder, set once in main before writeSeeds runs; seed builds every path under
// it, so no path depends on the working directory.
QString g_out;

// Writes one seed into the subfolder named after its fuzz target and creates that subfolder on
// first use; a second seed with the same target and name lands on the same path.
void seed(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QString::fromLatin1(target);
    QDir().mkpath(dir);
    ContentFiles::write(dir + QLatin1Char('/') + name, bytes);
}

// Copies the files of a demo folder that match the pattern into a target's seeds, smallest first.
void seedsFrom(const QString &folder, const QString &pattern, const char *target, int most)
{
    QFileInfoList files;
    // Subdirectories makes the walk recursive, so the pattern matches at any depth below folder.
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next());
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) { return a.size() < b.size(); });
    // Only the file name is kept, so matches with the same name in different subfolders overwrite
    // each other; with most = 8 and ten matching files, the eight smallest are kept.
    for (int i = 0; i < files.size() && i < most; ++i)
        seed(target, files[i].fileName(), ContentFiles::read(files[i].filePath()));
}

// Draws a red disc on white, inset two pixels on each side (size 16 gives a 12×12 ellipse at 2,2),
// always in RGB32, then converts it; the grey seed is the same drawing turned into Grayscale8.
QImage picture(int size, QImage::Format format)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.drawEllipse(2, 2, size - 4, size - 4);
    painter.end();
    return image.convertToFormat(format);
}

// Writes 2205 × channels samples of a sine with amplitude 8000 and a step of 0.06 radians per
// sample, which at 22050 Hz is a tenth of a second for either channel count; the two callers pass
// different serials.
QByteArray tone(int channels, int serial)
{
    std::vector<qint16> samples;
    for (int i = 0; i < 2205 * channels; ++i)
        samples.push_back(qint16(8000 * std::sin(i * 0.06)));
    return encodeOggVorbis(samples, channels, 22050, serial);
}

// Builds the same two-frame clip on each call, so the three SWF seeds differ only in the
// compression given to finish.
QByteArray clip(SwfWriter::Compression compression)
{
    SwfWriter swf(8, 320, 240, 12);
    swf.setBackground(0x336699);
    swf.showFrame();
    swf.showFrame();
    return swf.finish(compression);
}

// Two sheets with rows and columns counted from 1: a bold header A1:C1, names with letters code
// page 1252 lacks (Ł, ş) and an en dash, a whole and a negative fractional number, and gaps such
// as B3 left empty.
XlsWorkbook workbook()
{
    XlsWorkbook wb;
    XlsSheet &data = wb.addSheet(QStringLiteral("Stammdaten"));
    const QStringList header = {QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB")};
    for (int c = 0; c < header.size(); ++c)
        data.setText(1, c + 1, header[c]);
    data.setText(2, 1, QStringLiteral("Łukasz"));
    data.setText(2, 2, QStringLiteral("Weiß–Schmidt"));
    data.setNumber(2, 3, 43600);
    data.setText(3, 1, QStringLiteral("Ayşe"));
    data.setNumber(3, 3, -1.25);
    data.setBold(XlsRange::fromA1(QStringLiteral("A1:C1")));
    wb.addSheet(QStringLiteral("Liste")).setText(1, 1, QStringLiteral("Eintrag"));
    return wb;
}

// The smallest XLSX the reader takes in full: shared strings, styles with a date format, a formula.
QByteArray xlsx()
{
    ZipWriter zip;
    zip.addFile(
        QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.addFile(QStringLiteral("_rels/.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The r:id s1 matches the Id of the worksheet relationship below, which points this sheet at
    // worksheets/sheet1.xml.
    zip.addFile(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr/>"
                "<sheets><sheet name=\"Kinder\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>");
    const char *rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    zip.addFile(QStringLiteral("xl/_rels/workbook.xml.rels"),
                QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"s1\" Type=\"") +
                    rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"s2\" Type=\"" + rel +
                    "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"s3\" Type=\"" + rel +
                    "styles\" Target=\"styles.xml\"/></Relationships>");
    // The second string is split into the runs Wei and ß and followed by a phonetic rPh part.
    zip.addFile(QStringLiteral("xl/sharedStrings.xml"),
                "<sst><si><t>VOR</t></si><si><r><t>Wei</t></r><r><t>ß</t></r><rPh><t>x</t></rPh></si></sst>");
    // The second xf uses custom format 164, dd/mm/yyyy; cell A2 has style index 1, so its 43600
    // sits under a date format.
    zip.addFile(QStringLiteral("xl/styles.xml"),
                "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
                "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
    // A1 and B1 refer to shared strings 0 and 1, B2 is a boolean, C2 a formula 1+2 with cached
    // value 3, D2 an inline string.
    zip.addFile(QStringLiteral("xl/worksheets/sheet1.xml"),
                "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                "</row><row r=\"2\"><c r=\"A2\" s=\"1\"><v>43600</v></c><c r=\"B2\" t=\"b\"><v>1</v></c>"
                "<c r=\"C2\"><f>1+2</f><v>3</v></c><c r=\"D2\" t=\"inlineStr\"><is><t>Süd</t></is></c></row>"
                "</sheetData></worksheet>");
    return zip.finish();
}

// Builds the demo content inside a scratch folder removed when this returns, then writes each
// target's seeds from it and from the writers below.
void writeSeeds(const QByteArray &password)
{
    QTemporaryDir scratch;
    const QString demo = scratch.filePath(QStringLiteral("demo"));
    DemoContent::build(demo, password);
    // config and media are folders under demo, named by the two archive names with their last four
    // characters dropped.
    const QString config = demo + QLatin1Char('/') + QString::fromLatin1(DemoContent::kConfigArchive).chopped(4);
    const QString media = demo + QLatin1Char('/') + QString::fromLatin1(DemoContent::kMediaArchive).chopped(4);
    seedsFrom(config, QStringLiteral("*.ini"), "ini", 8);
    seedsFrom(demo, QStringLiteral("zunderfeld.ini"), "ini", 1);
    // testdef takes up to twelve config INI files; ini takes up to eight plus zunderfeld.ini found
    // anywhere under demo.
    seedsFrom(config, QStringLiteral("*.ini"), "testdef", 12);
    // The report's templates: read (rtf), and laid out and drawn (report). Lists, leaders and the paragraph
    // properties of pages, as word processors write them.
    const QByteArray lists =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc23{\\leveltext\\'01\\u61623 ?;}\\f0}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\widowctrl"
        "\\pard\\keepn\\s1\\sb480 Kopf\\par\\pard\\ls1\\ilvl0\\contextualspace{\\listtext 1.\\tab}eins\\par"
        "\\pard\\ls1\\ilvl1{\\listtext\\pard\\plain \\u61623\\'3f\\tab}zwei\\par"
        "\\pard\\tldot\\tqr\\tx8504 Wortschatz\\tab 7\\par}";
    // Both targets get the same four smallest templates and the list seed.
    for (const char *target : {"rtf", "report"}) {
        seedsFrom(config, QStringLiteral("*.rtf"), target, 4);
        seed(target, QStringLiteral("lists.rtf"), lists);
    }
    seedsFrom(media, QStringLiteral("*.jpg"), "jpeg", 2);
    seedsFrom(media, QStringLiteral("*.ogg"), "ogg", 1);

    const QByteArray jpeg = encodeJpeg(picture(16, QImage::Format_RGB32));
    seed("jpeg", QStringLiteral("colour.jpg"), jpeg);
    seed("jpeg", QStringLiteral("grey.jpg"), encodeJpeg(picture(12, QImage::Format_Grayscale8), 60));
    seed("ogg", QStringLiteral("mono.ogg"), tone(1, 7));
    seed("ogg", QStringLiteral("stereo.ogg"), tone(2, 8));
    seed("swf", QStringLiteral("plain.swf"), clip(SwfWriter::Plain));
    seed("swf", QStringLiteral("zlib.swf"), clip(SwfWriter::Zlib));
    seed("swf", QStringLiteral("lzma.swf"), clip(SwfWriter::Lzma));

    // Archives: plain and encrypted entries, stored and deflated, and a content archive as packed.
    const QByteArray text = "[general]\r\nslot1=Wortschatz\r\n\r\n[TEST1]\r\ntitle=Demo\r\npart1=WS\r\n";
    // One pass without a password, one with it; the backslash in f\klein.jpg matches the entry
    // names the content target builds, while the nested archive below uses a forward slash.
    for (const QByteArray &pw : {QByteArray(), password}) {
        ZipWriter zip(pw, 3);
        zip.addFile(QStringLiteral("tests.ini"), text);
        zip.addFile(QStringLiteral("f\\klein.jpg"), jpeg);
        seed("zip", pw.isEmpty() ? QStringLiteral("plain.zip") : QStringLiteral("encrypted.zip"), zip.finish());
    }
    // An archive inside another, as update packages carry their payload.
    {
        ZipWriter inner(password, 5);
        inner.addFile(QStringLiteral("tests.ini"), text);
        inner.addFile(QStringLiteral("f/klein.jpg"), jpeg);
        ZipWriter outer(password, 7);
        outer.addFile(QStringLiteral("content.zip"), inner.finish());
        outer.addFile(QStringLiteral("content.sha"), "paket.zip\r\n0123456789ABCDEF0123456789ABCDEF01234567\r\n");
        seed("zip", QStringLiteral("nested.zip"), outer.finish());
    }
    const QString packed = scratch.filePath(QStringLiteral("content"));
    ContentFiles::write(packed + QStringLiteral("/tests.ini"), text);
    // liste.txt is code page 1252 with both CRLF and LF line ends and no final line break.
    ContentFiles::write(packed + QStringLiteral("/f/liste.txt"), Cp1252::encode(QStringLiteral("Bär\r\nFuß\nende")));
    ContentFiles::write(packed + QStringLiteral("/f/teil.ini"), "[step1]\r\nitems=a,b\r\n");
    ContentFiles::write(packed + QStringLiteral("/f/bild.jpg"), jpeg);
    ArchivePacker::packFolder(packed, scratch.filePath(QStringLiteral("content.lib")), password);
    seed("content", QStringLiteral("content.lib"), ContentFiles::read(scratch.filePath(QStringLiteral("content.lib"))));
    // The same as 7-Zip packs it with PPMd, where 7z is installed; 7-Zip stores what PPMd cannot shrink,
    // so the text entries are longer here.
    const QString ppmd = scratch.filePath(QStringLiteral("ppmd"));
    QByteArray lines;
    // Forty lines lengthen the text entries; for example i = 12 gives intro12=ws_012.
    for (int i = 0; i < 40; ++i)
        lines += "intro" + QByteArray::number(i) + "=ws_0" + QByteArray::number(i) + "\r\n";
    ContentFiles::write(ppmd + QStringLiteral("/tests.ini"), text + lines);
    ContentFiles::write(ppmd + QStringLiteral("/f/teil.ini"), "[step1]\r\n" + lines);
    // A missing 7z, a non-zero exit or a run over 60 seconds breaks the loop, so a failed plain
    // pass also skips the encrypted one; the encrypted result goes to both the zip and the content
    // targets.
    for (const QByteArray &pw : {QByteArray(), password}) {
        const QString archive =
            scratch.filePath(pw.isEmpty() ? QStringLiteral("ppmd.zip") : QStringLiteral("ppmd.lib"));
        QStringList args{QStringLiteral("a"),  QStringLiteral("-tzip"), QStringLiteral("-mm=PPMd"),
                         QStringLiteral("-r"), QStringLiteral("-bd"),   archive,
                         QStringLiteral("*")};
        if (!pw.isEmpty())
            args << QStringLiteral("-p") + QString::fromLatin1(pw);
        QProcess sevenZip;
        sevenZip.setWorkingDirectory(ppmd);
        sevenZip.start(QStringLiteral("7z"), args);
        if (!sevenZip.waitForFinished(60000) || sevenZip.exitCode() != 0)
            break;
        const QByteArray bytes = ContentFiles::read(archive);
        seed("zip", QFileInfo(archive).fileName(), bytes);
        if (!pw.isEmpty())
            seed("content", QStringLiteral("ppmd.lib"), bytes);
    }

    // Workbooks: our XLS, its workbook stream alone, a small XLSX.
    const XlsWorkbook wb = workbook();
    // The XLS is saved to a file and read back, while the biff8 target gets only the workbook
    // stream that its reader parses.
    wb.save(scratch.filePath(QStringLiteral("w.xls")));
    seed("xls", QStringLiteral("ours.xls"), ContentFiles::read(scratch.filePath(QStringLiteral("w.xls"))));
    seed("biff8", QStringLiteral("ours.bin"), wb.workbookStream());
    seed("xlsx", QStringLiteral("small.xlsx"), xlsx());

    // A backup file: the main database with two children, their results in ergebnis and their events
    // in logall.
    const QString backup = scratch.filePath(QStringLiteral("sicherung.zdb"));
    CreateMainDatabase(backup);
    {
        // Opens the file CreateMainDatabase made; LogAllTable's statement runs before the logall
        // inserts.
        SqliteConnection db(QStringLiteral("seed"));
        db.setDatabase(backup);
        db.connect();
        db.execute(QString::fromLatin1(BackupFile::LogAllTable));
        db.execute(QStringLiteral("update ini set aval='NO' where akey='ERGEBEXT'"));
        // The rows mix value forms: status1 as the number 1 and as the text '0', and a birth date
        // with an unpadded day.
        db.execute(
            QStringLiteral("insert into student(id,nach,vor,geb,guid,status1,test1) values "
                           "(3,'Berger','Mia','2019-04-12','A1B2',1,1),(7,'Öz','Ömer','2018-11-3','C3D4','0',2)"));
        db.execute(QStringLiteral("insert into ergebnis values (3,1,1,1,2,1),(3,1,1,2,-1,0),(7,1,2,1,1,0)"));
        db.execute(QStringLiteral(
            "insert into logall values (3,'2026-12-01 10:00:00',1,1,5,0),(7,'2026-12-01 11:00:00',2,1,0,12)"));
        // Closed before the file is copied into the seed.
        db.disconnect();
    }
    seed("backup", QStringLiteral("sicherung.zdb"), ContentFiles::read(backup));

    // Journals of a change to several files, as a unit cut short leaves them.
    seed("unit_journal", QStringLiteral("planned"),
         "zunderfeld file unit 1\nstate planned\nmkdir sub/neu\nmove a\t.zf-unit-fuzz/old/a\n"
         "move .zf-unit-fuzz/new/a\ta\nkeep .zf-unit-fuzz/new/c\tsub/neu/c\ndrop sub/b\n");
    // Version 1 journals have no kind line, and the fuzz target puts their lock beside the unit
    // folder; a tab separates the two names of a move or keep. Here sub/b is moved to sub/b$$$,
    // replaced from the unit folder, and sub/b$$$ dropped.
    seed("unit_journal", QStringLiteral("committed"),
         "zunderfeld file unit 1\nstate committed\nmove sub/b\tsub/b$$$\nmove .zf-unit-fuzz/b\tsub/b\n"
         "drop sub/b$$$\n");
    // The second version, with names that lead through the links the target plants (lnk, sub/c).
    seed("unit_journal", QStringLiteral("restore"),
         "zunderfeld file unit 2\nkind restore\nstate planned\nmkdir lnk/sub\nmove a\t.zf-unit-fuzz/old/a\n"
         "move .zf-unit-fuzz/new/a\ta\nmove stolen\tlnk/victim\ndrop sub/b\n");
    // Version 2 journals; this and the restore seed name paths through lnk and sub/c, the links
    // the target plants toward its outside folder, which its final check requires unchanged.
    seed("unit_journal", QStringLiteral("install"),
         "zunderfeld file unit 2\nkind install\nstate committed\nmove sub/c\tsub/c$$$\ndrop lnk/victim\n"
         "drop sub/c$$$\n");

    // Each text is seeded as code page 1252 bytes and as UTF-8; the third holds Ł and ş, which the
    // code page lacks, and €, which it has.
    const QStringList texts = {QStringLiteral("Weiß–Schmidt"), QStringLiteral("Fuß–Weg, Ä§ “x” 3°"),
                               QStringLiteral("Łukasz Ayşe €")};
    for (int i = 0; i < texts.size(); ++i) {
        seed("cp1252", QStringLiteral("text%1.cp1252").arg(i + 1), Cp1252::encode(texts[i]));
        seed("cp1252", QStringLiteral("text%1.utf8").arg(i + 1), texts[i].toUtf8());
    }
}

} // namespace

// Exits with 2 on a wrong argument count and with 1 and the message when writing throws an
// AppException; other exceptions are not caught.
int main(int argc, char *argv[])
{
    // Set before the application object exists, so Qt starts on the offscreen platform without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: zf_fuzz_seeds <folder>\n", stderr);
        return 2;
    }
    g_out = QDir(args[1]).absolutePath();
    try {
        writeSeeds(Cp1252::encode(Secrets::archivePassword()));
    } catch (const AppException &e) {
        std::fprintf(stderr, "zf_fuzz_seeds: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
