#pragma once

// Progress of long work in steps, shown by the window while the work runs on the GUI thread.
class WorkProgress
{
public:
    virtual ~WorkProgress() = default;
    // A new maximum; the position goes back to 0.
    virtual void setMaximum(int maximum) = 0;
    // One step further (back to 0 once the maximum was reached); lets the window repaint.
    virtual void step() = 0;
};
