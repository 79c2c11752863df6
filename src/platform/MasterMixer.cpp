/*
 * Gives the program a master volume control: createMasterMixer checks once whether ALSA's default
 * device has a "Master" element with playback volume, and returns AlsaMixer if it does and
 * NullMixer if not. AlsaMixer reopens the mixer on every setVolume call. It converts between the
 * 0..65535 scale and the element's own range with scaleToRange and scaleFromRange. NullMixer only
 * echoes the value back.
 */
#include "MasterMixer.h"

#include <algorithm>
#include <alsa/asoundlib.h>

namespace {

constexpr char kCard[] = "default";
constexpr char kElement[] = "Master";

class NullMixer final : public MasterMixer
{
public:
    int setVolume(quint16 value, quint16 *readBack) override
    {
        m_value = value;
        if (readBack)
            *readBack = m_value;
        return 0;
    }

private:
    quint16 m_value = 0;
};

class AlsaMixer final : public MasterMixer
{
public:
    int setVolume(quint16 value, quint16 *readBack) override
    {
        // Opened per call, as the system's mixer may change between calls (devices come and go).
        snd_mixer_t *mixer = nullptr;
        // Errors are ALSA's negative codes. Each later step runs only while rc is still
        // non-negative, so rc ends up holding the first failure, and the mixer is closed on every
        // path once it has been opened.
        int rc = snd_mixer_open(&mixer, 0);
        if (rc < 0)
            return rc;
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, kElement);
        snd_mixer_elem_t *elem = nullptr;
        long min = 0, max = 0, raw = 0;
        if ((rc = snd_mixer_attach(mixer, kCard)) >= 0 &&
            (rc = snd_mixer_selem_register(mixer, nullptr, nullptr)) >= 0 && (rc = snd_mixer_load(mixer)) >= 0) {
            elem = snd_mixer_find_selem(mixer, id);
            if (!elem || !snd_mixer_selem_has_playback_volume(elem))
                rc = -ENOENT;
        }
        if (rc >= 0)
            rc = snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
        if (rc >= 0)
            rc = snd_mixer_selem_set_playback_volume_all(elem, scaleToRange(value, min, max));
        if (rc >= 0)
            rc = snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        snd_mixer_close(mixer);
        if (rc < 0)
            return rc;
        if (readBack)
            *readBack = scaleFromRange(raw, min, max);
        return 0;
    }
};

void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

bool hasMasterElement()
{
    // ALSA prints its own complaints on a machine without sound hardware; the null mixer stands in there.
    snd_lib_error_set_handler(quietAlsa);
    snd_mixer_t *mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) {
        snd_lib_error_set_handler(nullptr);
        return false;
    }
    bool found = false;
    if (snd_mixer_attach(mixer, kCard) >= 0 && snd_mixer_selem_register(mixer, nullptr, nullptr) >= 0 &&
        snd_mixer_load(mixer) >= 0) {
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, kElement);
        snd_mixer_elem_t *elem = snd_mixer_find_selem(mixer, id);
        found = elem && snd_mixer_selem_has_playback_volume(elem);
    }
    snd_mixer_close(mixer);
    // Reset on both return paths, so the quiet handler covers only this check.
    snd_lib_error_set_handler(nullptr);
    return found;
}

} // namespace

long scaleToRange(quint16 value, long min, long max)
{
    if (max <= min)
        return min;
    // Rounds to the nearest step: value 32768 on a range of 0..100 gives (3276800 + 32767) / 65535
    // = 50. An empty or inverted range yields min.
    return min + (long(value) * (max - min) + 32767) / 65535;
}

quint16 scaleFromRange(long raw, long min, long max)
{
    if (max <= min)
        return 0;
    const long clamped = std::clamp(raw, min, max);
    // A raw value outside the range is clamped first. 50 on 0..100 gives (3276750 + 50) / 100 =
    // 32768, so the two functions round-trip.
    return quint16(((clamped - min) * 65535 + (max - min) / 2) / (max - min));
}

std::unique_ptr<MasterMixer> createMasterMixer()
{
    if (hasMasterElement())
        return std::make_unique<AlsaMixer>();
    return std::make_unique<NullMixer>();
}

namespace {
void dropAlsaMessage(const char *, int, const char *, int, const char *, ...) {}
} // namespace

void SilenceAlsaDiagnostics()
{
    snd_lib_error_set_handler(dropAlsaMessage);
}
