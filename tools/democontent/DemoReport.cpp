/*
 * Builds the RTF report template. A logo is painted in memory, encoded as PNG and written into the
 * document as hex picture data. The header rows are RTF tables whose cells carry border and
 * shading controls. The words starting with $ are plain text of the template and are written out
 * unchanged.
 */
#include "DemoReport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// The demo kindergarten's logo: a sun and a house on a green hill under a blue sky, 240 x 120 pixels.
QByteArray logoPng()
{
    QImage image(240, 120, QImage::Format_RGB32);
    image.fill(QColor(0xcf, 0xe8, 0xfa));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc2, 0x1a));
    p.drawEllipse(QPointF(70, 48), 28, 28);
    p.setBrush(QColor(0x3c, 0x9a, 0x3c));
    // The ellipse spans x -60 to 300 and y 78 to 218, so only its top arc shows, as a hill that
    // the house's base at y 92 stands on.
    p.drawEllipse(QRectF(-60, 78, 360, 140));
    // The kindergarten's house on the hill; no text, so that no font is needed.
    p.setBrush(QColor(0xc8, 0x3c, 0x2a));
    p.drawPolygon(QPolygonF({QPointF(140, 52), QPointF(175, 22), QPointF(210, 52)}));
    p.setBrush(QColor(0xf4, 0xf0, 0xe6));
    p.drawRect(QRectF(148, 52, 54, 40));
    p.setBrush(QColor(0x1f, 0x49, 0x7d));
    p.drawRect(QRectF(168, 66, 14, 26));
    // The painter is ended before the image is encoded, so the saved PNG holds the finished
    // drawing.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray hexLines(const QByteArray &data)
{
    QByteArray hex = data.toHex();
    // Each insert adds two characters, so a step of 130 keeps every line at 128 hex digits: 600
    // digits get breaks at 128, 258, 388 and 518.
    for (qsizetype i = 128; i < hex.size(); i += 130)
        hex.insert(i, "\r\n");
    return hex;
}

// A cell with a thin frame on every side, as Word writes it.
QByteArray framedCell(const QByteArray &extra, int right)
{
    return "\\clbrdrt\\brdrs\\brdrw10\\brdrcf3\\clbrdrl\\brdrs\\brdrw10\\brdrcf3\\clbrdrb\\brdrs\\brdrw10\\brdrcf3"
           "\\clbrdrr\\brdrs\\brdrw10\\brdrcf3" +
           extra + "\\cellx" + QByteArray::number(right);
}

QByteArray dataRow(const QByteArray &label, const QByteArray &value)
{
    // The label cell, shaded in colour 4, ends at 3000 twips and the value cell at 9500; the label
    // is bold, and \b0 turns bold off again for the value.
    return "\\trowd\\trgaph108\\trleft-108" + framedCell("\\clcbpat4", 3000) + framedCell("", 9500) +
           "\\pard\\intbl\\sb40\\sa40\\cf1\\b\\fs20 " + label + "\\cell\\pard\\intbl\\sb40\\sa40\\b0 " + value +
           "\\cell\\row\r\n";
}

} // namespace

namespace DemoReport {

QByteArray templateRtf()
{
    // Entry 0 of the colour table is the empty default, so 1 is black, 2 blue, 3 grey and 4 the
    // light shading of dataRow. The 240 x 120 pixel logo shows at 2160 x 1080 twips, 9 twips per
    // pixel.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab709{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
           "{\\colortbl ;\\red0\\green0\\blue0;\\red31\\green73\\blue125;\\red110\\green110\\blue110;"
           "\\red221\\green230\\blue241;}\r\n"
           // Logo and title side by side, without frames.
           "\\uc1\\trowd\\trgaph108\\trleft-108\\clvertalc\\cellx2500\\clvertalc\\cellx9500\r\n"
           "\\pard\\intbl{\\pict\\pngblip\\picw240\\pich120\\picwgoal2160\\pichgoal1080\r\n" +
           hexLines(logoPng()) +
           "}\\cell\r\n"
           "\\pard\\intbl\\qr\\cf2\\b\\fs32 Bericht zum $testname\\par\r\n"
           "\\pard\\intbl\\qr\\cf3\\b0\\fs16 Ruvo-Zunderfeld $version\\cell\\row\r\n"
           "\\pard\\sa120\\fs12\\par\r\n" +
           dataRow("Testdatum:", "$testdate") + dataRow("Vorname:", "$vorname") +
           dataRow("Alter in Monaten**:", "$altermonate") +
           "\\pard\\sb240\\sa60\\cf2\\b\\fs24 Stammdaten\\par\r\n"
           "\\pard\\tx2880\\cf1\\b0\\fs20 $stammdaten\\par\r\n"
           "\\pard\\sb240\\sa60\\cf2\\b\\fs24 Testteile\\par\r\n"
           "\\pard\\tx400\\sa60\\cf1\\b0\\fs20 $testteile\\par\r\n"
           "\\pard\\sb240\\sa60\\cf2\\b\\fs24 Normierung $agerange\\par\r\n"
           "\\pard\\tx3400\\tx5400\\tx7800\\cf1\\b\\fs20 Testteil\\tab f\\'f6rderbed\\'fcrftig\\tab "
           "nicht f\\'f6rderbed\\'fcrftig\\tab gut\\par\r\n"
           "\\pard\\tx3400\\tx5400\\tx7800\\b0 $normierung\\par\r\n"
           "\\pard\\sb240\\sa60\\cf2\\b\\fs24 Ergebnis von $vorname\\par\r\n"
           "\\pard\\tx3400\\tx4800\\tx6200\\cf1\\b\\fs20 Testteil\\tab bearbeitet\\tab Punkte\\tab "
           "Bewertung\\par\r\n"
           "\\pard\\tx3400\\tx4800\\tx6200\\b0 $ergebnis\\par\r\n"
           "\\pard\\sb480\\cf3\\fs16 ** Das Alter in ganzen Monaten am Testtag bestimmt die Normierung.\\par\r\n"
           "}\r\n";
}

} // namespace DemoReport
