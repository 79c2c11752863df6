/*
 * Moves paragraph spacing to places Qt's layout keeps it. respace walks the paragraphs and tables
 * of one frame, recursing into table cells. Between two paragraphs it folds their spacing into the
 * second one's space before. At a cell's edges the spacing goes into the cell's padding. Around
 * tables it goes into tiny empty blocks in the placeholder format, which isPlaceholder recognizes.
 * scaleIndents multiplies horizontal indents.
 */
#include "ParagraphSpacing.h"

#include "RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace Pagination {

namespace {

// Marks the empty blocks that respace inserts around tables; isPlaceholder looks for it on a
// block's character format.
constexpr int kPlaceholder = QTextFormat::UserProperty + 103;

} // namespace

QTextCharFormat placeholderFormat()
{
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    tiny.setProperty(kPlaceholder, true);
    return tiny;
}

bool isPlaceholder(const QTextBlock &block)
{
    // Length 1 means the block holds nothing but its end.
    return block.length() == 1 && block.charFormat().boolProperty(kPlaceholder);
}

// Scales left and right margins and first-line indents by factor, so 0.5 turns a 40-pixel indent
// into 20; vertical spacing is untouched.
void scaleIndents(QTextDocument &document, qreal factor)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        f.setLeftMargin(f.leftMargin() * factor);
        f.setRightMargin(f.rightMargin() * factor);
        f.setTextIndent(f.textIndent() * factor);
        QTextCursor(b).setBlockFormat(f);
    }
}

// collapse: whether the space between paragraphs is the larger of the two (6 before, 12 after
// gives 12) or their sum (18). cell: the cell the items fill, or null outside tables.
void respace(QTextFrame::iterator it, const QTextFrame::iterator &end, QTextTableCell *cell, bool collapse, qreal scale)
{
    struct Item
    {
        QTextBlock block;
        QTextTable *table = nullptr;
        QTextBlockFormat format;
    };
    // The items and their formats are gathered first, so edits below never change the formats a
    // neighbour's spacing is computed from.
    QList<Item> items;
    for (; it != end; ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            items.append({{}, table, {}});
        else if (it.currentBlock().isValid())
            items.append({it.currentBlock(), nullptr, it.currentBlock().blockFormat()});
    }
    const auto isBlock = [&items](qsizetype i) { return i >= 0 && i < items.size() && !items[i].table; };
    const auto isText = [&](qsizetype i) { return isBlock(i) && items[i].block.length() > 1; };
    QList<std::pair<QTextTable *, qreal>> spaceBefore; // tables after a paragraph, with the spacing between
    QList<QTextTable *> spaceAfter;                    // tables followed by a paragraph
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (QTextTable *table = items[i].table) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell inner = table->cellAt(r, c);
                    // A merged cell is returned at every position it spans; only its top-left
                    // position is respaced, so its spacing is not added twice.
                    if (inner.row() == r && inner.column() == c)
                        respace(inner.begin(), inner.end(), &inner, collapse, scale);
                }
            }
            QTextTableFormat format = table->format();
            format.setTopMargin(0);
            format.setBottomMargin(0);
            table->setFormat(format);
            if (isText(i - 1) && items[i - 1].format.bottomMargin() > 0)
                spaceBefore.append({table, items[i - 1].format.bottomMargin()});
            if (isText(i + 1))
                spaceAfter.append(table);
            continue;
        }
        QTextBlockFormat format = items[i].format;
        // The first paragraph of a cell gives its space before to the cell's top padding; the last
        // gives its space after to the bottom padding.
        if (i == 0 && cell) {
            QTextTableCellFormat cf = cell->format().toTableCellFormat();
            cf.setTopPadding(cf.topPadding() + format.topMargin());
            cell->setFormat(cf);
        }
        if (i + 1 == items.size() && cell) {
            QTextTableCellFormat cf = cell->format().toTableCellFormat();
            cf.setBottomPadding(cf.bottomPadding() + format.bottomMargin());
            cf.setProperty(kSpaceBelowText, format.bottomMargin());
            cell->setFormat(cf);
        }
        if (isBlock(i - 1)) {
            const QTextBlockFormat &previous = items[i - 1].format;
            // Word's lists: a paragraph of contextual spacing keeps no space towards one of its own style.
            const bool sameStyle = previous.property(RtfReader::kStyle) == format.property(RtfReader::kStyle);
            const qreal before =
                sameStyle && format.boolProperty(RtfReader::kContextualSpacing) ? 0 : format.topMargin();
            const qreal after =
                sameStyle && previous.boolProperty(RtfReader::kContextualSpacing) ? 0 : previous.bottomMargin();
            format.setTopMargin(collapse ? std::max(before, after) : before + after);
        } else if (!(i > 0 && items[i - 1].table) && (i > 0 || cell))
            format.setTopMargin(0);
        // Outside the frame's last paragraph at document level, space after is dropped here; the
        // gap it stood for comes from the next paragraph's space before, a spacer block or the
        // cell's padding.
        if (i + 1 < items.size() || cell)
            format.setBottomMargin(0);
        if (format != items[i].format)
            QTextCursor(items[i].block).setBlockFormat(format);
    }
    const QTextCharFormat tiny = placeholderFormat();
    for (const auto &[table, spacing] : std::as_const(spaceBefore)) {
        QTextCursor cursor(table->document());
        // Each spacer goes right before its table; positions are read from the table at each
        // insertion, so earlier insertions do not shift them.
        cursor.setPosition(table->firstPosition() - 1);
        // Qt takes a hidden block's spacing in device dots.
        QTextBlockFormat spacer;
        spacer.setTopMargin(spacing * scale);
        cursor.insertBlock(spacer, tiny);
    }
    for (QTextTable *table : std::as_const(spaceAfter)) {
        // The paragraph moves into a block of its own; the block it leaves behind stays empty.
        QTextCursor cursor(table->document());
        cursor.setPosition(table->lastPosition() + 1);
        cursor.insertBlock(cursor.blockFormat(), cursor.blockCharFormat());
        QTextCursor empty(cursor.block().previous());
        empty.setBlockFormat(QTextBlockFormat());
        // The tiny placeholder format lets isPlaceholder recognize the empty block left before the
        // moved paragraph.
        empty.setBlockCharFormat(tiny);
    }
}

} // namespace Pagination
