#pragma once

#include <QList>
#include <QString>

struct StepDefinition;

// The actions a step binds to the start or the end of its sound items: the extra pictures fade in and
// out, the pointer is hidden, shown or centred, a click on or a hover over a picture of the row is
// demonstrated. Item lists are normalised (NormalizeItemList); zuspic1 and zuspic2 are picture names
// as written.
struct StepActions
{
    QString klick0, klick1, animi0, animi1;
    QString zuspic1, zuspic2;
    QString zus1on, zus2on, zus1on0, zus2on0, zus1on1, zus2on1, zus1off, zus2off;
    QString mouseoff, mouseon, mousepos;
};

StepActions StepActionsOf(const StepDefinition &step);

struct ItemAction
{
    enum Kind
    {
        FadeIn,    // extra picture `number` (1 or 2) fades in at `position` (-1 centred, 0 or 1 under that picture)
        FadeOut,   // extra picture `number` fades out
        MouseOff,  // the pointer is hidden with the off icon
        MouseOn,   // the pointer is shown again
        MousePos,  // the pointer goes to the top centre of the stage
        DemoClick, // a click on picture `number` (1-based) of the row is demonstrated
        DemoHover, // hovering over picture `number` is demonstrated
    };
    Kind kind;
    int number = 0;
    int position = -1;
    bool operator==(const ItemAction &) const = default;
};

// The actions of the item's start and of its end, in the order they are carried out.
QList<ItemAction> ActionsAtStart(const StepActions &actions, const QString &item);
QList<ItemAction> ActionsAtEnd(const StepActions &actions, const QString &item);
