#include "LineHeights.h"

#include "RtfReader.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>
#include <cmath>

namespace {

struct FontLines
{
    qreal office = 0;   // LibreOffice's line height, device pixels
    qreal qt = 0;       // Qt's line height as its layout steps, device pixels
    qreal baseline = 0; // where Qt's layout puts the baseline below the line's top
    qreal descent = 0;  // LibreOffice's descent
};

qint16 at16(const QByteArray &table, int offset)
{
    return qFromBigEndian<qint16>(table.constData() + offset);
}

// Ascender, descender (positive) and line gap in ems, as LibreOffice reads them.
struct Em
{
    qreal ascent = 0;
    qreal descent = 0;
    qreal gap = 0;
};

Em officeEm(const QFont &font, const QFontMetricsF &metrics)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const qreal units = raw.isValid() ? raw.unitsPerEm() : 0;
    const QByteArray hhea = raw.isValid() ? raw.fontTable("hhea") : QByteArray();
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (units > 0 && os2.size() >= 78 && (qFromBigEndian<quint16>(os2.constData() + 62) & 0x80) && at16(os2, 68) >= 0 &&
        at16(os2, 70) <= 0)
        return {at16(os2, 68) / units, -at16(os2, 70) / units, at16(os2, 72) / units};
    if (units > 0 && hhea.size() >= 10 && (at16(hhea, 4) != 0 || at16(hhea, 6) != 0))
        return {at16(hhea, 4) / units, -at16(hhea, 6) / units, std::max<qreal>(0, at16(hhea, 8)) / units};
    if (units > 0 && os2.size() >= 78 && (at16(os2, 74) != 0 || at16(os2, 76) != 0))
        return {qFromBigEndian<quint16>(os2.constData() + 74) / units,
                qFromBigEndian<quint16>(os2.constData() + 76) / units, 0};
    // No such tables: a Type 1 font, which LibreOffice does not use; it takes the family's OpenType face,
    // whose line is 1.2 em for the URW fonts that stand in for Helvetica, Times and Courier. The descent
    // is Qt's.
    const qreal em = metrics.height() > 0 ? metrics.ascent() + metrics.descent() : 1;
    const qreal descent = em > 0 ? metrics.descent() / em * 1.2 : 0.25;
    return {1.2 - descent - 0.2, descent, 0.2};
}

FontLines fontLines(const QFont &font, const QPaintDevice &device)
{
    const QFontMetricsF metrics(font, &device);
    const Em em = officeEm(font, metrics);
    // The pixel size of the font on the device; the ems scale with it.
    const qreal pixels = font.pointSizeF() > 0 ? font.pointSizeF() * device.logicalDpiY() / 72.0 : font.pixelSize();
    FontLines lines;
    lines.office = (em.ascent + em.descent + em.gap) * pixels;
    lines.qt = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    lines.baseline = metrics.ascent() + std::max<qreal>(metrics.leading(), 0);
    lines.descent = em.descent * pixels;
    return lines;
}

class Fonts
{
public:
    Fonts(const QTextDocument &document, const QPaintDevice &device) : m_document(document), m_device(device) {}

    const FontLines &of(const QTextCharFormat &format)
    {
        const QFont font = format.font().resolve(m_document.defaultFont());
        const QString key = font.key();
        auto it = m_lines.find(key);
        if (it == m_lines.end())
            it = m_lines.insert(key, fontLines(font, m_device));
        return *it;
    }

private:
    const QTextDocument &m_document;
    const QPaintDevice &m_device;
    QHash<QString, FontLines> m_lines;
};

} // namespace

void MatchLineHeights(QTextDocument &document, const QPaintDevice &device)
{
    Fonts fonts(document, device);
    // Qt scales fixed and minimum line heights from document pixels to the device.
    const qreal scaling = qreal(device.logicalDpiY()) / RtfReader::documentDpi();
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QList<FontLines> used;
        bool picture = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            picture = picture || format.isImageFormat();
            used.append(fonts.of(format));
        }
        if (picture)
            continue;
        if (used.isEmpty())
            used.append(fonts.of(b.charFormat()));
        FontLines line = used.first();
        bool uniform = true;
        for (const FontLines &l : std::as_const(used)) {
            uniform = uniform && std::abs(l.office - line.office) < 0.01 * line.office && l.qt == line.qt;
            if (l.office > line.office)
                line = l;
        }
        if (line.qt <= 0 || line.office <= 0)
            continue;
        QTextBlockFormat format = b.blockFormat();
        const qreal ratio = line.office / line.qt;
        switch (format.lineHeightType()) {
        case QTextBlockFormat::SingleHeight:
            if (uniform) {
                // Qt keeps its baseline below the top of a proportional line and puts it at four fifths of a
                // fixed one. A fixed line, whose text may reach above it, only where its baseline lies nearer
                // to LibreOffice's by more than a point.
                const qreal officeBaseline = line.office - line.descent;
                const qreal proportional = std::abs(line.baseline - officeBaseline);
                if (proportional > device.logicalDpiY() / 72.0 &&
                    std::abs(0.8 * line.office - officeBaseline) < proportional)
                    format.setLineHeight(line.office / scaling, QTextBlockFormat::FixedHeight);
                else
                    format.setLineHeight(100 * ratio, QTextBlockFormat::ProportionalHeight);
            } else if (std::abs(ratio - 1) > 0.02) {
                format.setLineHeight(100 * ratio, QTextBlockFormat::ProportionalHeight);
            }
            break;
        case QTextBlockFormat::ProportionalHeight:
            format.setLineHeight(format.lineHeight() * ratio, QTextBlockFormat::ProportionalHeight);
            break;
        case QTextBlockFormat::MinimumHeight: {
            const qreal target = std::max(format.lineHeight() * scaling, line.office);
            format.setLineHeight(target / scaling,
                                 target >= line.qt ? QTextBlockFormat::MinimumHeight : QTextBlockFormat::FixedHeight);
            break;
        }
        default:
            break;
        }
        if (format != b.blockFormat())
            QTextCursor(b).setBlockFormat(format);
    }
    edit.endEditBlock();
}
