#include "ParagraphBreaks.h"

#include "ParagraphSpacing.h"
#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace Pagination {

namespace {

// Parts a paragraph at position, the beginning of one of its lines, the line break before it taken out; the
// parts keep the paragraph's format, the second one without a first-line indent and space before it, the first
// without space after it. Returns the second part.
QTextBlock partParagraph(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    if (document.characterAt(position - 1) == QChar::LineSeparator)
        cursor.deletePreviousChar();
    const QTextBlockFormat first = cursor.blockFormat();
    QTextBlockFormat second = first;
    second.setTextIndent(0);
    second.setTopMargin(0);
    cursor.insertBlock(second, cursor.charFormat());
    QTextBlockFormat upper = first;
    upper.setBottomMargin(0);
    // Only the paragraph's last line keeps with the next paragraph.
    upper.clearProperty(RtfReader::kKeepWithNext);
    QTextCursor(cursor.block().previous()).setBlockFormat(upper);
    return cursor.block();
}

// The page of a line of a block in the layout: the one its middle lies on.
int linePage(const QAbstractTextDocumentLayout &layout, const QTextBlock &b, int line, qreal pageHeight)
{
    const QTextLine l = b.layout()->lineAt(line);
    return int(std::floor((layout.blockBoundingRect(b).top() + l.y() + l.height() / 2) / pageHeight));
}

bool isTextBlock(const QTextBlock &b)
{
    return b.isValid() && b.length() > 1 && b.layout()->lineCount() > 0 && !QTextCursor(b).currentTable();
}

// A paragraph that widow and orphan control or keeping with the next paragraph moves to the next page: whole
// (push), or from one of its lines on (part, partLine). page: the page it moves to.
struct Keep
{
    QTextBlock push;
    QTextBlock part;
    int partLine = -1;
    int page = std::numeric_limits<int>::max();
};

Keep findKeep(const QAbstractTextDocumentLayout &layout, QTextBlock from, qreal pageHeight)
{
    for (QTextBlock b = from; b.isValid(); b = b.next()) {
        if (!isTextBlock(b))
            continue;
        const QTextBlockFormat f = b.blockFormat();
        const int lines = b.layout()->lineCount();
        const int firstPage = linePage(layout, b, 0, pageHeight);
        const int lastPage = linePage(layout, b, lines - 1, pageHeight);
        // Only a paragraph with something before it on its first page can move.
        const auto movable = [&](const QTextBlock &p) {
            const QTextBlock previous = p.previous();
            return isTextBlock(previous) &&
                   !(p.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
                   linePage(layout, previous, previous.layout()->lineCount() - 1, pageHeight) ==
                       linePage(layout, p, 0, pageHeight);
        };
        if (f.boolProperty(RtfReader::kWidowControl) && firstPage != lastPage) {
            int onFirst = 0;
            while (onFirst < lines && linePage(layout, b, onFirst, pageHeight) == firstPage)
                ++onFirst;
            // Its last line alone would begin the page: the line before goes with it, or the whole paragraph
            // where that would leave its first line alone.
            if (lines - onFirst == 1 && onFirst >= 3)
                return {{}, b, onFirst - 1, firstPage + 1};
            if ((onFirst == 1 || lines - onFirst == 1) && movable(b))
                return {b, {}, -1, firstPage + 1};
        }
        const QTextBlock next = b.next();
        if (f.boolProperty(RtfReader::kKeepWithNext) && next.isValid() && next.layout()->lineCount() > 0 &&
            linePage(layout, next, 0, pageHeight) > lastPage) {
            // With the paragraphs before it on its page that keep with it.
            QTextBlock first = b;
            while (isTextBlock(first.previous()) &&
                   first.previous().blockFormat().boolProperty(RtfReader::kKeepWithNext) &&
                   linePage(layout, first.previous(), 0, pageHeight) == firstPage && movable(first))
                first = first.previous();
            if (movable(first))
                return {first, {}, -1, firstPage + 1};
        }
    }
    return {};
}

// A paragraph moved to the next page here: the space before it that it had.
constexpr int kPushedFrom = QTextFormat::UserProperty + 100;

// Moves a paragraph to the next page, without the space before it that a page's top drops.
void pushToNextPage(const QTextBlock &b)
{
    QTextBlockFormat f = b.blockFormat();
    if (!f.hasProperty(kPushedFrom))
        f.setProperty(kPushedFrom, f.topMargin());
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    f.setTopMargin(0);
    QTextCursor(b).setBlockFormat(f);
}

// Lets a paragraph moved to the next page follow the one before it again, with its space before it.
void unpush(const QTextBlock &b)
{
    QTextBlockFormat f = b.blockFormat();
    if (!f.hasProperty(kPushedFrom))
        return;
    f.setTopMargin(f.doubleProperty(kPushedFrom));
    f.clearProperty(kPushedFrom);
    f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    QTextCursor(b).setBlockFormat(f);
}

// The room a line takes in the layout, which steps from the top of one line's room to the next, in document
// coordinates. Qt puts the text of a line of fixed height with its baseline at four fifths of its room, of a
// line of minimum height at the bottom of its room, and of any other line at the top; a multiple is one of the
// font's line rounded up to whole dots. scale: device dots per document pixel.
struct LineRoom
{
    qreal top = 0;
    qreal height = 0;
    qreal font = 0; // the font's line as Qt steps it
};

LineRoom lineRoom(const QAbstractTextDocumentLayout &layout, const QTextBlock &b, const QTextLine &line, qreal scale)
{
    const QTextBlockFormat f = b.blockFormat();
    const qreal text = layout.blockBoundingRect(b).top() + line.y();
    const qreal font = std::ceil(line.ascent() + line.descent() + line.leading());
    const qreal height = f.lineHeight(font, scale);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        return {text - (height * 4 / 5 - line.ascent() - std::max<qreal>(line.leading(), 0)), height, font};
    case QTextBlockFormat::MinimumHeight:
        return {text - (height - line.height()), height, font};
    default:
        return {text, height, font};
    }
}

} // namespace

