#pragma once

#include <QByteArray>

#include <memory>

// A player of one in-memory OGG sound at a time. The test window keeps one, the sample sound its own;
// several players mix on the same output.
class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;

    // Volume of the left and right channel, 0..100.
    virtual bool setPlayerVolume(int left, int right) = 0;
    // Copies the bytes (the caller may free them at once) and replaces the stream held before.
    // Broken or empty data: nothing will play and the length is 0.
    virtual bool openStream(const QByteArray &ogg) = 0;
    // Starts the opened stream from its beginning.
    virtual bool play() = 0;
    // True while the sound plays; false when stopped, ended or paused.
    virtual bool isPlaying() const = 0;
    virtual bool stop() = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    // Length of the opened stream in milliseconds, known right after openStream.
    virtual int lengthMs() const = 0;
    // Current levels 0..100 of the playing sound.
    virtual void vuData(int *left, int *right) const = 0;
};
