#pragma once

#include "RtfDocumentBuilder.h"

#include <QByteArrayView>
#include <QColor>
#include <QList>

// Reads the control words of RTF row definitions (\trowd ... \cellx): the row's edges, gap, paddings,
// alignment and borders, and per cell its edge, borders, shading, merges and vertical alignment.
class RtfTableProperties
{
public:
    // Takes the word when it belongs to a row definition; colours: the document's colour table.
    bool word(QByteArrayView word, int param, const QList<QColor> &colors);
    // The definition of the row being read.
    const RtfRowDef &row() const { return m_row; }

private:
    RtfRowDef m_row;
    RtfCellDef m_cellDef;          // the cell defined next, completed by \cellx
    RtfBorder *m_border = nullptr; // the border that \brdr... words describe
    RtfBorder m_ignoredBorder;     // for paragraph and page borders
    int m_cellShading = -1;        // \clshdng in hundredths of a percent, -1: none
    int m_cellPattern = 0;         // \clcfpat colour index
};
