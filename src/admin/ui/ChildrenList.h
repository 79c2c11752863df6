#pragma once

#include "admin/StudentListModel.h"

#include <QWidget>

class QMenu;
class QTableView;
class Tdmod;

// The children list of the first page: loading, sorting by column with the arrow, the current child
// and the review entries of the test button's menu.
class ChildrenList final : public QWidget
{
    Q_OBJECT
public:
    // pmStart is the test button's menu; its first entry is the test action itself.
    ChildrenList(Tdmod &dmod, QMenu *pmStart, QWidget *parent = nullptr);
    ~ChildrenList() override;

    QTableView *view() const { return m_lv; }
    StudentListModel *model() const { return m_model; }
    int sortColumn() const { return m_sortColumn; }

    // The columns for the slots with a name, widths scaled by dpiScale; the "Name" column becomes the
    // sort column, ascending.
    void setupColumns();
    // Rebuilds the list in the order of the key; the current child is selected again and takes over as
    // a click would (lvClick). Raises database errors after restoring the cursor; the list then keeps
    // its rows.
    void LoadStudentList(bool descending, int key);
    // A header click: a new column sorts ascending, the same column again toggles the direction. A load
    // that fails raises and leaves rows and arrows as they were; the header's own click handler shows
    // the error in the exception dialog.
    void lvColumnClick(int column);
    // Reload in the current column and direction.
    void reload();
    // The single selected row becomes the current child and gets its review entries; any other
    // selection clears the current child.
    void lvClick();
    void selectRow(int row);
    int selectedCount() const;
    // The row ids of the selection, in list order.
    QStringList selectedIds() const;
    // The guid of the child that the list shows under the id; empty when it has none or is not listed.
    QString guidOf(const QString &id) const;

signals:
    // An entry "Test <slot name> abspielen" of the menu was chosen.
    void replayRequested(int slot);
    void doubleClicked();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void rebuildReviewEntries(int row);

    Tdmod &m_dmod;
    QMenu *m_pmStart;
    QTableView *m_lv;
    StudentListModel *m_model;
    int m_sortColumn = 0;
    bool m_loading = false;
};
