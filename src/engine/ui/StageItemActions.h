#pragma once

#include "Demonstrations.h"
#include "ExtraPicture.h"
#include "engine/EngineParts.h"

struct ItemAction;

// Carries out the actions the current step binds to the start and the end of its sound items
// (EngineState::stepActions): extra pictures, demonstrations on the row's pictures, the pointer.
class StageItemActions final : public ItemActions
{
public:
    StageItemActions(QWidget *stage, TestRun &run, StagePictureRow &row, StageMouse &mouse);
    ~StageItemActions() override;

    void ItemStarted(const QString &item) override;
    void ItemFinished(const QString &item) override;
    void HideDemoItems() override;

    Demonstrations &demonstrations() { return m_demonstrations; }
    ExtraPicture &extraPicture() { return m_extraPicture; }

private:
    void carryOut(const ItemAction &action);

    TestRun &m_run;
    StagePictureRow &m_row;
    Demonstrations m_demonstrations;
    ExtraPicture m_extraPicture;
};
