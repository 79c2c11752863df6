/*
 * Paints tab leaders over a document that is already laid out. For each block that has leaders and
 * whose box meets the clip, each tab on a visible line is matched to the first stop beyond where
 * it begins. The room that tab spans is then filled with one glyph of the leader character, laid
 * out once and repeated at even steps. Stops and leaders are paired by index.
 */
#include "TabLeaders.h"

#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace Pagination {

void drawTabLeaders(QPainter &painter, const QTextDocument &document, const QPaintDevice &device, const QRectF &clip,
                    qreal scale)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QString leaders = b.blockFormat().stringProperty(RtfReader::kTabLeaders);
        if (leaders.isEmpty())
            continue;
        const QRectF box = layout->blockBoundingRect(b);
        if (box.bottom() < clip.top() || box.top() > clip.bottom())
            continue;
        const QTextLayout *lines = b.layout();
        // Maps the block layout's own coordinates to document coordinates.
        const QPointF origin = box.topLeft() - lines->boundingRect().topLeft();
        const QList<QTextOption::Tab> stops = b.blockFormat().tabPositions();
        const QString text = b.text();
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('\t'))
                continue;
            const QTextLine line = lines->lineForTextPosition(i);
            if (!line.isValid() || origin.y() + line.y() < clip.top() || origin.y() + line.y() > clip.bottom())
                continue;
            // The tab reaches the first stop after where it begins, measured from the line's beginning.
            const qreal from = line.cursorToX(i);
            const qreal to = line.cursorToX(i + 1);
            QChar leader;
            for (int k = 0; k < stops.size() && k < leaders.size(); ++k) {
                // Stop positions are document pixels and scale turns them into dots. Subtracting
                // line.x() measures from the line's beginning, and the 0.5 skips a stop lying
                // within half a dot of the tab's start.
                if (stops[k].position * scale > from - line.x() + 0.5) {
                    leader = leaders.at(k);
                    break;
                }
            }
            if (leader.isNull() || leader == QLatin1Char(' '))
                continue;
            QTextCursor at(b);
            // A cursor's char format is that of the character before it, here the tab itself.
            at.setPosition(b.position() + i + 1);
            const QFont font(at.charFormat().font(), &device);
            QTextLayout fill(QString(leader), font, const_cast<QPaintDevice *>(&device));
            fill.beginLayout();
            const QTextLine one = fill.createLine();
            fill.endLayout();
            const QList<QGlyphRun> runs = one.glyphRuns();
            const qreal width = one.naturalTextWidth();
            const qreal room = to - from;
            if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty() || width <= 0 || room < width)
                continue;
            // As LibreOffice fills it, from the text before the tab up to the text after it: as many characters as
            // cover the room, a little closer together than their width (at most as many as fill a line of paper).
            const int count = int(std::min<qreal>(std::ceil(room / width), 1000));
            const qreal step = count > 1 ? (room - width) / (count - 1) : 0;
            QGlyphRun run = runs.first();
            const QPointF first = run.positions().first();
            QList<QPointF> positions;
            for (int k = 0; k < count; ++k)
                positions << first + QPointF(k * step, 0);
            run.setGlyphIndexes(QList<quint32>(count, run.glyphIndexes().first()));
            run.setPositions(positions);
            // Shifts the fill's line so that its baseline meets the text line's baseline, with the
            // fill starting where the tab starts.
            painter.drawGlyphRun(origin + QPointF(from, line.y() + line.ascent() - one.ascent()), run);
        }
    }
}

} // namespace Pagination
