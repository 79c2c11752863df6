// The report preview's work on a three-page report: reading the template, laying it out for a 300 dpi
// printer and painting every page as the preview shows it at page width (827 pixels wide). The template holds a
// heading, a logo and a table of 100 rows. The counters give the time per page and its ratio to LibreOffice converting
// the same file to PDF in one run (process start included, its profile made before; measured once, where soffice is
// installed); the aim is at most 0.1.
//
// BM_ReportPrintToPdf takes the path of a printed report: a template that LibreOffice Writer wrote (a logo and a
// table of 100 rows) is read, its placeholders are replaced, its pages laid out for a PDF printer of 1200 dpi and
// printed to a PDF file; LibreOffice converts the same template to PDF in the same run. Aim: at most 0.1 times
// LibreOffice's time.
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextPaginator.h"
#include "platform/rtf/TextReplace.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QByteArray reportRtf()
{
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(QColor(0xff, 0x80, 0x00));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red221\\green230\\blue241;}\r\n"
                     "\\pard{\\pict\\pngblip\\picwgoal2160\\pichgoal1080 " +
                     png.toHex() + "}\\par\\pard\\sa120\\b\\fs32 Bericht zum Kurztest\\par\r\n";
    const QByteArray cell = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                            "\\clbrdrr\\brdrs\\brdrw10";
    for (int i = 1; i <= 100; ++i) {
        rtf += "\\trowd\\trgaph108\\trleft-108\\trpaddt30\\trpaddb30" + cell + (i % 2 ? "\\clcbpat2" : "") +
               "\\cellx2500" + cell + "\\cellx6000" + cell + "\\cellx9500\\pard\\intbl\\b0\\fs20 " +
               QByteArray::number(i) + ". Testteil\\cell Aufgaben zum Wortschatz\\cell " + QByteArray::number(i % 11) +
               " von 10\\cell\\row\r\n";
    }
    return rtf + "\\pard Ende des Berichts\\par}";
}

const PageGeometry kPrinter{300, 300, QSize(2480, 3508), QMargins(100, 100, 100, 100)};
const QMargins kMargins(270, 150, 150, 150);

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(ZF_RTF_FIXTURES "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// LibreOffice's conversion of the file to PDF, started as a user would: milliseconds, -1 without it.
double libreOfficeMs(const QByteArray &rtf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return -1;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bericht.rtf")));
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size())
        return -1;
    f.close();
    // The first start makes the profile; the second is timed.
    const auto convert = [&dir, &f] {
        QProcess p;
        QElapsedTimer timer;
        timer.start();
        p.start(QStringLiteral("soffice"),
                {QStringLiteral("--headless"),
                 QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("p")),
                 QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(),
                 f.fileName()});
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            return -1.0;
        return double(timer.nsecsElapsed()) / 1e6;
    };
    return convert() < 0 ? -1 : convert();
}

// The counters of the runs: pages, time per page and the time of a run beside LibreOffice's.
void setCounters(benchmark::State &state, qint64 nanoseconds, int pages, double libreOffice)
{
    const double perRun = double(nanoseconds) / 1e6 / double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = perRun / std::max(1, pages);
    if (libreOffice > 0) {
        state.counters["libreoffice_ms"] = libreOffice;
        state.counters["ratio"] = perRun / libreOffice;
    }
}

void BM_ReportLayoutAndPaint(benchmark::State &state)
{
    const QByteArray rtf = reportRtf();
    static const double libreOffice = libreOfficeMs(rtf);
    const qreal scale = 827.0 / kPrinter.paper.width();
    QImage page((QSizeF(kPrinter.paper) * scale).toSize(), QImage::Format_RGB32);
    int pages = 0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        QTextDocument doc;
        RtfReader::read(rtf, doc);
        const TextPaginator paginator(doc, kPrinter, kMargins);
        pages = paginator.pageCount();
        for (int i = 0; i < pages; ++i) {
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            paginator.drawPage(painter, i);
        }
        nanoseconds += timer.nsecsElapsed();
    }
    setCounters(state, nanoseconds, pages, libreOffice);
}
BENCHMARK(BM_ReportLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_ReportPrintToPdf(benchmark::State &state)
{
    const QByteArray rtf = fixture("longreport.rtf");
    if (rtf.isEmpty()) {
        state.SkipWithError("the fixture longreport.rtf is missing");
        return;
    }
    static const double libreOffice = libreOfficeMs(rtf);
    QTemporaryDir dir;
    QString results;
    for (int i = 1; i <= 20; ++i)
        results += QStringLiteral("%1. Testteil\tJa\t%2 von 10\tgut\r\n").arg(i).arg(i % 11);
    const QList<std::pair<QString, QString>> replacements = {
        {QStringLiteral("$testname"), QStringLiteral("Sprachtest")},
        {QStringLiteral("$vorname"), QStringLiteral("Anna")},
        {QStringLiteral("$altermonate"), QStringLiteral("65")},
        {QStringLiteral("$testdate"), QStringLiteral("14.09.2013")},
        {QStringLiteral("$ergebnis"), results},
    };
    int pages = 0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        QTextDocument doc;
        RtfReader::read(rtf, doc);
        for (const auto &[placeholder, text] : replacements)
            ReplaceInDocument(doc, placeholder, text);
        // As the preview prints: the printer's resolution, the paper's corner as origin.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("bericht.pdf")));
        printer.setFullPage(true);
        const int dpi = printer.resolution();
        const PageGeometry geometry{dpi, dpi, printer.paperRect(QPrinter::DevicePixel).toRect().size(), QMargins()};
        const TextPaginator paginator(doc, geometry, QMargins(qRound(0.9 * dpi), dpi / 2, dpi / 2, dpi / 2));
        pages = paginator.pageCount();
        QPainter painter(&printer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                printer.newPage();
            paginator.drawPage(painter, i);
        }
        painter.end();
        nanoseconds += timer.nsecsElapsed();
    }
    setCounters(state, nanoseconds, pages, libreOffice);
}
BENCHMARK(BM_ReportPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
