/*
 * Fills and drives the tree widget of AnswerReview. fill builds part nodes with their step nodes
 * beneath and stores each node's TTnode, result image and state index in data roles. Choosing a
 * node by click or keyboard rebuilds the TTnode from those roles and hands it to
 * AnswerReview::ShowStep, but only while reviewRunning() is true. The object is a child of the
 * tree widget, so Qt deletes it with the widget.
 */
#include "ReviewTree.h"

#include "TtestEngine3.h"

#include <QPainter>
#include <QTreeWidget>

namespace {

// The three result pictures: no stored result (grey), right (green tick), wrong (red cross).
QIcon resultIcon(int image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Any image value other than reviewRight and reviewWrong gets the grey circle.
    switch (image) {
    case reviewRight:
        p.setPen(QPen(QColor(0x1E, 0x90, 0x2E), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{3, 8.5}, {6.5, 12}, {13, 4}});
        break;
    case reviewWrong:
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    default:
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    }
    return QIcon(pixmap);
}

void setNode(QTreeWidgetItem *item, const TTnode &node, const QString &text)
{
    item->setText(0, text);
    item->setData(0, ReviewTree::PartRole, node.part);
    item->setData(0, ReviewTree::StepRole, node.step);
}

} // namespace

ReviewTree::ReviewTree(QTreeWidget *tv, AnswerReview &review, std::function<bool()> reviewRunning)
    : QObject(tv), m_tv(tv), m_review(review), m_reviewRunning(std::move(reviewRunning))
{
    m_tv->setRootIsDecorated(false);
    m_tv->setIndentation(27);
    m_tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Exceptions from ShowStep are logged here instead of leaving a Qt slot.
    const auto click = [this] {
        try {
            tvClick();
        } catch (const std::exception &e) {
            qWarning("Showing the step failed: %s", e.what());
        }
    };
    // tvChange: moving the selection with the keyboard shows the step too.
    connect(m_tv, &QTreeWidget::currentItemChanged, this, [click](QTreeWidgetItem *current) {
        if (current)
            current->setExpanded(true);
        click();
    });
    // A click on the item that is already current changes nothing, so itemClicked is needed as
    // well. A click that also changes the current item shows the step twice.
    connect(m_tv, &QTreeWidget::itemClicked, this, click);
}

void ReviewTree::fill(const QList<ReviewPartNode> &parts)
{
    m_tv->clear();
    for (const ReviewPartNode &part : parts) {
        auto *partItem = new QTreeWidgetItem(m_tv);
        // Part nodes get no icon and no state index, so tvClick passes -1 for them.
        setNode(partItem, part.node, part.text);
        for (const ReviewStepNode &step : part.steps) {
            auto *stepItem = new QTreeWidgetItem(partItem);
            setNode(stepItem, step.node, step.text);
            stepItem->setIcon(0, resultIcon(step.image));
            stepItem->setData(0, TtestEngine3::TreeNodeImageRole, step.image);
            stepItem->setData(0, StateIndexRole, step.stateIndex);
        }
    }
}

void ReviewTree::selectFirstStep()
{
    if (QTreeWidgetItem *first = m_tv->topLevelItem(0))
        first->setExpanded(true);
    // The iterator walks every item in preorder, whether expanded or not. Index 1 is therefore the
    // first step of the first part, or the second part when the first has no steps.
    QTreeWidgetItemIterator it(m_tv);
    if (*it)
        ++it;
    if (QTreeWidgetItem *second = *it) {
        // Selecting shows the step through tvChange.
        m_tv->setCurrentItem(second);
    }
}

void ReviewTree::tvClick()
{
    const QTreeWidgetItem *node = m_tv->currentItem();
    if (!node || !m_reviewRunning())
        return;
    const TTnode payload{node->data(0, PartRole).toInt(), node->data(0, StepRole).toInt()};
    const QVariant state = node->data(0, StateIndexRole);
    m_review.ShowStep(payload, state.isValid() ? state.toInt() : -1);
}
