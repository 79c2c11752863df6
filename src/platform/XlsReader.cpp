/*
 * Opens an XLS workbook with freexl, reads the sheet names once at construction and builds a
 * Worksheet for one sheet each time one is asked for, by reading every cell in its dimensions.
 * Failures from freexl become a WorkbookError whose German message names the file, through fail
 * and freexlReason. The reader owns the freexl handle, closes it when destroyed, and cannot be
 * copied. sheet must select a sheet before asking for its dimensions, because freexl works on the
 * active sheet only.
 */
#include "XlsReader.h"

#include <QFile>
#include <QStringList>
#include <freexl.h>

namespace {

// Gives the German reason that fail puts in brackets; any code not listed appears as its number.
QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("die Datei ist nicht lesbar");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("zu wenig Speicher");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("sie enthält keine Arbeitsmappe");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("die Datei ist schwer beschädigt");
    default:
        return QStringLiteral("Formatfehler %1").arg(code);
    }
}

// freexl hands dates as ISO texts: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
CellValue dateCell(unsigned char type, const char *text)
{
    const QString s = QString::fromUtf8(text);
    QDateTime dt;
    switch (type) {
    case FREEXL_CELL_DATE:
        dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        break;
    case FREEXL_CELL_DATETIME:
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        // A time alone stands on day 0 of the spreadsheet's day count.
        dt = QDateTime(QDate(1899, 12, 30), QTime::fromString(s, QStringLiteral("HH:mm:ss")));
        break;
    }
    // A date text that does not parse is kept as a text cell, so its value is not lost.
    return dt.isValid() ? CellValue::ofDate(dt) : CellValue::ofText(s);
}

class XlsReader final : public WorkbookReader
{
public:
    explicit XlsReader(const QString &path) : m_path(path)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        // freexl has been seen to report success without a handle for strings spread over more than
        // two records.
        if (rc != FREEXL_OK || !m_handle) {
            // freexl wants its handle closed also after a failed open.
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            // Success without a handle is reported as an invalid shared string table; since fail
            // throws, the code below runs only with a handle.
            fail(rc == FREEXL_OK ? FREEXL_BIFF_INVALID_SST : rc);
        }
        unsigned int count = 0;
        // If the count cannot be read, the workbook counts as having no sheets instead of failing.
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            count = 0;
        // freexl takes sheet indexes as unsigned short, hence the cap; a name that cannot be read
        // stays an empty QString so positions still match freexl's indexes.
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                name = nullptr;
            m_names << (name ? QString::fromUtf8(name) : QString());
        }
    }

    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    int sheetCount() const override { return int(m_names.size()); }
    // value() gives an empty string for an index out of range.
    QString sheetName(int index) const override { return m_names.value(index); }

    Worksheet sheet(int index) override
    {
        // For example, index 2 in a workbook of two sheets throws and names sheet 3.
        if (index < 0 || index >= sheetCount())
            throw WorkbookError(QStringLiteral("Die Arbeitsmappe %1 hat kein Blatt %2.").arg(m_path).arg(index + 1));
        Worksheet sheet(m_names[index]);
        unsigned int rows = 0;
        unsigned short columns = 0;
        int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
        if (rc != FREEXL_OK)
            fail(rc);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                // A cell that cannot be read counts as empty.
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                    continue;
                // freexl counts from 0 and Worksheet from 1, so freexl cell (0, 0) becomes (1, 1).
                sheet.setCell(int(r) + 1, int(c) + 1, toCell(v));
            }
        }
        return sheet;
    }

private:
    // Marked noreturn so that callers can use it to end a branch.
    [[noreturn]] void fail(int code) const
    {
        throw WorkbookError(
            QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe (%2).").arg(m_path, freexlReason(code)));
    }

    // Integer and floating-point cells both become numbers, and inline and shared-string text both
    // become text; blank and unknown types give a default CellValue.
    static CellValue toCell(const FreeXL_CellValue &v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT:
            return CellValue::ofNumber(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return CellValue::ofNumber(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return CellValue::ofText(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return dateCell(v.type, v.value.text_value);
        default:
            return CellValue();
        }
    }

    QString m_path;
    const void *m_handle = nullptr;
    QStringList m_names;
};

} // namespace

std::unique_ptr<WorkbookReader> openXls(const QString &path)
{
    // A file that cannot be opened throws from the constructor, so the caller never gets a null
    // reader.
    return std::make_unique<XlsReader>(path);
}
