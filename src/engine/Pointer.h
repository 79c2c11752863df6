#pragma once

#include <QPoint>

// The system mouse pointer: position in screen coordinates and visibility.
class Pointer
{
public:
    virtual ~Pointer() = default;
    virtual QPoint pos() const = 0;
    virtual void setPos(const QPoint &global) = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
    virtual bool isHidden() const = 0;
};
