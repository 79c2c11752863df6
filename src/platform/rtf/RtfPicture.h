#pragma once

#include <QByteArray>
#include <QTextImageFormat>

class QTextDocument;

// A \pict group of RTF as the reader collects it: the kind of data, the sizes and the data itself.
struct RtfPicture
{
    enum class Kind
    {
        Unknown,
        Png,
        Jpeg,
        Other, // a format we cannot draw: metafiles, device-dependent bitmaps, ...
    };

    // Picture data above this is not kept: no template needs it, and a hostile one cannot exhaust
    // memory with it.
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
    // Pixels of one decoded picture at most.
    static constexpr qint64 kMaxPixels = 25'000'000;

    Kind kind = Kind::Unknown;
    int picw = 0; // pixels of a bitmap, 0.01 mm of a metafile
    int pich = 0;
    int goalWidth = 0; // twips
    int goalHeight = 0;
    int scaleX = 100; // percent
    int scaleY = 100;
    QByteArray data;
    bool tooLarge = false;

    // Adds the hex digits of the picture's text; other characters (line ends, blanks) carry nothing.
    void addHex(char c);
    void addBinary(QByteArrayView bytes);

    // Adds the picture to the document's resources and returns its format, sized in document pixels
    // at dpi. A picture that cannot be drawn becomes an empty box of its size; shown is then false.
    QTextImageFormat place(QTextDocument &document, int dpi, int number, bool &shown) const;

private:
    int m_nibble = -1;
};
