/*
 * Builds SWF files with DemoClip and SwfWriter, parses them back with parseSwf, and checks the
 * resulting SwfInfo: signature, frame count and rate, stage size, background and the ActionScript
 * 3 flag. Broken or hostile input must come back with valid false and zero frames, not partial
 * data. The host movie from makeHostSwf is parsed the same way to show that it copies the clip's
 * stage, rate and background. SwfBits::signedBitsFor is checked on its own for the bit widths of
 * signed fields.
 */
#include "platform/SwfHeader.h"

#include "platform/SwfHostMovie.h"
#include "platform/SwfWriter.h"
#include "swf/DemoClip.h"

#include <gtest/gtest.h>

namespace {

TEST(SwfHeader, FrameCountRateAndStageFromEveryKindOfFile)
{
    struct Case
    {
        SwfWriter::Compression compression;
        char signature;
        int frames;
        double rate;
        int width, height;
    };
    // Each signature letter goes with its compression: F plain, C zlib, Z LZMA. The last row is
    // the smallest clip, one frame on a 1x1 stage, so a single pixel of width and height must
    // survive the round trip.
    const Case cases[] = {
        {SwfWriter::Plain, 'F', 24, 12.0, 400, 300},
        {SwfWriter::Zlib, 'C', 400, 25.0, 1400, 450},
        {SwfWriter::Lzma, 'Z', 7, 8.5, 320, 240},
        {SwfWriter::Plain, 'F', 1, 30.0, 1, 1},
    };
    for (const Case &c : cases) {
        // The trace labels a failure with signature and frame count, which together tell the rows
        // apart.
        SCOPED_TRACE(testing::Message() << c.signature << " " << c.frames);
        DemoClipSpec spec;
        spec.frames = c.frames;
        spec.frameRate = c.rate;
        spec.widthPx = c.width;
        spec.heightPx = c.height;
        spec.background = 0x336699;
        spec.compression = c.compression;
        const SwfInfo info = parseSwf(makeDemoClip(spec));
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.signature, c.signature);
        EXPECT_EQ(info.frameCount, c.frames);
        EXPECT_DOUBLE_EQ(info.frameRate, c.rate);
        EXPECT_EQ(info.widthPx(), c.width);
        EXPECT_EQ(info.heightPx(), c.height);
        // Every spec sets a background, so each parsed clip must report one; DemoClip clips are
        // expected never to declare ActionScript 3.
        EXPECT_TRUE(info.hasBackground);
        EXPECT_EQ(info.background, 0x336699u);
        EXPECT_FALSE(info.actionScript3);
    }
}

TEST(SwfHeader, SpeechMakesTheClipAsLongAsTheSound)
{
    DemoClipSpec spec;
    spec.frames = 2;
    spec.frameRate = 10;
    // 66150 bytes are 33075 two-byte samples, 1.5 s at 22050 Hz; at 10 frames per second that
    // takes 15 frames, so the 2 requested frames grow to 15.
    spec.pcm = QByteArray(22050 * 2 * 3 / 2, '\0'); // 1.5 s at 22050 Hz
    EXPECT_EQ(parseSwf(makeDemoClip(spec)).frameCount, 15);
}

TEST(SwfHeader, ScriptVersionFromTheFileAttributes)
{
    for (const bool as3 : {false, true}) {
        SwfWriter w(9, 100, 100, 24);
        // Tag 69 gets four bytes, and only the 0x08 bit of the first one differs between the two
        // runs; parseSwf must report exactly that bit as actionScript3.
        w.addTag(69, QByteArray(as3 ? "\x08" : "\x00", 1) + QByteArray(3, '\0'));
        w.showFrame();
        EXPECT_EQ(parseSwf(w.finish(SwfWriter::Zlib)).actionScript3, as3);
    }
}

TEST(SwfHeader, BrokenFilesHaveNoFrames)
{
    DemoClipSpec spec;
    spec.frames = 30;
    const QByteArray plain = makeDemoClip(spec);
    spec.compression = SwfWriter::Zlib;
    const QByteArray zlib = makeDemoClip(spec);
    spec.compression = SwfWriter::Lzma;
    const QByteArray lzma = makeDemoClip(spec);
    // The SWF header keeps the file length little-endian in bytes 4 to 7, so byte 7 is its top
    // byte.
    QByteArray hugeLength = plain;
    hugeLength[7] = '\x7F'; // claims some 2 GB
    QByteArray wrongSignature = plain;
    wrongSignature[0] = 'X';

    // The rows cover nothing at all, a signature alone, the 8-byte header without a body, each
    // compression cut short by 10 bytes, a zlib header followed by bytes that do not inflate, a
    // foreign signature and a length no clip reaches.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"signature only", "FWS"},
        {"header only", plain.left(8)},
        {"plain cut off", plain.left(plain.size() - 10)},
        {"zlib cut off", zlib.left(zlib.size() - 10)},
        {"lzma cut off", lzma.left(lzma.size() - 10)},
        {"zlib body garbage", zlib.left(8) + QByteArray(200, 'x')},
        {"wrong signature", wrongSignature},
        {"length beyond any clip", hugeLength},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SwfInfo info = parseSwf(c.data);
        EXPECT_FALSE(info.valid);
        EXPECT_EQ(info.frameCount, 0);
    }
    // A path that does not exist gives the same empty result instead of an error.
    EXPECT_EQ(readSwfInfo(QStringLiteral("/nonexistent/clip.swf")).frameCount, 0);
}

