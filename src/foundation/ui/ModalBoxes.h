#pragma once

class QWidget;

// While a window holds the whole screen above every other (the test run), each modal box of the program
// (messages, questions, the exception dialog) must stand above it, show the pointer and get the
// keyboard. That window registers as the host for as long as it holds the screen; the boxes open
// through ModalBoxScope.
class ModalBoxHost
{
public:
    virtual ~ModalBoxHost();
    // The window the boxes belong to, so that the window manager keeps them above it.
    virtual QWidget *boxOwner() = 0;
    // A box opens: whatever would pull the host over it or keep the keyboard stops until boxClosed.
    // Called once per box, also for a box opened while another is up.
    virtual void boxOpening() = 0;
    virtual void boxClosed() = 0;
};

// Installs the host (nullptr: none) and returns the one installed before.
ModalBoxHost *setModalBoxHost(ModalBoxHost *host);
ModalBoxHost *modalBoxHost();

// Around one modal box: tells the host, and shows the arrow pointer over whatever the stage set.
class ModalBoxScope
{
public:
    ModalBoxScope();
    ~ModalBoxScope();
    ModalBoxScope(const ModalBoxScope &) = delete;
    ModalBoxScope &operator=(const ModalBoxScope &) = delete;

    // The host's window; nullptr without a host.
    QWidget *owner() const;
    // Marks a box not shown yet to stay on top while there is a host.
    void place(QWidget *box) const;

private:
    ModalBoxHost *m_host;
};
