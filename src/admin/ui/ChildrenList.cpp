#include "ChildrenList.h"

#include "foundation/RunContext.h"
#include "foundation/ui/ExceptionHandler.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

ChildrenList::ChildrenList(Tdmod &dmod, QMenu *pmStart, QWidget *parent)
    : QWidget(parent), m_dmod(dmod), m_pmStart(pmStart), m_lv(new QTableView(this)), m_model(new StudentListModel(this))
{
    m_lv->setObjectName(QStringLiteral("lv"));
    m_lv->setModel(m_model);
    m_lv->setShowGrid(true);
    m_lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv->setWordWrap(false);
    m_lv->setIconSize(QSize(16, 16));
    m_lv->verticalHeader()->hide();
    m_lv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lv->verticalHeader()->setDefaultSectionSize(18);
    m_lv->horizontalHeader()->setSectionsClickable(true);
    m_lv->horizontalHeader()->setHighlightSections(false);
    m_lv->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lv->horizontalHeader()->setStretchLastSection(false);
    // The selection stays visible when the list loses the focus.
    QPalette pal = m_lv->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    m_lv->setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lv);

    connect(m_lv->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        try {
            lvColumnClick(column);
        } catch (...) {
            AppExceptionHandler(std::current_exception());
        }
    });
    connect(m_lv, &QTableView::doubleClicked, this, &ChildrenList::doubleClicked);
    m_lv->installEventFilter(this);
    m_lv->viewport()->installEventFilter(this);
}

ChildrenList::~ChildrenList() = default;

bool ChildrenList::eventFilter(QObject *watched, QEvent *event)
{
    // Every key release and every click (also one below the last row, which clears the selection) takes
    // over the selection; a click once the view has handled it.
    if (watched == m_lv && event->type() == QEvent::KeyRelease)
        lvClick();
    else if (watched == m_lv->viewport() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &ChildrenList::lvClick, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ChildrenList::setupColumns()
{
    const int scale = ctx().dpiScale > 0 ? ctx().dpiScale : 100;
    m_model->setColumns(StudentListModel::columnsFor(ctx().slotNames));
    const QList<ListColumn> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        // MulDiv: rounded to the nearest pixel.
        m_lv->setColumnWidth(i, static_cast<int>((static_cast<qint64>(columns[i].width) * scale * 2 + 100) / 200));
    }
    m_sortColumn = 0;
    m_model->setColumnImage(0, 1);
}

void ChildrenList::LoadStudentList(bool descending, int key)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_loading = true;
    // The rows shown stay until the new ones are read in full: a load that fails (another station
    // holding the database) never leaves an empty list over intact data.
    try {
        m_model->setRows(StudentList::load(m_dmod, descending, key));
    } catch (...) {
        m_loading = false;
        QApplication::restoreOverrideCursor();
        throw;
    }
    const int row = m_model->rowOf(ctx().curStudentId);
    if (row >= 0)
        selectRow(row);
    m_loading = false;
    QApplication::restoreOverrideCursor();
    // The row selected again is the current child in every respect: its name and its review entries
    // (a new or changed name, a slot just tested); a child that is gone is no longer current.
    lvClick();
}

void ChildrenList::lvColumnClick(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const bool descending = column == m_sortColumn && m_model->columnImage(column) == 1;
    // The arrows move only once the list is in the new order.
    LoadStudentList(descending, m_model->columns().at(column).tag);
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_model->setColumnImage(i, -1);
    m_model->setColumnImage(column, descending ? 0 : 1);
    m_sortColumn = column;
}

void ChildrenList::reload()
{
    if (m_model->columnCount() == 0)
        return;
    LoadStudentList(m_model->columnImage(m_sortColumn) == 0, m_model->columns().at(m_sortColumn).tag);
}

void ChildrenList::selectRow(int row)
{
    m_lv->selectRow(row);
    m_lv->setCurrentIndex(m_model->index(row, 0));
    m_lv->scrollTo(m_model->index(row, 0));
}

int ChildrenList::selectedCount() const
{
    return static_cast<int>(m_lv->selectionModel()->selectedRows().size());
}

QStringList ChildrenList::selectedIds() const
{
    QModelIndexList rows = m_lv->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (const QModelIndex &index : rows)
        ids << m_model->row(index.row()).id;
    return ids;
}

QString ChildrenList::guidOf(const QString &id) const
{
    const int row = m_model->rowOf(id);
    return row < 0 ? QString() : m_model->row(row).guid;
}

void ChildrenList::lvClick()
{
    if (m_loading)
        return;
    const QModelIndexList rows = m_lv->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        ctx().curStudentId.clear();
        return;
    }
    const StudentRow &r = m_model->row(rows.first().row());
    ctx().curStudentId = r.id;
    ctx().curStudentName = r.name;
    rebuildReviewEntries(rows.first().row());
}

void ChildrenList::rebuildReviewEntries(int row)
{
    const QList<QAction *> entries = m_pmStart->actions();
    for (int i = 1; i < entries.size(); ++i) {
        m_pmStart->removeAction(entries[i]);
        if (entries[i]->parent() == m_pmStart)
            entries[i]->deleteLater();
    }
    const QList<ListColumn> &columns = m_model->columns();
    for (int column = 0; column < columns.size(); ++column) {
        const int slot = columns[column].tag;
        if (slot < 1 || slot > 5 || m_model->cellText(row, column).isEmpty())
            continue;
        auto *entry = new QAction(columns[column].caption + QStringLiteral(" abspielen"), m_pmStart);
        entry->setData(slot);
        connect(entry, &QAction::triggered, this, [this, slot] { emit replayRequested(slot); });
        m_pmStart->addAction(entry);
    }
}
