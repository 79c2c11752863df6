/*
 * Shared helpers that give pages one layout: a margin-free column of groups, each a header over
 * fixed-size buttons with a text or control beside them.
 */
#include "PageLayout.h"

#include "foundation/ui/NavPanelHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *makeNavHeader(const QString &caption, QWidget *parent)
{
    auto *header = new NavPanelHeader(caption, parent);
    header->setFixedHeight(24);
    return header;
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QLabel *pageText(const QString &s, QWidget *parent)
{
    auto *label = new QLabel(s, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton *pageButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setFixedSize(120, 25);
    return b;
}

void addPageGroup(QVBoxLayout *page, const QString &header, const QList<QWidget *> &buttons, QWidget *side)
{
    // The header is parented to the layout's widget, so the layout must already be installed on a
    // page, as pageLayout does.
    QWidget *parent = page->parentWidget();
    page->addWidget(makeNavHeader(header, parent));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 2, 8, 6);
    auto *column = new QVBoxLayout;
    for (QWidget *b : buttons)
        column->addWidget(b);
    column->addStretch();
    row->addLayout(column);
    if (side) {
        // A text takes the rest of the row; a control of fixed width stands right of the buttons.
        const bool fixedWidth = side->maximumWidth() < QWIDGETSIZE_MAX;
        row->addWidget(side, 1, fixedWidth ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignTop);
    }
    page->addLayout(row);
}
