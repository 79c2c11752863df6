#pragma once

#include "foundation/Messages.h"

#include <QList>
#include <QString>
#include <deque>

// Stands in for the message boxes while it lives: records every message and answers questions from a
// script. A question without a scripted answer, or a scripted answer left unused at the end, fails the
// running test.
class MessageRecorder final : public MessageSink
{
public:
    struct Message
    {
        MessageKind kind;
        QString text;
        bool operator==(const Message &) const = default;
    };

    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // The answer to the next question (true = Yes); answers are used in the order given.
    void answerNext(bool yes) { m_answers.push_back(yes); }
    const QList<Message> &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

    bool show(MessageKind kind, const QString &text) override;

private:
    MessageSink *m_previous;
    QList<Message> m_messages;
    std::deque<bool> m_answers;
};

void PrintTo(const MessageRecorder::Message &message, std::ostream *os);