void breakOverflowingTabs(QTextDocument &document)
{
    document.pageCount(); // lays the whole document out; Qt lays out lazily
    QList<int> breaks;    // positions in the document, ascending
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (!text.contains(QLatin1Char('\t')))
            continue;
        const QTextLayout *lines = b.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // The last character of a line that ends in such a tab (Qt's x stops at the line's end); a tab that
            // begins its line stays there.
            const int last = line.textStart() + line.textLength() - 1;
            if (last > line.textStart() && text.at(last) == QLatin1Char('\t') &&
                line.cursorToX(last + 1) >= line.x() + line.width() - 0.01)
                breaks << b.position() + last;
        }
    }
    if (breaks.isEmpty())
        return;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(*it);
        cursor.insertText(QString(QChar::LineSeparator));
    }
    edit.endEditBlock();
}

void settlePages(QTextDocument &document, qreal pageHeight, qreal scale)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // Where a line of the layout lies; the line before it, in its paragraph or in the paragraph before.
    struct Line
    {
        QTextBlock block;
        int index = -1;
    };
    const auto lineBefore = [](const Line &line) {
        if (line.index > 0)
            return Line{line.block, line.index - 1};
        const QTextBlock previous = line.block.previous();
        if (!isTextBlock(previous) || line.block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return Line{};
        return Line{previous, previous.layout()->lineCount() - 1};
    };
    const auto textTop = [layout](const Line &line) {
        return layout->blockBoundingRect(line.block).top() + line.block.layout()->lineAt(line.index).y();
    };
    Line from{document.begin(), 1}; // lines before it are settled
    QTextBlock keepFrom = document.begin();
    for (int round = 0; round < 10000 && from.block.isValid(); ++round) {
        document.pageCount(); // lays the whole document out; Qt lays out lazily
        // The end of a page is settled before the next one's top.
        const Keep keep = findKeep(*layout, keepFrom, pageHeight);
        Line first;
        qreal pageTop = 0;
        qreal over = 0; // how far the line's room begins below the page's top
        for (QTextBlock b = from.block; b.isValid() && !first.block.isValid(); b = b.next()) {
            if (!isTextBlock(b))
                continue;
            for (int i = b == from.block ? from.index : 0; i < b.layout()->lineCount(); ++i) {
                const Line line{b, i};
                const Line before = lineBefore(line);
                if (!before.block.isValid())
                    continue;
                const QTextLine text = b.layout()->lineAt(i);
                const qreal top = lineRoom(*layout, b, text, scale).top;
                const qreal page = std::floor((textTop(line) + text.height() / 2) / pageHeight) * pageHeight;
                // The line before (its middle: a fixed line may reach above its room) lies on a page before.
                const QTextLine previous = before.block.layout()->lineAt(before.index);
                if (page > 0 && top > page + 0.01 && textTop(before) + previous.height() / 2 < page) {
                    first = line;
                    pageTop = page;
                    over = top - page;
                    break;
                }
            }
        }
        if (keep.push.isValid() || keep.part.isValid()) {
            if (!first.block.isValid() || keep.page <= int(std::round(pageTop / pageHeight))) {
                QTextCursor edit(&document);
                edit.beginEditBlock();
                if (keep.push.isValid()) {
                    pushToNextPage(keep.push);
                    // A paragraph that moved before those that keep with it goes with them.
                    for (QTextBlock b = keep.push;
                         b.isValid() && b.blockFormat().boolProperty(RtfReader::kKeepWithNext);)
                        unpush(b = b.next());
                    // The paragraphs before it that keep with it are checked again.
                    keepFrom = keep.push;
                    while (isTextBlock(keepFrom.previous()) &&
                           keepFrom.previous().blockFormat().boolProperty(RtfReader::kKeepWithNext))
                        keepFrom = keepFrom.previous();
                } else {
                    keepFrom = partParagraph(document, keep.part.position() +
                                                           keep.part.layout()->lineAt(keep.partLine).textStart());
                    pushToNextPage(keepFrom);
                }
                edit.endEditBlock();
                if (from.block.position() > keepFrom.position())
                    from = {keepFrom, 1};
                continue;
            }
        }
        if (!first.block.isValid())
            return;
        const Line before = lineBefore(first);
        const LineRoom room = lineRoom(*layout, before.block, before.block.layout()->lineAt(before.index), scale);
        // Only a line that steps by a multiple of its font's line has its room below its text.
        const int type = before.block.blockFormat().lineHeightType();
        const qreal carried = type == QTextBlockFormat::ProportionalHeight || type == QTextBlockFormat::SingleHeight
                                  ? std::clamp(room.top + room.height - pageTop, qreal(0), over)
                                  : 0;
        // Where the paragraphs are parted, taken before the edits drop the layout.
        const int firstStart = first.block.position() + first.block.layout()->lineAt(first.index).textStart();
        const int beforeStart = before.block.position() + before.block.layout()->lineAt(before.index).textStart();
        QTextCursor edit(&document);
        edit.beginEditBlock();
        // Less space before the paragraph would let its first line back onto the page before.
        if (first.index == 0 && over - carried > 0.01)
            pushToNextPage(first.block);
        QTextBlock next = first.block;
        if (carried > 0.01 && room.font > 0) {
            if (first.index > 0)
                next = partParagraph(document, firstStart);
            QTextBlock alone = first.index > 0 ? next.previous() : before.block;
            if (before.index > 0)
                alone = partParagraph(document, beforeStart);
            // The room ends a 64th of a dot (Qt's unit) above the page's top, so that rounding keeps it there.
            QTextBlockFormat f = alone.blockFormat();
            f.setLineHeight(100 * (pageTop - room.top - 1.0 / 64) / room.font, QTextBlockFormat::ProportionalHeight);
            QTextCursor(alone).setBlockFormat(f);
        }
        edit.endEditBlock();
        from = {next, first.index == 0 || next != first.block ? 1 : first.index + 1};
    }
}

