#pragma once

#include <functional>

class TmainForm;
class Tdmod;

// The start-up's password step: when the data set has an access password, the prompt is shown until
// the right password is entered. Every wrong entry lengthens the wait before the next prompt by one
// second (the right entry waits as long as the last wrong one). The main window takes no input until
// the right password has been given.
class PasswordPrompt
{
public:
    // Waits the milliseconds while the application goes on processing events.
    using Wait = std::function<void(unsigned ms)>;

    PasswordPrompt(Tdmod &dmod, TmainForm &form, Wait wait);

    // True when no password is set or the right one was entered; false when the prompt was cancelled.
    bool run();

private:
    Tdmod &m_dmod;
    TmainForm &m_form;
    Wait m_wait;
};
