#pragma once

#include <QByteArray>
#include <QString>

// The compression methods of zip entries that the archive reader knows by number, and the decoders of
// the three that libzip cannot read here. The decoders return the entry's bytes or throw ArchiveError
// with a short German reason; the caller checks the CRC.
namespace ZipMethods {

enum : quint16
{
    Stored = 0,
    Deflate = 8,
    Bzip2 = 12,
    Lzma = 14,
    WavPack = 97,
    Ppmd = 98,
};

// True for the methods the reader can extract.
bool isReadable(quint16 method);
// "PPMd (Methode 98)", "Methode 77": the method as messages name it.
QString describe(quint16 method);

// LZMA as zip stores it: version (2 bytes), properties size (2 bytes), properties, stream.
QByteArray decodeLzma(const QByteArray &payload, quint64 size);
// A WavPack stream that carries its audio file's header and trailer: gives back the audio file.
QByteArray decodeWavPack(const QByteArray &payload, quint64 size);
// PPMd (variant I, as zip stores it: 2 bytes of model parameters, then the stream), already decrypted.
QByteArray decodePpmd(const QByteArray &payload, quint64 size, quint32 crc);

} // namespace ZipMethods