bool settleAfterTables(QTextDocument &document, qreal pageHeight, qreal scale)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const auto inTable = [](const QTextBlock &b) { return b.isValid() && QTextCursor(b).currentTable(); };
    int settled = -1; // the paragraph whose first line moved last: where it does not move, the work ends
    for (int round = 0; round < 1000; ++round) {
        document.pageCount(); // lays the whole document out; Qt lays out lazily
        QTextBlock found;
        int index = -1;
        qreal shift = 0;
        bool afterTable = false;
        for (QTextBlock b = document.begin(); b.isValid() && !found.isValid(); b = b.next()) {
            if (inTable(b)) {
                afterTable = true;
                continue;
            }
            // Qt's layout hides an empty block right before or after a table in the table's border.
            if (b.length() == 1 && (isPlaceholder(b) || inTable(b.previous()) || inTable(b.next())))
                continue;
            const QTextBlockFormat f = b.blockFormat();
            // A page break before the paragraph keeps its space, as settlePages does.
            const bool spaced = afterTable && !(f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
            afterTable = false;
            for (int i = 0; i < b.layout()->lineCount() && !found.isValid(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                const LineRoom room = lineRoom(*layout, b, line, scale);
                // Where Qt's layout asks a line to fit on its page: its room if fixed or a minimum, else its text.
                const int type = f.lineHeightType();
                const qreal height = type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight
                                         ? room.height
                                         : line.height();
                const qreal pageTop = std::floor((room.top + height) / pageHeight) * pageHeight;
                const bool over = height < pageHeight && room.top < pageTop - 0.5;
                const bool below =
                    spaced && i == 0 && room.top > pageTop + 0.5 && room.top - f.topMargin() * scale < pageTop + 0.5;
                if (over || below) {
                    found = b;
                    index = i;
                    shift = pageTop - room.top;
                }
            }
        }
        if (!found.isValid() || (index == 0 && found.position() == settled))
            return settled >= 0;
        QTextCursor edit(&document);
        edit.beginEditBlock();
        if (index > 0)
            found = partParagraph(document, found.position() + found.layout()->lineAt(index).textStart());
        QTextBlockFormat f = found.blockFormat();
        f.setTopMargin(std::max<qreal>(0, f.topMargin() + shift / scale));
        QTextCursor(found).setBlockFormat(f);
        edit.endEditBlock();
        settled = found.position();
    }
    return settled >= 0;
}

void partParagraphsAtPageEnds(QTextDocument &document, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QList<int> cuts; // positions in the document, ascending
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        const QTextLayout *lines = b.layout();
        if (lines->lineCount() < 2 || std::floor(box.top() / pageHeight) == std::floor(box.bottom() / pageHeight))
            continue;
        // A line belongs to the page of its middle, as the pages are drawn: a line of fixed height has its text
        // reach above its room.
        int page = linePage(*layout, b, 0, pageHeight);
        for (int i = 1; i < lines->lineCount(); ++i) {
            const int next = linePage(*layout, b, i, pageHeight);
            if (next != page)
                cuts << b.position() + lines->lineAt(i).textStart();
            page = next;
        }
    }
    if (cuts.isEmpty())
        return;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (auto it = cuts.crbegin(); it != cuts.crend(); ++it)
        partParagraph(document, *it);
    edit.endEditBlock();
}

} // namespace Pagination
