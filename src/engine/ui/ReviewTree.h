#pragma once

#include "engine/AnswerReview.h"

#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;

// The tree of the answer review (tv): a node per ordinary part and under it one per counted step with
// its result picture; choosing a step, by click or by keyboard, shows it through the AnswerReview while
// the review runs.
class ReviewTree final : public QObject
{
public:
    // Data roles of a node: its TTnode and its state index (the stored answer, -1 for none).
    static constexpr int PartRole = Qt::UserRole + 2;
    static constexpr int StepRole = Qt::UserRole + 3;
    static constexpr int StateIndexRole = Qt::UserRole + 4;

    ReviewTree(QTreeWidget *tv, AnswerReview &review, std::function<bool()> reviewRunning);

    void fill(const QList<ReviewPartNode> &parts);
    // Expands the first node and selects the node at flat index 1 (the first step of the first part
    // when it has one), showing it.
    void selectFirstStep();
    void tvClick();

private:
    QTreeWidget *m_tv;
    AnswerReview &m_review;
    std::function<bool()> m_reviewRunning;
};
