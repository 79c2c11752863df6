/*
 * Builds a small host SWF with the clip's version (at least 6), stage and background, which loads
 * the clip into _level1 and then, in a loop of frames, sends the clip's current frame out through
 * an FSCommand.
 */
#include "SwfHostMovie.h"

#include "platform/SwfWriter.h"

#include <algorithm>

namespace {

constexpr int kDoAction = 12;
constexpr int kCurrentFrameProperty = 4;

QByteArray reportFrame()
{
    using namespace swfaction;
    // Pushes the command URL, then reads property 4 (the current frame) of _level1 for getUrl2 to
    // send with it.
    return pushString(QByteArray("FSCommand:") + kHostFrameCommand) + pushString("_level1") +
           pushNumber(kCurrentFrameProperty) + getProperty() + getUrl2();
}

} // namespace

QByteArray makeHostSwf(const SwfInfo &clip, const QByteArray &clipUrl)
{
    using namespace swfaction;
    // Each value falls back to a usable minimum: a stage of at least one pixel, and 12 frames per
    // second when the clip gives no rate.
    SwfWriter host(std::max(clip.version, 6), std::max(1, clip.widthPx()), std::max(1, clip.heightPx()),
                   clip.frameRate > 0 ? clip.frameRate : 12.0);
    if (clip.hasBackground)
        host.setBackground(clip.background);
    host.addTag(kDoAction, getUrl(clipUrl, "_level1") + end());
    host.showFrame();
    host.addTag(kDoAction, reportFrame() + end());
    host.showFrame();
    // Back to the second frame, whose report runs at once: one report per frame while the host runs.
    host.addTag(kDoAction, gotoFrame(1) + play() + end());
    host.showFrame();
    return host.finish();
}
