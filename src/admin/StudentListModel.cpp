/*
 * Table model behind the children list. columnsFor builds the column set from the slot names,
 * setColumns and setRows reset the model, and data and headerData answer from the StudentRow list
 * and the per-column header images. Deleting takes two steps: markDeleted tags a row with the id
 * "-1", and removeDeleted later removes every tagged row, emitting row-removal signals.
 */
#include "StudentListModel.h"

#include "AdminPictures.h"
#include "foundation/DateUtils.h"

StudentListModel::StudentListModel(QObject *parent) : QAbstractTableModel(parent) {}

StudentListModel::~StudentListModel() = default;

QList<ListColumn> StudentListModel::columnsFor(const std::array<QString, 6> &slotNames)
{
    // Each column's tag is a StudentList sort key (10 surname, 11 first name, 12 birthday, 1..5 a
    // slot); the third value is the width.
    QList<ListColumn> columns{{QStringLiteral("Name"), 10, 140},
                              {QStringLiteral("Vorname"), 11, 140},
                              {QStringLiteral("Geburtstag"), 12, 85}};
    for (int slot = 1; slot <= 5; ++slot) {
        // A slot without a name gets no column, so there can be fewer than five slot columns and a
        // column's tag need not equal its position.
        if (!slotNames[slot].isEmpty())
            columns << ListColumn{QStringLiteral("Test ") + slotNames[slot], slot, 103};
    }
    return columns;
}

void StudentListModel::setColumns(const QList<ListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // One header image per column, starting at -1, which means none.
    m_images = QList<int>(columns.size(), -1);
    endResetModel();
}

void StudentListModel::setRows(QList<StudentRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int StudentListModel::rowOf(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

void StudentListModel::markDeleted(int index)
{
    m_rows[index].id = QStringLiteral("-1");
}

void StudentListModel::removeDeleted()
{
    // Walking backwards keeps the indices of rows not yet checked valid after each removal.
    for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i) {
        if (m_rows[i].id != QLatin1String("-1"))
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
}

void StudentListModel::setColumnImage(int column, int image)
{
    if (column < 0 || column >= m_images.size())
        return;
    m_images[column] = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString StudentListModel::cellText(int row, int column) const
{
    const StudentRow &r = m_rows.at(row);
    const int tag = m_columns.at(column).tag;
    switch (tag) {
    case 10:
        return r.nach;
    case 11:
        return r.vor;
    case 12:
        return DateUtils::formatDate(r.geb);
    default:
        return DateUtils::formatDate(r.date[tag]);
    }
}

int StudentListModel::cellImage(int row, int column) const
{
    const StudentRow &r = m_rows.at(row);
    const int tag = m_columns.at(column).tag;
    // The first column shows picture 8 for a demonstration entry (demok "J") and 7 otherwise,
    // whatever its tag.
    if (column == 0)
        return r.demok == QLatin1String("J") ? 8 : 7;
    if (tag < 1 || tag > 5 || !r.date[tag].isValid())
        return -1;
    // A slot column with a date shows 5 when the slot is complete and 3 otherwise; -1 means no
    // picture.
    return r.complete[tag] ? 5 : 3;
}

int StudentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StudentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant StudentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::DecorationRole: {
        const int image = cellImage(index.row(), index.column());
        return image < 0 ? QVariant() : QVariant(AdminPictures::list(image));
    }
    case Qt::ToolTipRole: {
        // The row's tip is its caption, the surname, followed by the child's id.
        const StudentRow &r = m_rows.at(index.row());
        return r.nach + QStringLiteral(" (") + r.id + QLatin1Char(')');
    }
    default:
        return {};
    }
}

QVariant StudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::DecorationRole) {
        // The default of -1 gives no picture for a section the image list does not cover.
        const int image = m_images.value(section, -1);
        return image < 0 ? QVariant() : QVariant(AdminPictures::list(image));
    }
    return {};
}
