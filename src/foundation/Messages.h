#pragma once

#include <QString>

// The program's message boxes. ShowError, ShowInfo and AskYesNo hand the text to the installed sink:
// the real one shows modal German boxes (foundation/ui/MessageBoxSink.h), tests install one that
// records and answers. With no sink installed (a console tool) the text goes to stderr and every
// question is answered No.

enum class MessageKind
{
    Error,
    Info,
    Question
};

class MessageSink
{
public:
    virtual ~MessageSink();
    // Shows the text as the kind says; for a question, true when the user chose Yes.
    virtual bool show(MessageKind kind, const QString &text) = 0;
};

// Installs the sink for every later message (nullptr: none) and returns the one installed before.
MessageSink *setMessageSink(MessageSink *sink);
MessageSink *messageSink();

void ShowError(const QString &text);
void ShowInfo(const QString &text);
// True exactly when the user chose Yes.
bool AskYesNo(const QString &text);
