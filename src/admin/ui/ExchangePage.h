#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

// The import and export page: backup, master data, lists, results export. Its buttons belong to the
// exchange functions.
class ExchangePage final : public QWidget
{
    Q_OBJECT
public:
    explicit ExchangePage(QWidget *parent = nullptr);
    ~ExchangePage() override;

    QPushButton *btnBackup;
    QPushButton *btnRestore;
    QPushButton *btnImportMaster;
    QPushButton *btnExportTemplate;
    QPushButton *btnExportList;
    QPushButton *btnImportList;
    QComboBox *cbbLists;
    QPushButton *btnResultExport;
    QCheckBox *chkanonym;
    QWidget *pnlProgress;
    QProgressBar *pb;
};
