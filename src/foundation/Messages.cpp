/*
 * Routes every message through one process-wide sink pointer, with a stderr fallback when no sink
 * is set.
 */
#include "Messages.h"

#include <cstdio>

namespace {

MessageSink *g_sink = nullptr;

bool deliver(MessageKind kind, const QString &text)
{
    if (g_sink)
        return g_sink->show(kind, text);
    // Indexed by the kind's value, so the order must match MessageKind's.
    static const char *const prefixes[] = {"Fehler", "Informationen", "Bestätigen"};
    std::fprintf(stderr, "%s: %s\n", prefixes[static_cast<int>(kind)], text.toLocal8Bit().constData());
    // With no sink, a question counts as No.
    return false;
}

} // namespace

MessageSink::~MessageSink() = default;

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *previous = g_sink;
    g_sink = sink;
    return previous;
}

MessageSink *messageSink()
{
    return g_sink;
}

void ShowError(const QString &text)
{
    deliver(MessageKind::Error, text);
}

void ShowInfo(const QString &text)
{
    deliver(MessageKind::Info, text);
}

bool AskYesNo(const QString &text)
{
    return deliver(MessageKind::Question, text);
}
