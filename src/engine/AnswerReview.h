#pragma once

#include <QList>
#include <QString>
#include <optional>

class ContentSource;
class IniFile;
class Tdmod;
class TestRun;

// The payload of a node of the review tree: the part (n of PART<n> in the test's section) and the step
// (n of STEP<n> in the part file; -1 for a part node).
struct TTnode
{
    int part = 0;
    int step = -1;
};

// Pictures of a step node: no stored result, right, wrong.
enum ReviewImage : int
{
    reviewNoResult = 0,
    reviewRight = 1,
    reviewWrong = 2,
};

struct ReviewStepNode
{
    TTnode node;
    QString text;
    int image = reviewNoResult;
    // The stored answer (0-based picture, -1 for none), -1 when no result could be read.
    int stateIndex = -1;
};

struct ReviewPartNode
{
    TTnode node;
    QString text;
    QList<ReviewStepNode> steps;
};

// One stored result of a step.
struct StoredAnswer
{
    int answer = -1;
    int correct = -1;
};

// The stored answer and right picture of a step, both from the same row of the child's results (the
// first one written when there are several); none when there is no row, a value is missing or not a
// whole number, or the query fails.
std::optional<StoredAnswer> ReadStoredAnswer(Tdmod &dmod, const QString &studentId, const QString &slot, int part,
                                             int step);

// The tree of the review: the test's ordinary parts (the introduction, closing and balloon parts are
// left out) named after their scoring group, and under each its counted steps, marked with the stored
// results of the child's slot. Raises when a part file cannot be read.
QList<ReviewPartNode> ReadReviewTree(const IniFile &tests, const QString &testSection, const ContentSource &config,
                                     Tdmod &dmod, const QString &studentId, const QString &slot);

// The review of a child's stored answers on the run of the test window: its settings, the pictures of the
// step chosen in the tree and the replay of that step's question. Nothing is logged or stored.
class AnswerReview
{
public:
    explicit AnswerReview(TestRun &run);

    // Reads tests.ini and the run context's test into the run's settings; the language of its slot,
    // the player's volume for version "2" content.
    void Prepare();
    QList<ReviewPartNode> ReadTree();
    // Shows the step of the node with its pictures, chosen being the node's stored answer. A part node,
    // or a step the part file lacks, keeps the step shown before. During a replay the replay is cut
    // short and the step shows when it has ended.
    void ShowStep(const TTnode &node, int chosen);
    // Replays the question of the step shown (the button "Frage abspielen").
    void Replay();

private:
    void show(const TTnode &node, int chosen);

    TestRun &m_run;
    int m_replays = 0;
    std::optional<std::pair<TTnode, int>> m_pendingStep;
};
