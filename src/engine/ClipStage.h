#pragma once

#include <QRect>
#include <QString>

// The clip panel of the stage (Panel1) and the clip control that plays in it, one clip at a time. The
// window implements it with its clip player factory.
class ClipStage
{
public:
    virtual ~ClipStage() = default;

    // Shows the panel at panel (client coordinates) and creates a clip control filling it, which loads
    // file (after a blank movie), takes the alignment and starts playing.
    virtual void OpenClip(const QRect &panel, const QString &file, const QString &alignment) = 0;
    virtual bool hasClip() const = 0;
    // Of the open clip control; 0 and false when there is none.
    virtual int TotalFrames() const = 0;
    virtual int CurrentFrame() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // Stops, hides and frees the clip control; the panel stays as it is.
    virtual void CloseClip() = 0;
    virtual void setPanelVisible(bool visible) = 0;
};
