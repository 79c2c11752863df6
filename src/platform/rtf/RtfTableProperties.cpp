/*
 * Turns the control words of RTF row definitions into an RtfRowDef: the caller passes each control
 * word with its parameter to word(), which returns false for words it does not take. \trowd starts
 * a fresh row, and cell words gather in a pending cell definition that each \cellx closes and
 * appends to the row. A border word first picks a border through m_border (a cell's, the row's, or
 * an ignored one for paragraph and page borders), and the \brdr words after it set that border's
 * style, width and colour. Lengths stay in twips, clamped to fixed ranges.
 */
#include "RtfTableProperties.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kMaxEdge = 1000000;

} // namespace

bool RtfTableProperties::word(QByteArrayView w, int param, const QList<QColor> &colors)
{
    // The index of a word in these arrays is the index of the border or padding it sets.
    static constexpr std::array<const char *, 4> cellBorders{"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"};
    static constexpr std::array<const char *, 6> rowBorders{"trbrdrt", "trbrdrl", "trbrdrb",
                                                            "trbrdrr", "trbrdrh", "trbrdrv"};
    static constexpr std::array<const char *, 4> paddings{"trpaddt", "trpaddl", "trpaddb", "trpaddr"};
    // Word swaps two of the cell paddings: \clpadl is the top, \clpadt the left one; writers follow it.
    static constexpr std::array<const char *, 4> cellPaddings{"clpadl", "clpadt", "clpadb", "clpadr"};
    // RTF styles that Qt cannot draw map to the nearest one: thick, shadowed and hairline borders
    // become solid, small dashes become dashed.
    static constexpr struct
    {
        const char *word;
        QTextFrameFormat::BorderStyle style;
    } borderStyles[] = {
        {"brdrs", QTextFrameFormat::BorderStyle_Solid},     {"brdrth", QTextFrameFormat::BorderStyle_Solid},
        {"brdrsh", QTextFrameFormat::BorderStyle_Solid},    {"brdrhair", QTextFrameFormat::BorderStyle_Solid},
        {"brdrdb", QTextFrameFormat::BorderStyle_Double},   {"brdrdot", QTextFrameFormat::BorderStyle_Dotted},
        {"brdrdash", QTextFrameFormat::BorderStyle_Dashed}, {"brdrdashsm", QTextFrameFormat::BorderStyle_Dashed},
        {"brdrnone", QTextFrameFormat::BorderStyle_None},   {"brdrnil", QTextFrameFormat::BorderStyle_None},
        {"brdrtbl", QTextFrameFormat::BorderStyle_None},
    };
    // Resets the chosen border and marks it set; the \brdr words that follow describe it until the
    // next border word, \cellx or \trowd.
    const auto startBorder = [this](RtfBorder *border) {
        m_border = border;
        *m_border = RtfBorder();
        m_border->set = true;
    };
    for (size_t i = 0; i < cellBorders.size(); ++i) {
        if (w == cellBorders[i]) {
            startBorder(&m_cellDef.borders[i]);
            return true;
        }
    }
    for (size_t i = 0; i < rowBorders.size(); ++i) {
        if (w == rowBorders[i]) {
            startBorder(&m_row.borders[i]);
            return true;
        }
    }
    for (size_t i = 0; i < paddings.size(); ++i) {
        if (w == paddings[i]) {
            // Paddings are in twips, kept between 0 and one inch.
            m_row.padding[i] = std::clamp(param, 0, kTwipsPerInch);
            return true;
        }
    }
    for (size_t i = 0; i < cellPaddings.size(); ++i) {
        if (w == cellPaddings[i]) {
            m_cellDef.padding[i] = std::clamp(param, 0, kTwipsPerInch);
            return true;
        }
    }
    for (const auto &b : borderStyles) {
        if (w == b.word) {
            // A style word with no border chosen writes into the ignored border, so it never
            // changes a cell or the row.
            RtfBorder &border = m_border ? *m_border : m_ignoredBorder;
            border.style = b.style;
            // A visible style that has no width yet gets 10 twips, which a later \brdrw replaces.
            if (border.width == 0 && b.style != QTextFrameFormat::BorderStyle_None)
                border.width = 10;
            return true;
        }
    }
    // Index 0 (the automatic colour) and negative indices give an invalid colour; so does an index
    // past the table's end, since QList::value then returns a default QColor.
    const auto colour = [&colors](int index) { return index > 0 ? colors.value(index) : QColor(); };
    if (w == "brdrw") {
        (m_border ? *m_border : m_ignoredBorder).width = std::clamp(param, 0, 1440);
    } else if (w == "brdrcf") {
        (m_border ? *m_border : m_ignoredBorder).color = colour(param);
    } else if (w == "brdrt" || w == "brdrl" || w == "brdrb" || w == "brdrr" || w == "brdrbtw" || w == "box" ||
               w.startsWith("pgbrdr")) {
        m_border = &m_ignoredBorder; // borders of paragraphs and pages are not drawn
    } else if (w == "trowd") {
        // A new row definition: all state from the previous row, including a cell that was never
        // closed by \cellx, is dropped.
        m_row = RtfRowDef();
        m_cellDef = RtfCellDef();
        m_border = nullptr;
        m_cellShading = -1;
        m_cellPattern = 0;
    } else if (w == "trgaph") {
        m_row.gap = std::clamp(param, 0, kTwipsPerInch);
    } else if (w == "trleft") {
        m_row.left = std::clamp(param, -30 * kTwipsPerInch, 30 * kTwipsPerInch);
    } else if (w == "trql" || w == "trqc" || w == "trqr") {
        m_row.align = w == "trqc" ? Qt::AlignHCenter : w == "trqr" ? Qt::AlignRight : Qt::AlignLeft;
    } else if (w == "trhdr") {
        m_row.header = true;
    } else if (w == "clcbpat") {
        m_cellDef.background = colour(param);
    } else if (w == "clcfpat") {
        m_cellPattern = param;
    } else if (w == "clshdng") {
        m_cellShading = std::clamp(param, 0, 10000);
    } else if (w == "clvmgf" || w == "clvmrg") {
        m_cellDef.vertical = w == "clvmgf" ? RtfMerge::First : RtfMerge::Continue;
    } else if (w == "clmgf" || w == "clmrg") {
        m_cellDef.horizontal = w == "clmgf" ? RtfMerge::First : RtfMerge::Continue;
    } else if (w == "clvertalt" || w == "clvertalc" || w == "clvertalb") {
        m_cellDef.align = w == "clvertalc"   ? QTextCharFormat::AlignMiddle
                          : w == "clvertalb" ? QTextCharFormat::AlignBottom
                                             : QTextCharFormat::AlignTop;
    } else if (w == "cellx") {
        // The shading blends the two colours channel by channel. For example, \clshdng2500 gives s
        // = 0.25; with black over white, each channel is 1 × 0.75 + 0 × 0.25 = 0.75, a light grey.
        if (m_cellShading > 0) {
            // The pattern colour (black by default) over the background (white by default).
            const QColor front = colour(m_cellPattern).isValid() ? colour(m_cellPattern) : QColor(Qt::black);
            const QColor back = m_cellDef.background.isValid() ? m_cellDef.background : QColor(Qt::white);
            const double s = m_cellShading / 10000.0;
            m_cellDef.background = QColor::fromRgbF(float(back.redF() * (1 - s) + front.redF() * s),
                                                    float(back.greenF() * (1 - s) + front.greenF() * s),
                                                    float(back.blueF() * (1 - s) + front.blueF() * s));
        }
        // Relative widths go up to 65534; beyond any paper, only the proportions count.
        m_cellDef.right = std::clamp(param, -kMaxEdge, kMaxEdge);
        // Cells beyond the cap are not stored, but their \cellx still resets the pending cell so
        // that the next cell starts clean.
        if (m_row.cells.size() < RtfDocumentBuilder::kMaxColumns - 1)
            m_row.cells.append(m_cellDef);
        m_cellDef = RtfCellDef();
        m_border = nullptr;
        m_cellShading = -1;
        m_cellPattern = 0;
    } else {
        // Words outside row definitions are left to the caller.
        return false;
    }
    return true;
}
