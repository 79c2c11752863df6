/*
 * Shows the action log of the context's database in a read-only four-column table inside a
 * fixed-size dialog. The constructor sets up the grid and the OK button, then FormCreate sizes the
 * dialog, loads every log row into the grid and widens the columns to fit.
 */
#include "Tlogview.h"

#include "admin/ActionLog.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Tlogview::Tlogview(QWidget *parent) : QDialog(parent), m_grd(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Aktionsprotokoll"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The grid is read only and selects whole rows.
    m_grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grd->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grd->verticalHeader()->setDefaultSectionSize(18);
    m_grd->setColumnCount(4);
    m_grd->setHorizontalHeaderLabels(
        {QStringLiteral("station"), QStringLiteral("zeit"), QStringLiteral("event"), QStringLiteral("license")});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grd);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // FormCreate runs only after the grid has its four columns, because it fills cells by column
    // index.
    FormCreate();
}

Tlogview::~Tlogview() = default;

void Tlogview::FormCreate()
{
    // Uses the same percentage rule as the other dialogs: a scale of zero or less counts as 100.
    const int scale = ctx().dpiScale > 0 ? ctx().dpiScale : 100;
    setFixedSize(734 * scale / 100, 516 * scale / 100);
    const QList<ActionLogRow> rows = ActionLog::load(*ctx().dmod);
    m_grd->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ActionLogRow &r = rows[i];
        // The cell order matches the header labels.
        const QString cells[] = {r.station, r.zeit, r.event, r.license};
        for (int col = 0; col < 4; ++col)
            m_grd->setItem(i, col, new QTableWidgetItem(cells[col]));
    }
    // At least the usual widths, wider where the content needs it (a whole time stamp, a long event).
    const int widths[] = {120, 120, 400, 45};
    for (int col = 0; col < 4; ++col) {
        m_grd->resizeColumnToContents(col);
        // For example, an event column whose content needs 310 pixels stays at 400, while one that
        // needs 520 gets 520.
        m_grd->setColumnWidth(col, qMax(widths[col], m_grd->columnWidth(col)));
    }
}
