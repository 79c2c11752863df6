#pragma once

#include <QList>

class QLabel;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// The common layout of the main window's pages: groups under navigation headers, buttons of one size
// on the left, the text beside them.

// A navigation header over a group of a page; StyleNavHeaders gives it its look.
QWidget *makeNavHeader(const QString &text, QWidget *parent);

// The page's vertical layout, without margins.
QVBoxLayout *pageLayout(QWidget *page);
// A wrapping text beside a group's buttons.
QLabel *pageText(const QString &s, QWidget *parent);
// A button of a page's group.
QPushButton *pageButton(const QString &caption, QWidget *parent);
// One group of a page: its header, then a row with the buttons on the left and the text beside them.
void addPageGroup(QVBoxLayout *page, const QString &header, const QList<QWidget *> &buttons, QWidget *side);
