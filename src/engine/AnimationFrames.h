#pragma once

#include "TAnim.h"
#include "foundation/TStringDictionary.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class FigurePictures;
class FigureStage;
class TestRun;

// The frame dictionary (frames of one animation folder, by lower-case name without extension) and the
// mouth dictionary ("m1", "m2", "m3") of the test window. Each load replaces what the dictionary held:
// the dictionaries do not own their objects, the stores beside them do.
class AnimationFrames
{
public:
    AnimationFrames(TestRun &run, FigureStage &stage, const FigurePictures &pictures);
    ~AnimationFrames();
    AnimationFrames(const AnimationFrames &) = delete;
    AnimationFrames &operator=(const AnimationFrames &) = delete;

    // Loads every ".jpg" of the folder with its ".cfg", fitted into (width, height), whitened above the
    // threshold, without anti-alias. Keys are ignored meanwhile; a Down key pending at an entry stops
    // the load there and is used up. True when every frame was loaded. A folder without frames raises.
    bool LoadAnimation(const QString &folder, int width, int height, int whitenThreshold);
    // Loads every ".jpg" of the folder into the mouth dictionary, fitted and anti-aliased.
    void LoadMouthPictures(const QString &folder, int width, int height);

    // The frame of that name; nullptr when the folder has none (FindAnimFrame: its picture, or null).
    const TAnim *FindAnim(const QString &name) const;
    QImage FindAnimFrame(const QString &name) const;
    QImage FindMouth(const QString &name) const;
    int frameCount() const;
    // Frees the frames (the mouth pictures stay).
    void Clear();

private:
    TestRun &m_run;
    FigureStage &m_stage;
    const FigurePictures &m_pictures;
    TStringDictionary<TAnim> m_frames;
    std::vector<std::unique_ptr<TAnim>> m_frameStore;
    TStringDictionary<QImage> m_mouths;
    std::vector<std::unique_ptr<QImage>> m_mouthStore;
};
