#include "TabLeaders.h"

#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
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
                if (stops[k].position * scale > from - line.x() + 0.5) {
                    leader = leaders.at(k);
                    break;
                }
            }
            if (leader.isNull() || leader == QLatin1Char(' '))
                continue;
            QTextCursor at(b);
            at.setPosition(b.position() + i + 1);
            const QFont font(at.charFormat().font(), &device);
            QTextLayout fill(QString(leader), font, const_cast<QPaintDevice *>(&device));
            fill.beginLayout();
            QTextLine one = fill.createLine();
            fill.endLayout();
            const qreal width = one.naturalTextWidth();
            // At most as many as fill a line of paper.
            const int count = width > 0 ? int(std::min<qreal>(std::floor((to - from) / width), 1000)) : 0;
            if (count < 1)
                continue;
            QTextLayout filled(QString(count, leader), font, const_cast<QPaintDevice *>(&device));
            filled.beginLayout();
            QTextLine all = filled.createLine();
            filled.endLayout();
            filled.draw(&painter, origin + QPointF(from, line.y() + line.ascent() - all.ascent()));
        }
    }
}

} // namespace Pagination
