/*
 * Encodes interleaved 16-bit PCM into an Ogg Vorbis stream held in memory. encodeOggVorbis sets up
 * an Encoder, writes the three Vorbis headers on pages of their own, then feeds the samples in
 * chunks. After each chunk, Encoder::drain moves finished blocks through analysis and bitrate
 * management into packets and full pages. The Encoder's flags record which libvorbis and libogg
 * states were set up, so its destructor clears only those when an exception leaves early.
 */
#include "OggVorbisWriter.h"

#include "platform/AppException.h"

#include <vorbis/vorbisenc.h>

namespace {

void appendPage(QByteArray &out, const ogg_page &page)
{
    out.append(reinterpret_cast<const char *>(page.header), page.header_len);
    out.append(reinterpret_cast<const char *>(page.body), page.body_len);
}

// Owns libvorbis's and libogg's state for one encoding.
struct Encoder
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // analysing is set once comment, dsp and block have been initialised together; streaming is
    // set once the ogg stream has.
    bool analysing = false;
    bool streaming = false;

    Encoder() { vorbis_info_init(&info); }
    ~Encoder()
    {
        if (streaming)
            ogg_stream_clear(&stream);
        if (analysing) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
        }
        vorbis_info_clear(&info);
    }

    // Hands every finished block to the stream and every full page to out.
    void drain(QByteArray &out)
    {
        ogg_packet packet;
        ogg_page page;
        // blockout returns 1 while a whole block is ready. Packets go into the stream and only
        // full pages come out; the rest waits for more audio or for the final flush.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    appendPage(out, page);
            }
        }
    }
};

} // namespace

QByteArray encodeOggVorbis(const std::vector<qint16> &samples, int channels, int sampleRate, int serial, float quality)
{
    Encoder enc;
    // Checked before the division by channels below, which a zero would break.
    if (channels < 1 || vorbis_encode_init_vbr(&enc.info, channels, sampleRate, quality) != 0)
        throw FileError(
            QStringLiteral("The Vorbis encoder does not accept %1 channels at %2 Hz.").arg(channels).arg(sampleRate));
    vorbis_comment_init(&enc.comment);
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.analysing = true;
    ogg_stream_init(&enc.stream, serial);
    enc.streaming = true;

    QByteArray out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &commentHeader);
    ogg_stream_packetin(&enc.stream, &codeHeader);
    ogg_page page;
    // The headers stand on pages of their own, before any audio.
    while (ogg_stream_flush(&enc.stream, &page))
        appendPage(out, page);

    constexpr size_t chunk = 4096;
    // A trailing partial frame is dropped: 5 samples in 2 channels give 2 frames.
    const size_t frames = samples.size() / size_t(channels);
    for (size_t start = 0; start < frames; start += chunk) {
        const size_t n = std::min(chunk, frames - start);
        float **buffer = vorbis_analysis_buffer(&enc.dsp, int(n));
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(samples[(start + i) * size_t(channels) + size_t(c)]) / 32768.0f;
        }
        vorbis_analysis_wrote(&enc.dsp, int(n));
        enc.drain(out);
    }
    // Writing zero frames marks the end of the stream, so the encoder releases its last blocks.
    vorbis_analysis_wrote(&enc.dsp, 0);
    enc.drain(out);
    // flush puts out the last page even when it is not full.
    while (ogg_stream_flush(&enc.stream, &page))
        appendPage(out, page);
    return out;
}
