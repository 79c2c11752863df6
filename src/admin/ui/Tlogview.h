#pragma once

#include <QDialog>

class QTableWidget;

// The action-log viewer: every row of the main database's action log, grouped by station, newest first.
class Tlogview final : public QDialog
{
    Q_OBJECT
public:
    explicit Tlogview(QWidget *parent = nullptr);
    ~Tlogview() override;

    QTableWidget *grid() const { return m_grd; }

private:
    void FormCreate();

    QTableWidget *m_grd;
};
