#pragma once

#include <QMap>
#include <QString>

// LibreOffice (headless) as an independent reader of the workbooks we write: it converts a file to
// another format, and the tests look at what it made of our cells and formats.
namespace LibreOffice {

// True when soffice is on the path; tests that need it skip otherwise.
bool available();
// Converts the file to the format ("xlsx", "xls", "csv", ...) into outDir with a private profile;
// returns the new file's path. Throws std::runtime_error when the conversion fails.
QString convert(const QString &file, const QString &format, const QString &outDir);
// LibreOffice's PDF of a fixture, made once for the build: the first call converts every file of the
// fixture's folder with its suffix that has no PDF yet, in one run, and keeps the PDFs under the build
// folder, named by their source's content (and LibreOffice's installation), for every test executable.
// Throws std::runtime_error when the conversion fails.
QString pdfOf(const QString &fixture);

} // namespace LibreOffice

// The formats of an XLSX file as its style and sheet parts state them (for files LibreOffice wrote).
class XlsxFormats
{
public:
    explicit XlsxFormats(const QString &path);

    struct CellFormat
    {
        bool bold = false;
        QString fill;       // "RRGGBB" of a solid fill, empty for none
        QString horizontal; // "center", ... ; empty for the default
    };
    // sheet: 1-based position; ref like "B3".
    CellFormat cell(int sheet, const QString &ref) const;
    int outlineLevel(int sheet, int row) const;
    // The column width in characters, 0 when the column has none of its own.
    double columnWidth(int sheet, int column) const;

private:
    struct Sheet
    {
        QMap<QString, int> cellStyles;
        QMap<int, int> outline;
        QMap<int, double> widths;
    };
    QList<CellFormat> m_formats;
    QList<Sheet> m_sheets;
};
