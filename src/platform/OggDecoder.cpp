#include "OggDecoder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vorbis/vorbisfile.h>

namespace {

struct MemoryReader
{
    const QByteArray *data;
    qint64 pos = 0;
};

size_t readMem(void *ptr, size_t size, size_t count, void *source)
{
    auto *r = static_cast<MemoryReader *>(source);
    const qint64 wanted = qint64(size * count);
    const qint64 n = std::min(wanted, r->data->size() - r->pos);
    if (n <= 0)
        return 0;
    std::memcpy(ptr, r->data->constData() + r->pos, size_t(n));
    r->pos += n;
    return size_t(n) / size;
}

struct VorbisFileCloser
{
    void operator()(OggVorbis_File *vf) const
    {
        ov_clear(vf);
        delete vf;
    }
};

// Linear interpolation between neighbouring frames: enough for speech, exact in length.
void resample(std::vector<float> &stereo, long fromRate, int toRate)
{
    const int64_t inFrames = int64_t(stereo.size() / 2);
    const int64_t outFrames = inFrames * toRate / fromRate;
    std::vector<float> out(size_t(outFrames) * 2);
    const double step = double(fromRate) / toRate;
    for (int64_t i = 0; i < outFrames; ++i) {
        const double x = double(i) * step;
        const int64_t k = std::min<int64_t>(int64_t(x), inFrames - 1);
        const int64_t k1 = std::min<int64_t>(k + 1, inFrames - 1);
        const float t = float(x - double(k));
        for (int c = 0; c < 2; ++c)
            out[size_t(2 * i + c)] = stereo[size_t(2 * k + c)] * (1.0f - t) + stereo[size_t(2 * k1 + c)] * t;
    }
    stereo.swap(out);
}

} // namespace

DecodedSound decodeOgg(const QByteArray &ogg, int outputRate)
{
    DecodedSound result;
    if (ogg.isEmpty())
        return result;

    // Read as a plain stream, without seeking: a file cut off at the end still plays what it has.
    MemoryReader reader{&ogg};
    const ov_callbacks callbacks{readMem, nullptr, nullptr, nullptr};
    std::unique_ptr<OggVorbis_File, VorbisFileCloser> vf(new OggVorbis_File{});
    if (ov_open_callbacks(&reader, vf.get(), nullptr, 0, callbacks) != 0) {
        // ov_open_callbacks clears the structure itself on failure.
        delete vf.release();
        return result;
    }
    const vorbis_info *info = ov_info(vf.get(), -1);
    if (!info || info->channels < 1 || info->rate < 1)
        return result;
    const int channels = info->channels;
    const long rate = info->rate;

    std::vector<float> &out = result.samples;
    // The last page's granule position gives the length: room for all of it at once.
    const qsizetype last = ogg.lastIndexOf("OggS");
    if (last >= 0 && last + 14 <= ogg.size()) {
        qint64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | uchar(ogg[last + 6 + i]);
        if (granule > 0 && granule < qint64(rate) * 3600)
            out.reserve(size_t(granule) * 2);
    }

    int section = 0;
    int firstSection = -1;
    for (;;) {
        float **pcm = nullptr;
        const long n = ov_read_float(vf.get(), &pcm, 4096, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break; // end of data or a fault we cannot step over
        if (firstSection < 0)
            firstSection = section;
        if (section != firstSection) {
            // A chained stream may change its format; play the first link only.
            const vorbis_info *now = ov_info(vf.get(), section);
            if (!now || now->channels != channels || now->rate != rate)
                break;
        }
        const size_t at = out.size();
        out.resize(at + size_t(n) * 2);
        float *dst = out.data() + at;
        const float *left = pcm[0];
        const float *right = pcm[channels > 1 ? 1 : 0];
        for (long i = 0; i < n; ++i) {
            dst[2 * i] = left[i];
            dst[2 * i + 1] = right[i];
        }
    }
    const qint64 sourceFrames = qint64(out.size() / 2);
    result.lengthMs = int(sourceFrames * 1000 / rate);
    if (rate != outputRate && !out.empty())
        resample(out, rate, outputRate);
    if (out.empty())
        result.lengthMs = 0;
    return result;
}
