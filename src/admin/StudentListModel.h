#pragma once

#include "StudentList.h"

#include <QAbstractTableModel>
#include <QList>

// One column of the children list: its caption, its sort key (10 surname, 11 first name, 12 birthday,
// 1..5 the slot) and its width at 96 dpi.
struct ListColumn
{
    QString caption;
    int tag = 0;
    int width = 0;
};

// The rows and columns of the children list with their pictures. The sort arrow of a column header is
// its picture: 0 (up) for descending, 1 (down) for ascending, -1 none.
class StudentListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StudentListModel(QObject *parent = nullptr);
    ~StudentListModel() override;

    // Name, Vorname, Geburtstag and one column "Test " + name per slot with a name.
    static QList<ListColumn> columnsFor(const std::array<QString, 6> &slotNames);

    void setColumns(const QList<ListColumn> &columns);
    const QList<ListColumn> &columns() const { return m_columns; }
    void setRows(QList<StudentRow> rows);
    const StudentRow &row(int index) const { return m_rows.at(index); }
    // Row of the child, -1 when not listed.
    int rowOf(const QString &id) const;
    // Marks a deleted child (its id becomes "-1").
    void markDeleted(int index);
    // Removes the rows of deleted children.
    void removeDeleted();

    int columnImage(int column) const { return m_images.value(column, -1); }
    void setColumnImage(int column, int image);

    // The text of a cell, the slot of a slot column (0 for others) and the picture index of a cell
    // (-1 none), as the list shows them.
    QString cellText(int row, int column) const;
    int cellImage(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ListColumn> m_columns;
    QList<StudentRow> m_rows;
    QList<int> m_images;
};
