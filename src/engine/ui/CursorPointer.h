#pragma once

#include "engine/Pointer.h"

// The system pointer through QCursor; hiding sets a blank override cursor for the application.
class CursorPointer final : public Pointer
{
public:
    ~CursorPointer() override;
    QPoint pos() const override;
    void setPos(const QPoint &global) override;
    void hide() override;
    void show() override;
    bool isHidden() const override { return m_hidden; }

private:
    bool m_hidden = false;
};
