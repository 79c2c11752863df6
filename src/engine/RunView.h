#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// What the run logic asks of the test window's widgets. The window implements it; the logic never
// touches a widget itself.
class RunView
{
public:
    virtual ~RunView() = default;

    // Client area of the window and the width of its left panel (the stage is the area right of it).
    virtual QSize clientSize() const = 0;
    virtual int leftPanelWidth() const = 0;
    virtual QPoint clientToGlobal(const QPoint &client) const = 0;

    // Caption of the countdown.
    virtual void setCounterCaption(const QString &caption) = 0;
    virtual void setWarnBarVisible(bool visible) = 0;
    virtual bool warnBarVisible() const = 0;
    // The completion panel that waits for Ctrl+Z.
    virtual void showCompletionPanel() = 0;
    virtual bool completionPanelVisible() const = 0;
    // The part/step tree (review); no event is logged while it shows.
    virtual bool treeVisible() const = 0;
    // Gives the selected node of the tree, when there is one, its picture: 0 no answer, 1 right, 2 wrong.
    virtual void setSelectedTreeNodeImage(int image) = 0;
    // Selects the first node of the tree for the step, when there is one.
    virtual void selectTreeNode(int part, int step) = 0;
    // Hides the figures, the balloon, the chest and the clip panel of the stage.
    virtual void hideStageItems() = 0;
    // Shows, at once and without dispatching input, that the program is busy storing (a write that
    // waits for another station) until called again with false.
    virtual void showStoring(bool storing) = 0;
};
