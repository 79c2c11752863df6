#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// One sound source of the mixer. The GUI thread owns it; the audio thread reads the samples and
// advances the position while the voice plays. Control changes go through AudioOutput, under its lock.
struct AudioVoice
{
    enum State
    {
        Stopped,
        Playing,
        Paused
    };

    std::vector<float> samples; // interleaved stereo at AudioOutput::rate; replaced only under the lock
    std::atomic<int> state{Stopped};
    std::atomic<int64_t> position{0}; // in frames
    std::atomic<float> gainLeft{1.0f};
    std::atomic<float> gainRight{1.0f};
};

// The one output of the program: every voice mixes into it. It plays through SDL's default audio device;
// where none opens (no sound hardware, SDL's dummy driver) a null output consumes the mix in real time,
// so voices start, advance and end exactly as with a device.
class AudioOutput
{
public:
    static constexpr int rate = 44100;

    // The shared output, opened on first use. Throws std::system_error when its thread cannot start.
    static AudioOutput &instance();
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    bool isNull() const { return m_device == 0; }

    void attach(AudioVoice *voice);
    void detach(AudioVoice *voice);
    // Swaps the voice's samples with the given ones and stops it at the start.
    void replaceSamples(AudioVoice *voice, std::vector<float> &samples);
    // State changes; each returns false when the voice is not in the state the change needs.
    bool start(AudioVoice *voice);
    bool stop(AudioVoice *voice);
    bool pause(AudioVoice *voice);
    bool resume(AudioVoice *voice);

    // Adds the playing voices into out (frames stereo frames, zeroed first). Runs on the audio thread:
    // allocates nothing, never waits for the lock (a busy lock gives one chunk of silence) and never
    // throws. Returns the number of voices still playing, -1 when the lock was busy.
    int mix(float *out, int frames) noexcept;

private:
    AudioOutput();
    void wakeNullOutput();
    void runNullOutput();

    std::mutex m_lock;
    std::vector<AudioVoice *> m_voices;
    uint32_t m_device = 0; // SDL device id, 0 = null output

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_active = false; // a voice may be playing: the null output keeps time
    std::thread m_nullThread;
};
