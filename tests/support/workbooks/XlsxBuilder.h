#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>

// Writes small XLSX workbooks for the tests with libzip: shared or inline strings, numbers, truth
// values and date cells (numbers in a date format), or a sheet's XML given whole.
class XlsxBuilder
{
public:
    // Starts a new sheet; the following cells go into it.
    XlsxBuilder &sheet(const QString &name);
    XlsxBuilder &text(const QString &ref, const QString &text);
    XlsxBuilder &inlineText(const QString &ref, const QString &text);
    XlsxBuilder &number(const QString &ref, double value);
    XlsxBuilder &boolean(const QString &ref, bool value);
    // A serial day number shown with the built-in date format 14, or with the custom code when given.
    XlsxBuilder &date(const QString &ref, double serial, const QString &customFormat = QString());
    // A number shown with a custom number format that is no date.
    XlsxBuilder &formatted(const QString &ref, double value, const QString &customFormat);
    // A sheet whose <sheetData> content is given as XML.
    XlsxBuilder &rawSheet(const QString &name, const QString &sheetDataXml);
    XlsxBuilder &date1904(bool on = true);
    // The workbook part under another folder than xl/, found only through the package relationships.
    XlsxBuilder &workbookFolder(const QString &folder);

    void save(const QString &path) const;

private:
    struct Sheet
    {
        QString name;
        QString raw;                      // whole <sheetData> content, when given
        std::map<int, QStringList> cells; // row -> its <c> elements
    };
    XlsxBuilder &cell(const QString &ref, const QString &xml);
    int styleFor(const QString &code, int builtIn);

    QList<Sheet> m_sheets;
    QStringList m_strings;
    QList<std::pair<int, QString>> m_formats; // cell format list: (numFmtId, custom code)
    bool m_date1904 = false;
    QString m_folder = QStringLiteral("xl");
};
