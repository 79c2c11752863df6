/*
 * Prints a fixture template through the main window's report for Anna, tested at 65 months, and
 * returns our PDF's words beside LibreOffice's PDF of the same file; SetUp skips the test when
 * soffice or pdftotext is missing.
 */
#include "ReportActionFixture.h"

#include "LibreOffice.h"
#include "ReportFixture.h"

#include <QFile>
#include <QStandardPaths>

void PrintedReport::SetUp()
{
    if (!LibreOffice::available() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "soffice or pdftotext is not installed";
    Report::SetUp();
}

std::pair<QList<PdfWord>, QList<PdfWord>> PrintedReport::print(const char *fixture)
{
    const QString file = QStringLiteral(ZF_RTF_FIXTURES "/") + QLatin1String(fixture);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Overwrites the default template that Report::SetUp wrote.
    folder.writeFile(QStringLiteral("configdemob/berichttemplate.rtf"), f.readAll());
    const QString id = addAnna({{QStringLiteral("date1"), QStringLiteral("2013-9-14")},
                                {QStringLiteral("status1"), QStringLiteral("1")},
                                {QStringLiteral("test1"), QStringLiteral("3")}});
    start(id);
    addResults(folder.dmod(), id, {});
    // With printTo set, showPreview prints the preview to this file as well as recording it.
    shown.printTo = scratch.file(QStringLiteral("bericht.pdf"));
    action->CreateReport();
    // One preview means the report reached printing.
    EXPECT_EQ(shown.previews.size(), 1);
    return {pdfWords(shown.printTo), pdfWords(LibreOffice::pdfOf(file))};
}
