#pragma once

#include <QString>
#include <array>

// The loudness bookkeeping of the speaking figures. The teacher's frame follows the level of her voice
// against a reference level, the mean of the recent loud levels; every silence resets the reference and
// swaps her frame set (a1..a3 / b1..b3). The presenter's mouth uses fixed limits. The state persists
// across items for the whole run.
class LipSync
{
public:
    static constexpr unsigned kSilence = 30;

    // A level of at most 30 is silence: the first one resets the history to 65 and seven zeros and swaps
    // the set; further ones change nothing. A louder level clears the silence, makes the reference
    // level the whole-number mean of itself and the non-zero levels among the seven newest of the
    // history, and then becomes the newest entry (the eighth drops out).
    void UpdateReferenceLevel(unsigned level);

    // The teacher's frame for a level just passed to UpdateReferenceLevel: set + "1" in silence, + "2"
    // below the reference level, + "3" from it on (set "a" or "b").
    QString TeacherFrame(unsigned level) const;
    // The presenter's mouth picture: "m1" up to 30, "m2" up to 65, "m3" above.
    static QString MouthPicture(unsigned level);

    unsigned referenceLevel() const { return m_reference; }
    bool useSetA() const { return m_useSetA; }
    bool inSilence() const { return m_inSilence; }

private:
    std::array<unsigned, 8> m_history{}; // newest first
    unsigned m_reference = 0;
    bool m_inSilence = false;
    bool m_useSetA = false;
};
