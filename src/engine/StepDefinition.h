#pragma once

#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Typed reader of one step [STEP<n>] of an ordinary part's file, with every key the engine reads and
// its default. Item lists are held normalised (see NormalizeItemList).

QString StepSection(int step);
// A part ends at the first step whose section does not exist; a section without keys is a step.
bool StepExists(const IniFile &part, int step);

struct StepPicture
{
    int key = 0;           // i of pic<i>
    QString name;          // pic<i> as written
    bool isStatic = false; // picstatic<i> = "1"
};

struct IntroItem
{
    QString item;           // intro<i>
    QString repeat;         // repeat<i>; empty when not given
    int maxFrames = 999999; // intro<i>maxframes
};

struct StepDefinition
{
    int number = 0;
    QString correctText; // correct as written
    int correct = -1;    // correct as a number; -1 when missing or not a number
    int dontcount = -1;
    QString ident = QStringLiteral("???");
    QString desc;
    int end = -1;
    int lehrerin = -1;
    int jumpifcorrect = -1;
    int jumpifwrong = -1;
    QString feedback0;
    QString feedback1;
    QList<StepPicture> pictures; // the present pictures in key order: the row as shown
    int spacing = -1;
    QStringList primofirst;
    QStringList radav;
    QStringList primonotlast;
    QList<IntroItem> intro;
    QString repeat;

    QString klick0, klick1, animi0, animi1;
    QString zuspic1, zuspic2;
    QString zus1on, zus2on, zus1on0, zus2on0, zus1on1, zus2on1, zus1off, zus2off;
    QString mouseoff, mouseon, mousepos;

    // A step expects an answer exactly when correct is non-empty; otherwise it is an instruction.
    bool expectsAnswer() const { return !correctText.isEmpty(); }
    bool unscored() const { return dontcount == 1; }
    bool noSpacing() const { return spacing == 0; }
};

StepDefinition ReadStep(const IniFile &part, int step);

// The family key<0>, key<1>, ... up to its first empty value.
QStringList ReadKeyFamily(const IniFile &ini, const QString &section, const QString &key);
