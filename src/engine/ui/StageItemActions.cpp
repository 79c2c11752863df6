/*
 * Runs the actions the current step binds to its sound items. At an item's start or end,
 * ActionsAtStart or ActionsAtEnd picks that item's list from state().stepActions, and each action
 * is carried out in order. Actions go to ExtraPicture, Demonstrations, the mouse control or the
 * pointer. Both helpers are members built with the stage, and they share the run, the row and
 * StageMouse.
 */
#include "StageItemActions.h"

#include "StagePictureRow.h"
#include "engine/Pointer.h"
#include "engine/RunView.h"
#include "engine/StepActions.h"
#include "engine/TestRun.h"
#include "foundation/ui/TXImage.h"

StageItemActions::StageItemActions(QWidget *stage, TestRun &run, StagePictureRow &row, StageMouse &mouse)
    : m_run(run), m_row(row), m_demonstrations(stage, run, mouse), m_extraPicture(stage, run, row)
{
}

StageItemActions::~StageItemActions() = default;

void StageItemActions::ItemStarted(const QString &item)
{
    // abort is read again before each action and not once before the loop, so an abort raised
    // during one action stops the rest.
    for (const ItemAction &a : ActionsAtStart(m_run.state().stepActions, item)) {
        // After an abort nothing more is shown: the window closes.
        if (m_run.state().abort)
            return;
        carryOut(a);
    }
}

void StageItemActions::ItemFinished(const QString &item)
{
    for (const ItemAction &a : ActionsAtEnd(m_run.state().stepActions, item)) {
        if (m_run.state().abort)
            return;
        carryOut(a);
    }
}

void StageItemActions::HideDemoItems()
{
    m_extraPicture.control()->hide();
    m_demonstrations.hand()->hide();
}

void StageItemActions::carryOut(const ItemAction &a)
{
    const StepActions &lists = m_run.state().stepActions;
    switch (a.kind) {
    case ItemAction::FadeIn:
    case ItemAction::FadeOut:
        // Number 1 picks zuspic1; any other number picks zuspic2.
        m_extraPicture.ShowExtraPicture(a.number == 1 ? lists.zuspic1 : lists.zuspic2, a.kind == ItemAction::FadeIn,
                                        a.position);
        break;
    case ItemAction::MouseOff:
        m_run.mouse().HideMouse(true);
        break;
    case ItemAction::MouseOn:
        m_run.mouse().ShowMouse();
        break;
    case ItemAction::MousePos:
        // Parks the pointer at the top parking point's x, at one fifteenth of the client height (y
        // = 40 in a 600-pixel-high client), converted to global coordinates.
        m_run.pointer().setPos(
            m_run.view().clientToGlobal(QPoint(m_run.parkingPoint(true).x(), m_run.view().clientSize().height() / 15)));
        m_run.state().cursorParkTop = true;
        break;
    case ItemAction::DemoClick:
        // at throws PictureIndexError when the row has no picture with that number.
        m_demonstrations.DemoClick(m_row.at(a.number));
        break;
    case ItemAction::DemoHover:
        m_demonstrations.DemoHover(m_row.at(a.number));
        break;
    }
}
