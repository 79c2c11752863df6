#pragma once

#include "engine/EngineParts.h"

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class TestRun;

// Hides and shows the system pointer for the child. The pointer cannot be confined here: while it is
// hidden the stage ignores hover and takes presses as background clicks (PointerConfinement), and the
// off icon marks the place the pointer returns to. Hiding a hidden pointer keeps that place.
class StageMouse final : public MouseControl
{
public:
    StageMouse(QWidget *stage, TestRun &run);
    ~StageMouse() override;

    void HideMouse(bool withIcon) override;
    void ShowMouse() override;
    QPoint savedCursorPos() const override { return m_saved; }
    void setSavedCursorPos(const QPoint &global) override { m_saved = global; }
    bool offIconVisible() const override;

    // The end of a click demonstration: the pointer hidden with the off icon, to return at global.
    void HideMouseParked(const QPoint &global);
    void hideOffIcon();
    QLabel *offIcon() const { return m_offIcon; }

private:
    void hide(bool withIcon);

    QPointer<QWidget> m_stage;
    TestRun &m_run;
    QPointer<QLabel> m_offIcon;
    QPoint m_saved;
};
