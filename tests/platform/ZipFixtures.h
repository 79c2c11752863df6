#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Archives and payloads for the zip reader's tests, made here: with libzip's writer, with the content
// tools' writer (which can store payloads of any method), with the LZMA SDK's and libwavpack's encoders
// and with 7-Zip.
namespace ZipFixtures {

// Some compressible bytes of the given length.
QByteArray sampleBytes(int size, int seed = 1);

// The payload of a zip LZMA entry (method 14) holding data.
QByteArray lzmaPayload(const QByteArray &data);

// The payload of a zip PPMd entry (method 98) holding data, as 7-Zip writes it (needs 7z).
QByteArray ppmdPayload(const QByteArray &data);

// A RIFF WAVE file and the WavPack stream that carries it whole (header, samples, trailing chunk).
struct Wave
{
    QByteArray file;
    QByteArray wavPack;
};
Wave makeWave(int bytesPerSample, int channels, int frames, bool trailingChunk);

// An archive written by libzip: entries (name, data) compressed with method (ZIP_CM_STORE, _DEFLATE or
// _BZIP2), encrypted with traditional PKWARE encryption when password is not empty.
struct Entry
{
    QString name;
    QByteArray data;
};
void writeWithLibzip(const QString &path, const QList<Entry> &entries, int method, const QByteArray &password);

// Offset of the first byte of the first entry's payload in an archive of the content tools' writer.
qsizetype firstPayloadOffset(const QByteArray &archive);

} // namespace ZipFixtures
