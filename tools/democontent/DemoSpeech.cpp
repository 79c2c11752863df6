/*
 * Turns German texts into Ogg Vorbis files by running one espeak-ng process per text, all of them
 * at once. It reads back each WAVE file written, pulls the 16-bit samples out of its chunks and
 * encodes them. speak ties each text to its target file and derives the stream serial from the
 * file name.
 */
#include "DemoSpeech.h"

#include "ContentFiles.h"
#include "OggVorbisWriter.h"
#include "ZipWriter.h"
#include "platform/AppException.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {

quint32 le32(const char *p)
{
    // The bytes are read as unsigned so that a byte of 0x80 or more is not sign-extended into the
    // higher bits.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

struct Pcm
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<qint16> samples;
};

// The 16-bit PCM of a RIFF WAVE file. espeak-ng leaves the sizes at their maximum when it writes a
// stream, so the data chunk runs to the end of the file.
Pcm readWave(const QByteArray &wav, const QString &name)
{
    const auto fail = [&name]() -> Pcm {
        throw FileError(QStringLiteral("espeak-ng hat für \"%1\" keine brauchbaren WAVE-Daten geschrieben.").arg(name));
    };
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return fail();
    Pcm pcm;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        // The declared size is clamped to the bytes left, so a streamed maximum size becomes the
        // rest of the file. For a 10044-byte file with its data chunk at 36, this gives 10044 - 36
        // - 8 = 10000 bytes, or 5000 samples.
        const qsizetype size = std::min<qsizetype>(le32(wav.constData() + pos + 4), wav.size() - pos - 8);
        const char *body = wav.constData() + pos + 8;
        if (id == "fmt " && size >= 16) {
            // Format tag 1 is plain PCM, and the word at offset 14 is bits per sample; any other
            // values are refused.
            if (le16(body) != 1 || le16(body + 14) != 16)
                return fail();
            pcm.channels = le16(body + 2);
            pcm.sampleRate = int(le32(body + 4));
        } else if (id == "data" && pcm.channels > 0) {
            pcm.samples.resize(size_t(size / 2));
            for (size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = qint16(le16(body + 2 * i));
            return pcm;
        }
        // An odd-sized chunk is followed by one pad byte.
        pos += 8 + size + (size & 1);
    }
    return fail();
}

} // namespace

namespace DemoSpeech {

QList<QByteArray> speakWaves(const QStringList &texts, int wordsPerMinute)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw FileError(QStringLiteral("Für die Sprachdateien kann kein temporärer Ordner angelegt werden."));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-s"), QString::number(wordsPerMinute),
                  QStringLiteral("-b"), QStringLiteral("1"), QStringLiteral("-w"),
                  work.filePath(QString::number(i) + QStringLiteral(".wav")), texts[i]});
        // All processes start before any is waited for, so the texts are spoken at the same time.
        processes.push_back(std::move(p));
    }
    QList<QByteArray> waves;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QProcess &p = *processes[size_t(i)];
        // Each process gets up to 60 seconds. The waves are read in the order of texts, so
        // waves[i] belongs to texts[i].
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw FileError(
                QStringLiteral(
                    "espeak-ng kann \"%1\" nicht sprechen (%2). Ist es installiert (scripts/install-deps.sh)?")
                    .arg(texts[i], p.errorString()));
        waves << ContentFiles::read(work.filePath(QString::number(i) + QStringLiteral(".wav")));
    }
    return waves;
}

void speak(const QList<Utterance> &utterances, int wordsPerMinute)
{
    QStringList texts;
    for (const Utterance &u : utterances)
        texts << u.text;
    const QList<QByteArray> waves = speakWaves(texts, wordsPerMinute);
    for (qsizetype i = 0; i < utterances.size(); ++i) {
        const Utterance &u = utterances[i];
        const Pcm pcm = readWave(waves[i], u.file);
        // Only the file name enters the CRC, masked to 31 bits so the serial is a non-negative
        // int; the same name in two folders gets the same serial.
        const auto serial = int(zipCrc32(QFileInfo(u.file).fileName().toUtf8()) & 0x7FFFFFFF);
        ContentFiles::write(u.file, encodeOggVorbis(pcm.samples, pcm.channels, pcm.sampleRate, serial));
    }
}

} // namespace DemoSpeech
