/*
 * Checks ShowError, ShowInfo and AskYesNo with and without an installed sink. Without a sink, text
 * goes to stderr and questions are answered no. MessageRecorder records each call in order,
 * answers questions from a queue set with answerNext, and restores the previous sink when it is
 * destroyed. A recorder fails the test on a question with no queued answer and on a queued answer
 * that is never used.
 */
#include "foundation/Messages.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(Messages, WithoutASinkTheTextGoesToStderrAndQuestionsAreAnsweredNo)
{
    ASSERT_EQ(messageSink(), nullptr);
    testing::internal::CaptureStderr();
    ShowError(QStringLiteral("Datei fehlt"));
    ShowInfo(QStringLiteral("Fertig"));
    const bool answer = AskYesNo(QStringLiteral("Löschen?"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer);
    // Each kind of message gets its own German prefix and one line on stderr.
    EXPECT_EQ(err, "Fehler: Datei fehlt\nInformationen: Fertig\nBestätigen: Löschen?\n");
}

TEST(Messages, RecorderRecordsInOrderAndAnswersFromItsScript)
{
    MessageRecorder outer;
    {
        MessageRecorder messages;
        // Queued answers are used in order: q1 gets true and q2 gets false.
        messages.answerNext(true);
        messages.answerNext(false);
        ShowError(QStringLiteral("e"));
        EXPECT_TRUE(AskYesNo(QStringLiteral("q1")));
        ShowInfo(QStringLiteral("i"));
        EXPECT_FALSE(AskYesNo(QStringLiteral("q2")));
        const QList<MessageRecorder::Message> expected = {
            {MessageKind::Error, QStringLiteral("e")},
            {MessageKind::Question, QStringLiteral("q1")},
            {MessageKind::Info, QStringLiteral("i")},
            {MessageKind::Question, QStringLiteral("q2")},
        };
        EXPECT_EQ(messages.messages(), expected);
    }
    // The inner recorder put the outer one back.
    ShowInfo(QStringLiteral("wieder außen"));
    EXPECT_EQ(outer.messages().size(), 1);
    // The outer recorder is the active sink again and received only the message sent after the
    // inner recorder was destroyed.
    EXPECT_EQ(messageSink(), &outer);
}

TEST(Messages, RecorderFailsTheTestOnUnscriptedOrUnusedAnswers)
{
    // The expected texts are substrings of the failure messages the recorder reports.
    EXPECT_NONFATAL_FAILURE(
        {
            MessageRecorder messages;
            AskYesNo(QStringLiteral("Wirklich?"));
        },
        "unscripted question: Wirklich?");
    EXPECT_NONFATAL_FAILURE(
        {
            MessageRecorder messages;
            messages.answerNext(true);
        },
        "never asked for");
}