TEST(SwfHeader, HostileHeadersAreReadSafely)
{
    // 36 bytes: a stage rectangle of 31-bit fields, all of them at the extremes of their range.
    QByteArray widest = QByteArray("FWS\x08", 4) + QByteArray("\x24\0\0\0", 4) + QByteArray(28, '\xFF');
    // With all 28 bytes set, the five-bit size field reads 31 and each 31-bit field is all ones,
    // so xMin = xMax = -1 and the width is 0.
    SwfInfo info = parseSwf(widest);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.xMin, -1);
    EXPECT_EQ(info.widthPx(), 0);
    widest[8] = '\xFC'; // 31 bits: 1 (sign), then ones for xMin = -1, xMax starting with 0
    for (int i = 9; i < 13; ++i)
        widest[i] = '\0';
    info = parseSwf(widest);
    ASSERT_TRUE(info.valid);
    // With the edges now far apart, the only demand is that the large difference does not turn
    // widthPx negative.
    EXPECT_GE(info.widthPx(), 0);

    // 17 bytes of LZMA SWF whose properties ask for a 4 GiB dictionary: no clip, no huge allocation.
    const QByteArray lzmaHeader = QByteArray("ZWS\x0D", 4) + QByteArray("\x64\0\0\0", 4) + QByteArray("\x05\0\0\0", 4) +
                                  QByteArray("\x5D\xFF\xFF\xFF\xFF", 5);
    EXPECT_FALSE(parseSwf(lzmaHeader).valid);

    // A real LZMA clip that claims that dictionary reads as before.
    DemoClipSpec spec;
    spec.frames = 12;
    spec.compression = SwfWriter::Lzma;
    QByteArray lzma = makeDemoClip(spec);
    // Bytes 13 to 16 are the dictionary size inside the LZMA properties that follow the 12-byte
    // ZWS header; with them overwritten, a real clip must still decode all 12 frames.
    lzma.replace(13, 4, QByteArray(4, '\xFF'));
    EXPECT_EQ(parseSwf(lzma).frameCount, 12);
}

TEST(SwfHostMovie, TakesTheClipsStageRateAndBackgroundAndNamesTheClip)
{
    DemoClipSpec spec;
    spec.frameRate = 18;
    spec.widthPx = 640;
    spec.heightPx = 200;
    spec.background = 0x102030;
    const SwfInfo clip = parseSwf(makeDemoClip(spec));
    // The URL keeps its percent escape, and the host must embed it byte for byte, as the contains
    // check below shows.
    const QByteArray url = "file:///tmp/a%20b/ruvo1.swf";
    const QByteArray host = makeHostSwf(clip, url);
    const SwfInfo info = parseSwf(host);
    ASSERT_TRUE(info.valid);
    // The host has 3 frames of its own, while its stage, rate and background come from the clip.
    EXPECT_EQ(info.frameCount, 3);
    EXPECT_DOUBLE_EQ(info.frameRate, 18.0);
    EXPECT_EQ(info.widthPx(), 640);
    EXPECT_EQ(info.heightPx(), 200);
    EXPECT_EQ(info.background, 0x102030u);
    // The clip's URL, a NUL and the _level1 target must appear in the host's bytes in that order.
    EXPECT_TRUE(host.contains(url + '\0' + "_level1"));
    EXPECT_TRUE(host.contains(QByteArray("FSCommand:") + kHostFrameCommand));
}

TEST(SwfWriter, SignedFieldWidths)
{
    const struct
    {
        std::initializer_list<qint32> values;
        int bits;
    } cases[] = {{{0}, 1}, {{-1}, 1}, {{1}, 2}, {{-2, 1}, 2}, {{8000}, 14}, {{-8192}, 14}, {{8192}, 15}};
    for (const auto &c : cases)
        EXPECT_EQ(SwfBits::signedBitsFor(c.values), c.bits);
}

} // namespace
