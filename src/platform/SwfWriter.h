#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

// Writes SWF files tag by tag: the host movie of the clip player, the demo clips and test fixtures.
class SwfWriter
{
public:
    enum Compression
    {
        Plain,
        Zlib,
        Lzma
    };

    // Stage size in pixels, frame rate in frames per second.
    SwfWriter(int version, int widthPx, int heightPx, double frameRate);

    void addTag(int code, const QByteArray &body);
    void setBackground(quint32 rgb);
    // Ends the current frame; the header's frame count is the number of frames ended.
    void showFrame();
    int frameCount() const { return m_frames; }
    QByteArray finish(Compression compression = Plain) const;

private:
    int m_version;
    QByteArray m_header; // stage rectangle, rate and the frame-count placeholder
    QByteArray m_tags;
    int m_frames = 0;
};

// Packs bit fields (records such as rectangles, matrices and shapes), most significant bit first.
class SwfBits
{
public:
    void bits(quint32 value, int count);
    void sbits(qint32 value, int count);
    void align();
    QByteArray &bytes();
    // The number of bits a signed field needs for all of the values.
    static int signedBitsFor(std::initializer_list<qint32> values);

private:
    QByteArray m_bytes;
    int m_used = 0; // bits used in the last byte, 0 = none
};

// Little-endian fields and the records that tags share.
namespace swf {
void u8(QByteArray &out, int v);
void u16(QByteArray &out, int v);
void u32(QByteArray &out, quint32 v);
void string(QByteArray &out, const QByteArray &text); // zero-terminated
QByteArray rect(int xMin, int xMax, int yMin, int yMax);
// A translation matrix (no scale, no rotation), in twips.
QByteArray translate(int x, int y);
} // namespace swf

// Action records of the first script versions, enough for a host that loads a clip and reports frames.
namespace swfaction {
QByteArray getUrl(const QByteArray &url, const QByteArray &target);
QByteArray pushString(const QByteArray &text);
QByteArray pushNumber(float value);
QByteArray getProperty(); // pops index and target
QByteArray getUrl2();     // pops target and url
QByteArray gotoFrame(int frameIndex);
QByteArray play();
QByteArray end();
} // namespace swfaction
