#pragma once

// A child's stored answers in slot 2 of a test with left-out special parts, a counted and an uncounted
// step, a closing step without description, a step without an ident and with touching pictures, a step
// without a result, a step with two rows, one with an unreadable row and two whose pictures skip a key.
#include "DemoPictures.h"
#include "EngineHarness.h"
#include "JpegWriter.h"
#include "engine/SoundItems.h"
#include "foundation/Tdmod.h"

inline void setUpReview(EngineHarness &h)
{
    const QStringList pics = DemoPictures::names().mid(0, 3);
    h.setTests(QStringLiteral("[general]\nslot1=de\nslot2=tr\n"
                              "[TEST1]\ntitle=T\nlanguage=2\n"
                              "part1=INTRO3\npart2=teil1\npart3=BALLONGAME\npart4=TEIL2\npart5=OUTTRO2\n"
                              "score0name=Einleitung\nscore1name=Wortschatz\nscore3name=Grammatik\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=i1\nintro0=frage1\nintro1=frage1b\ndesc=Ball\n"
                                                      "correct=1\npic0=%1.jpg\npic1=%2\npic2=%3\n"
                                                      "[STEP2]\nintro0=frage2\ndontcount=1\npic0=%1\n"
                                                      "[STEP3]\nident=\nintro0=frage3\nend=1\ncorrect=2\n"
                                                      "pic0=%1\npic1=%2\npic2=%3\n"
                                                      "[STEP4]\nradav0=frage4\nident=i4\nspacing=0\ncorrect=0\n"
                                                      "pic0=%1\npic1=%2\n"
                                                      "[STEP5]\ndesc=nie\n")
                                           .arg(pics[0], pics[1], pics[2]));
    // Steps 3 and 4 skip the key pic1: answer and right picture count the pictures shown.
    h.setPart(QStringLiteral("TEIL2"), QStringLiteral("[STEP1]\nident=i9\nintro0=x\ncorrect=1\npic0=%1\npic1=%2\n"
                                                      "[STEP2]\nident=i10\nintro0=y\ncorrect=0\npic0=%1\n"
                                                      "[STEP3]\nident=i11\nintro0=z\ncorrect=1\n"
                                                      "pic0=%1\npic2=%2\npic3=%3\n"
                                                      "[STEP4]\nident=i12\nintro0=w\ncorrect=1\npic0=%1\npic2=%2\n")
                                           .arg(pics[0], pics[1], pics[2]));
    for (const QString &name : pics)
        h.media.add(QStringLiteral("img\\%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    for (const char *item : {"frage1", "frage1b"})
        h.media.add(SoundEntry(QLatin1String(item), QStringLiteral("2"), QStringLiteral("tr")), "sound");

    h.prepareFresh(1, 2);
    h.storeResult(2, 2, 1, 1, 1);  // right
    h.storeResult(2, 2, 3, -1, 2); // no answer in time: wrong
    h.storeResult(2, 4, 1, 0, 1);  // two rows: the first counts
    h.storeResult(2, 4, 1, 1, 1);
    h.storeResult(1, 2, 4, 0, 0); // another slot
    h.storeResult(2, 4, 3, 2, 1); // pic3 chosen, pic2 right
    h.storeResult(2, 4, 4, 1, 1); // pic2 chosen: right
    Tdmod &d = h.data.dmod();
    d.DBTe.connect();
    d.ExecSQLTe(QStringLiteral("insert into ergebnis values(?,2,4,2,null,0)"), {h.studentId});
    d.DBTe.disconnect();
}
