#pragma once

#include <QByteArray>
#include <QString>

// What the header and the first tags of a SWF file tell: enough to time a clip and to host it.
struct SwfInfo
{
    bool valid = false; // false: not a SWF, or cut off before the length its header gives
    char signature = 0; // 'F' plain, 'C' zlib, 'Z' LZMA
    int version = 0;
    quint32 fileLength = 0;                     // of the uncompressed file
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0; // stage in twips
    double frameRate = 0.0;
    int frameCount = 0; // 0 for an invalid file
    bool actionScript3 = false;
    bool hasBackground = false;
    quint32 background = 0xFFFFFF; // 0xRRGGBB

    // The fields hold up to 31 bits with the sign, so a difference needs 64 bits.
    int widthPx() const { return int((qint64(xMax) - xMin) / 20); }
    int heightPx() const { return int((qint64(yMax) - yMin) / 20); }
};

// Files larger than this (uncompressed) are not read: a header may claim any length.
constexpr quint32 kMaxSwfLength = 256u * 1024u * 1024u;

SwfInfo parseSwf(const QByteArray &file);
// Reads and parses a file; a missing or unreadable file gives an invalid result.
SwfInfo readSwfInfo(const QString &path);
