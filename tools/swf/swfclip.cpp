// Writes a demo clip: moving shapes and, with --wav, the speech of a 16-bit PCM WAV file.
#include "DemoClip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <stdexcept>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a SWF clip with moving shapes and optional speech."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("The SWF file to write."));
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("Least number of frames."),
                                    QStringLiteral("n"), QStringLiteral("24"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Frames per second."), QStringLiteral("fps"),
                                  QStringLiteral("12"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Stage size in pixels."),
                                  QStringLiteral("WxH"), QStringLiteral("400x300"));
    const QCommandLineOption color(QStringLiteral("color"), QStringLiteral("Colour of the square."),
                                   QStringLiteral("RRGGBB"), QStringLiteral("D02020"));
    const QCommandLineOption wav(QStringLiteral("wav"), QStringLiteral("Speech to embed (16-bit PCM WAV)."),
                                 QStringLiteral("file"));
    const QCommandLineOption zlib(QStringLiteral("zlib"), QStringLiteral("Compress the clip."));
    parser.addOptions({frames, rate, size, color, wav, zlib});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    try {
        DemoClipSpec spec;
        // A non-number reads as 0, which makeDemoClip raises to one frame.
        spec.frames = parser.value(frames).toInt();
        spec.frameRate = parser.value(rate).toDouble();
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        // --size must split at 'x' into exactly two parts, as in 640x480; --rate must be positive,
        // and a non-number reads as 0 and is refused here.
        if (wh.size() != 2 || spec.frameRate <= 0)
            throw std::runtime_error("bad --size or --rate");
        spec.widthPx = wh[0].toInt();
        spec.heightPx = wh[1].toInt();
        // Hex digits without a prefix; text that does not parse gives 0, a black square.
        spec.shapeColor = parser.value(color).toUInt(nullptr, 16);
        if (parser.isSet(zlib))
            spec.compression = SwfWriter::Zlib;
        if (parser.isSet(wav)) {
            QFile f(parser.value(wav));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the WAV file");
            // The WAV's own rate replaces the default; a rate that is not one of the four SWF
            // rates makes makeDemoClip throw, reported below.
            const WavSound sound = readWav(f.readAll());
            spec.pcm = sound.pcm;
            spec.pcmRate = sound.rate;
        }
        QFile out(parser.positionalArguments().first());
        // The whole clip is built in memory before anything is written.
        if (!out.open(QIODevice::WriteOnly) || out.write(makeDemoClip(spec)) < 0)
            throw std::runtime_error("cannot write the clip");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zf_swfclip: %s\n", e.what());
        return 1;
    }
    return 0;
}
