/*
 * Mixes every attached voice into one interleaved stereo float stream. The stream is pulled either
 * by SDL's callback on an opened device or, when none opens, by a thread that calls mix at
 * wall-clock pace and discards the result. Control calls change voices under m_lock, which mix
 * only tries to take. The null thread sleeps on m_wake until start or resume sets m_active, and
 * runs until no voice plays. The destructor sets m_quit and joins it.
 */
#include "AudioOutput.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

void sdlCallback(void *self, Uint8 *stream, int len)
{
    auto *out = reinterpret_cast<float *>(stream);
    // len is in bytes and a stereo float frame is 2 * sizeof(float), so 8192 bytes give 1024
    // frames with 4-byte floats.
    const int frames = len / int(2 * sizeof(float));
    // The result of mix is not needed: on a busy lock the buffer is already zeroed, so the device
    // plays silence for this callback.
    static_cast<AudioOutput *>(self)->mix(out, frames);
}

// SDL's drivers that only pretend to play do not keep real time reliably; our null output does.
bool isRealDriver(const char *name)
{
    return name && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "disk") != 0;
}

} // namespace

AudioOutput &AudioOutput::instance()
{
    static AudioOutput output;
    return output;
}

AudioOutput::AudioOutput()
{
    m_voices.reserve(16);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (isRealDriver(SDL_GetCurrentAudioDriver())) {
            SDL_AudioSpec want{};
            want.freq = rate;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = sdlCallback;
            want.userdata = this;
            SDL_AudioSpec have{};
            // With allowed changes 0, SDL converts behind the scenes, so the callback always gets
            // the requested rate and format.
            m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        // Only an open device keeps the audio subsystem initialised; the destructor quits it only
        // in that case.
        if (m_device == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 0);
    else
        m_nullThread = std::thread([this] { runNullOutput(); });
}

AudioOutput::~AudioOutput()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (m_nullThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_wakeLock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_nullThread.join();
    }
}

void AudioOutput::attach(AudioVoice *voice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_voices.push_back(voice);
}

void AudioOutput::detach(AudioVoice *voice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Removes every copy of the pointer and ignores unknown voices; once this returns, mix no
    // longer reads the voice.
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

void AudioOutput::replaceSamples(AudioVoice *voice, std::vector<float> &samples)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The caller receives the old samples, so their memory is not freed under the lock.
    voice->samples.swap(samples);
    voice->state = AudioVoice::Stopped;
    voice->position = 0;
}

bool AudioOutput::start(AudioVoice *voice)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (voice->samples.empty())
            return false;
        voice->position = 0;
        voice->state = AudioVoice::Playing;
    }
    // Woken after the lock is released, so the null thread's first mix need not wait for it.
    wakeNullOutput();
    return true;
}

bool AudioOutput::stop(AudioVoice *voice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (voice->state == AudioVoice::Stopped)
        return false;
    voice->state = AudioVoice::Stopped;
    voice->position = 0;
    return true;
}

bool AudioOutput::pause(AudioVoice *voice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (voice->state != AudioVoice::Playing)
        return false;
    voice->state = AudioVoice::Paused;
    return true;
}

bool AudioOutput::resume(AudioVoice *voice)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (voice->state != AudioVoice::Paused)
            return false;
        voice->state = AudioVoice::Playing;
    }
    wakeNullOutput();
    return true;
}

int AudioOutput::mix(float *out, int frames) noexcept
{
    // Zeroed before the lock is tried, so a -1 result still leaves silence in out.
    std::fill(out, out + 2 * frames, 0.0f);
    std::unique_lock<std::mutex> guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return -1;
    int playing = 0;
    for (AudioVoice *voice : m_voices) {
        if (voice->state != AudioVoice::Playing)
            continue;
        const int64_t total = int64_t(voice->samples.size() / 2);
        const int64_t pos = voice->position;
        // With total 1000, pos 900 and frames 1024, n is 100 and the voice stops this round.
        const int64_t n = std::clamp<int64_t>(total - pos, 0, frames);
        const float gl = voice->gainLeft;
        const float gr = voice->gainRight;
        const float *src = voice->samples.data() + 2 * pos;
        for (int64_t i = 0; i < n; ++i) {
            out[2 * i] += src[2 * i] * gl;
            out[2 * i + 1] += src[2 * i + 1] * gr;
        }
        voice->position = pos + n;
        if (pos + n >= total)
            voice->state = AudioVoice::Stopped;
        else
            ++playing;
    }
    return playing;
}

void AudioOutput::wakeNullOutput()
{
    if (!m_nullThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        // The flag persists until the thread clears it, so a wake during a running stretch is not
        // lost.
        m_active = true;
    }
    m_wake.notify_all();
}

void AudioOutput::runNullOutput()
{
    using Clock = std::chrono::steady_clock;
    constexpr int chunk = 512;
    std::vector<float> scratch(2 * chunk);
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_wakeLock);
            m_wake.wait(guard, [this] { return m_quit || m_active; });
            if (m_quit)
                return;
            m_active = false;
        }
        // Keep time from the moment something plays: consume exactly the frames that are due.
        const Clock::time_point started = Clock::now();
        int64_t consumed = 0;
        // Starts at 1 so a tick where mix has not run yet cannot end the stretch.
        int playing = 1;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(m_wakeLock);
                if (m_wake.wait_for(guard, std::chrono::milliseconds(5), [this] { return m_quit; }))
                    return;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
            // Example: 250000 µs elapsed gives 250000 * 44100 / 1000000 = 11025 frames due,
            // consumed as 21 chunks of 512 and one of 273.
            const int64_t due = elapsed.count() * rate / 1000000;
            while (consumed < due) {
                const int n = int(std::min<int64_t>(chunk, due - consumed));
                const int result = mix(scratch.data(), n);
                if (result < 0)
                    break; // the lock was busy for a moment: catch up on the next tick
                playing = result;
                consumed += n;
            }
            // No voice is left playing, so the stretch ends, unless a start or resume set m_active
            // meanwhile. In that case the flag is cleared and counting goes on from the same start
            // time.
            if (playing == 0) {
                std::lock_guard<std::mutex> guard(m_wakeLock);
                if (!m_active)
                    break;
                m_active = false;
            }
        }
    }
}
