/*
 * Maps a step's item lists to the actions carried out at an item's start and end. Each table pairs
 * one normalised list with an action, and every list that contains the item adds its action in
 * table order, so an item in no list gets none and an item in several lists gets several.
 */
#include "StepActions.h"

#include "SoundItems.h"
#include "StepDefinition.h"

#include <initializer_list>

namespace {

struct Binding
{
    // A reference into the StepActions passed in; the table lives only for the call.
    const QString &list;
    ItemAction action;
};

QList<ItemAction> matching(std::initializer_list<Binding> table, const QString &item)
{
    QList<ItemAction> result;
    for (const Binding &b : table) {
        if (ItemListContains(b.list, item))
            result << b.action;
    }
    return result;
}

} // namespace

StepActions StepActionsOf(const StepDefinition &s)
{
    // Positional aggregate initialisation: the order must match the fields of StepActions, and
    // since all of them are QString a reordered field would compile and bind the wrong list.
    return {s.klick0,  s.klick1,  s.animi0,  s.animi1,  s.zuspic1, s.zuspic2,  s.zus1on,  s.zus2on,  s.zus1on0,
            s.zus2on0, s.zus1on1, s.zus2on1, s.zus1off, s.zus2off, s.mouseoff, s.mouseon, s.mousepos};
}

QList<ItemAction> ActionsAtStart(const StepActions &a, const QString &item)
{
    // FadeIn positions: -1 centred, 0 or 1 under that picture; the mouse actions keep number 0 and
    // position -1.
    return matching(
        {
            {a.zus1on, {ItemAction::FadeIn, 1, -1}},
            {a.zus2on, {ItemAction::FadeIn, 2, -1}},
            {a.zus1on0, {ItemAction::FadeIn, 1, 0}},
            {a.zus2on0, {ItemAction::FadeIn, 2, 0}},
            {a.zus1on1, {ItemAction::FadeIn, 1, 1}},
            {a.zus2on1, {ItemAction::FadeIn, 2, 1}},
            {a.mouseoff, {ItemAction::MouseOff}},
            {a.mouseon, {ItemAction::MouseOn}},
            {a.mousepos, {ItemAction::MousePos}},
        },
        item);
}

QList<ItemAction> ActionsAtEnd(const StepActions &a, const QString &item)
{
    // The 0/1 list suffixes become picture numbers 1 and 2: klick0 demonstrates a click on the
    // first picture of the row.
    return matching(
        {
            {a.zus1off, {ItemAction::FadeOut, 1}},
            {a.zus2off, {ItemAction::FadeOut, 2}},
            {a.klick0, {ItemAction::DemoClick, 1}},
            {a.klick1, {ItemAction::DemoClick, 2}},
            {a.animi0, {ItemAction::DemoHover, 1}},
            {a.animi1, {ItemAction::DemoHover, 2}},
        },
        item);
}
