/*
 * Reads the groups of an RTF stream that are not body text. destinationWord gives the current
 * group (m_cur) its destination when a control word opens one. destinationControlWord and
 * destinationText then feed later words and text to that destination: the font and color tables, a
 * picture, a drawing object's frame and property names, the list tables, or list text. endPicture
 * turns a finished picture into a run. All of them share parser state (m_picture, the shape frame,
 * the font and color accumulators), so destinationWord must have set the group's destination
 * before the other three act on it.
 */
#include "RtfParser.h"

#include <QTextDocument>
#include <algorithm>

namespace RtfReading {

namespace {

// Linear search over the names of groups whose whole content is dropped.
bool isSkippedDestination(QByteArrayView word)
{
    static constexpr const char *words[] = {
        "stylesheet",
        "info",
        "revtbl",
        "rsidtbl",
        "generator",
        "object",
        "fldinst",
        "filetbl",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "falt",
        "nonshppict",
        "shprslt",
        "shptxt",
        "sv",
        "nesttableprops",
        "pgdsctbl",
        "pn",
        "bkmkstart",
        "bkmkend",
        "xe",
        "tc",
        "atnid",
        "annotation",
    };
    // Compares the word against each name in turn; the word matches only if it is exactly equal.
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

// Any header or footer variant; their content is dropped, but the result records that there was
// one.
bool isHeaderOrFooter(QByteArrayView word)
{
    static constexpr const char *words[] = {
        "header",  "headerl", "headerr", "headerf",     "footer",
        "footerl", "footerr", "footerf", "headerfirst", "footerfirst",
    };
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

} // namespace

// Returns false when the word opens no destination here, so the caller can treat it as an ordinary
// word. The branches are tested in order: "sv" inside a shape is caught before
// isSkippedDestination, which would otherwise skip it and lose the picture it holds.
bool Parser::destinationWord(QByteArrayView w)
{
    GroupState &g = m_cur;
    if (w == "fonttbl") {
        g.destination = Destination::FontTable;
    } else if (w == "colortbl") {
        // A second color table replaces the first rather than adding to it.
        g.destination = Destination::ColorTable;
        m_colors.clear();
        // An entry without red, green or blue becomes an invalid QColor, the automatic color.
        m_colorGiven = false;
    } else if (w == "pict") {
        // A picture of the text, or the picture of a drawing object.
        if (g.destination != Destination::Text && g.destination != Destination::Shape)
            return false;
        // A fresh RtfPicture, so that size, scale and kind from an earlier picture do not carry
        // over.
        g.destination = Destination::Picture;
        m_picture = RtfPicture();
    } else if (w == "shppict") {
        // Word's picture for readers that know pictures; \nonshppict holds a metafile for the others.
        if (g.destination != Destination::Text)
            g.destination = Destination::Skip;
    } else if (w == "shp" || w == "shpinst") {
        // Outside text or a shape the word is accepted but leaves the destination as it was.
        if (g.destination == Destination::Text || g.destination == Destination::Shape) {
            g.destination = Destination::Shape;
            // Only \shp starts a new object; \shpinst inside it keeps the frame already read.
            if (w == "shp") {
                m_shapeProperty.clear();
                m_shapeLeft = m_shapeRight = m_shapeTop = m_shapeBottom = 0;
            }
        }
    } else if (w == "sn") {
        if (g.destination == Destination::Shape) {
            // The property name is gathered by destinationText; endPicture compares it against
            // "pib".
            g.destination = Destination::ShapeName;
            m_shapeProperty.clear();
        } else {
            // A property name outside a drawing object is dropped with its group.
            g.destination = Destination::Skip;
        }
    } else if (w == "sv" && g.destination == Destination::Shape) {
        // The value of a drawing object's property: only a picture in it counts.
    } else if (w == "listtable" || w == "listoverridetable") {
        g.destination = w == "listtable" ? Destination::ListTable : Destination::ListOverride;
    } else if (w == "leveltext" && g.destination == Destination::ListTable) {
        g.destination = Destination::LevelText;
    } else if (w == "listtext" && g.destination == Destination::Text) {
        g.destination = Destination::ListText;
    } else if (isHeaderOrFooter(w)) {
        m_result.headersFooters = true;
        g.destination = Destination::Skip;
    } else if (w == "footnote") {
        m_result.footnotes = true;
        g.destination = Destination::Skip;
    } else if (isSkippedDestination(w)) {
        g.destination = Destination::Skip;
    } else {
        // The word is left to the caller. An unwanted \pict also returns false, from its early
        // return, without changing the destination.
        return false;
    }
    return true;
}

// Words that the current destination does not use are ignored.
void Parser::destinationControlWord(QByteArrayView w, int param)
{
    switch (m_cur.destination) {
    case Destination::FontTable:
        // \fN starts a new font entry; its name is gathered by destinationText up to the next ';'.
        if (w == "f") {
            m_tableFont = param;
            m_fontName.clear();
        }
        return;
    case Destination::ColorTable:
        // Each component is clamped to 0–255; \red300 gives 255.
        if (w == "red" || w == "green" || w == "blue") {
            (w == "red" ? m_red : w == "green" ? m_green : m_blue) = std::clamp(param, 0, 255);
            m_colorGiven = true;
        }
        return;
    case Destination::Picture:
        // Picture formats other than PNG and JPEG are marked Other.
        if (w == "pngblip")
            m_picture.kind = RtfPicture::Kind::Png;
        else if (w == "jpegblip")
            m_picture.kind = RtfPicture::Kind::Jpeg;
        else if (w == "emfblip" || w == "wmetafile" || w == "macpict" || w == "pmmetafile" || w == "dibitmap" ||
                 w == "wbitmap")
            m_picture.kind = RtfPicture::Kind::Other;
        else if (w == "picw")
            m_picture.picw = param;
        else if (w == "pich")
            m_picture.pich = param;
        else if (w == "picwgoal")
            m_picture.goalWidth = param;
        else if (w == "pichgoal")
            m_picture.goalHeight = param;
        else if (w == "picscalex")
            m_picture.scaleX = param;
        else if (w == "picscaley")
            m_picture.scaleY = param;
        return;
    // The four edges give the object's frame; endPicture derives the picture's size from it when
    // the picture names none.
    case Destination::Shape:
        // The frame of a drawing object, in twips: the size of its picture.
        if (w == "shpleft" || w == "shpright" || w == "shptop" || w == "shpbottom")
            (w == "shpleft"    ? m_shapeLeft
             : w == "shpright" ? m_shapeRight
             : w == "shptop"   ? m_shapeTop
                               : m_shapeBottom) = param;
        return;
    case Destination::ListTable:
        m_lists.tableWord(w, param);
        return;
    case Destination::ListOverride:
        m_lists.overrideWord(w, param);
        return;
    case Destination::LevelText:
        // Word's bullets are \uN characters.
        if (w == "u" || w == "uc")
            textWord(w, true, param);
        return;
    case Destination::ShapeName:
    case Destination::Skip:
    case Destination::ListText:
    case Destination::Text:
        return;
    }
}

// Text of a group whose destination collects nothing is dropped.
void Parser::destinationText(const QString &s)
{
    switch (m_cur.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        // Example: "\f1 Arial ;" stores "Arial" under font 1. A name that is still open when the
        // group ends is never stored.
        for (const QChar c : s) {
            if (c == QLatin1Char(';')) {
                m_fonts.insert(m_tableFont, m_fontName.trimmed());
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
        }
        return;
    case Destination::ColorTable:
        // Each ';' closes one entry. An empty first entry (";" alone) gives an invalid color at
        // index 0. "\red255\green0\blue0;" gives QColor(255, 0, 0), and components left out of the
        // next entry are 0.
        for (const QChar c : s) {
            if (c != QLatin1Char(';'))
                continue;
            m_colors.append(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorGiven = false;
        }
        return;
    case Destination::ShapeName:
        m_shapeProperty += s;
        return;
    case Destination::LevelText:
        // While m_pendingSkip is above zero, each text chunk is dropped whole and counts as one,
        // whatever its length.
        if (m_pendingSkip > 0)
            --m_pendingSkip;
        else
            m_lists.levelText(s);
        return;
    case Destination::ListText:
        if (m_pendingSkip > 0)
            --m_pendingSkip;
        else if (m_listText.size() < 100)
            m_listText.append({m_cur.chars, s, {}});
        return;
    case Destination::ListTable:
    case Destination::ListOverride:
    case Destination::Picture:
    case Destination::Shape:
    case Destination::Text:
        return;
    }
}

// Called when a picture group ends; m_picture is reset in every case.
void Parser::endPicture()
{
    // Only pictures of the text and a drawing object's own picture show; fills and the like do not.
    const bool wanted = m_cur.destination == Destination::Text ||
                        (m_cur.destination == Destination::Shape && m_shapeProperty == QLatin1String("pib"));
    if (wanted) {
        // A drawing object's picture without a goal size takes its frame, clamped to 0–22 inches.
        // Example: shpleft 0, shpright 2880 gives goalWidth 2880 twips (2 inches); a frame that
        // runs backwards gives 0.
        if (m_cur.destination == Destination::Shape && m_picture.goalWidth <= 0 && m_picture.goalHeight <= 0) {
            m_picture.goalWidth = std::clamp(m_shapeRight - m_shapeLeft, 0, 22 * kTwipsPerInch);
            m_picture.goalHeight = std::clamp(m_shapeBottom - m_shapeTop, 0, 22 * kTwipsPerInch);
        }
        bool shown = false;
        // The counter rises for each wanted picture before it is placed. A picture that cannot be
        // shown is counted in the result, yet its run is still appended with the returned format.
        const QTextImageFormat format = m_picture.place(m_doc, RtfReader::documentDpi(), ++m_pictures, shown);
        if (!shown)
            ++m_result.unshownPictures;
        m_runs.append({m_cur.chars, QString(), format});
    }
    m_picture = RtfPicture();
}

} // namespace RtfReading
