/*
 * Builds an Ogg Vorbis stream in memory with libvorbis. encodeOgg sets up a VBR encoder and writes
 * the three header packets on pages of their own. It then feeds the samples in chunks and pages
 * out each packet the encoder yields, and encodeTone supplies a sine wave as the sample function.
 * When the encoder refuses the rate and channel count, the result is an empty array.
 */
#include "OggEncode.h"

#include <cmath>
#include <numbers>
#include <vorbis/vorbisenc.h>

QByteArray encodeOgg(int rate, int channels, int frames, const std::function<float(int, int)> &sample)
{
    QByteArray out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Quality 0.6 on libvorbis's VBR scale. On refusal only vi exists so far, so it is the only
    // thing cleared.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    const auto append = [&out](const ogg_page &page) {
        out.append(reinterpret_cast<const char *>(page.header), page.header_len);
        out.append(reinterpret_cast<const char *>(page.body), page.body_len);
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing puts the headers on pages of their own, so the audio data begins on a fresh page.
    while (ogg_stream_flush(&os, &page) != 0)
        append(page);

    // Frames per analysis buffer. For example, 2500 frames go in as 1024, 1024 and 452, and then a
    // pass with n <= 0 marks the end of input.
    const int chunk = 1024;
    for (int at = 0;; at += chunk) {
        const int n = std::min(chunk, frames - at);
        if (n <= 0) {
            // Writing 0 frames tells the encoder the input is over, so it emits its last blocks
            // and the end-of-stream packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer[c][i] = sample(at + i, c);
            vorbis_analysis_wrote(&vd, n);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0)
                    append(page);
            }
        }
        // The loop breaks only after blockout has been drained for the end-of-input call, so the
        // final packets reach the stream.
        if (n <= 0)
            break;
    }
    // pageout holds back a partly filled page; this flush writes it out.
    while (ogg_stream_flush(&os, &page) != 0)
        append(page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

QByteArray encodeTone(int ms, double amplitude, int rate, int channels, double hz)
{
    // The product is taken in 64 bits so rate * ms cannot overflow int. For example, 250 ms at
    // 44100 gives 11025 frames.
    const int frames = int(qint64(rate) * ms / 1000);
    return encodeOgg(rate, channels, frames,
                     [=](int i, int) { return float(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate)); });
}
