#include "MessageRecorder.h"

#include <gtest/gtest.h>

// Captures user messages in tests. It installs itself as the message sink for its lifetime and
// puts the previous sink back afterwards. Questions are answered from a queue of scripted answers,
// and any answer left unused or any unscripted question fails the test.
MessageRecorder::MessageRecorder() : m_previous(setMessageSink(this)) {}

MessageRecorder::~MessageRecorder()
{
    setMessageSink(m_previous);
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " scripted answer(s) were never asked for";
}

bool MessageRecorder::show(MessageKind kind, const QString &text)
{
    m_messages.append({kind, text});
    if (kind != MessageKind::Question)
        return false;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        return false;
    }
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void PrintTo(const MessageRecorder::Message &message, std::ostream *os)
{
    static const char *const kinds[] = {"Error", "Info", "Question"};
    *os << kinds[static_cast<int>(message.kind)] << " \"" << message.text.toStdString() << '"';
}
