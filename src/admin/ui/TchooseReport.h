#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// "Bericht zum Test": the choice of the test slot (the language) for which the report is made. Each
// entry is the slot's name, the character #255 and the slot number; the list shows the part before
// #255.
class TchooseReport final : public QDialog
{
    Q_OBJECT
public:
    explicit TchooseReport(QWidget *parent = nullptr);
    ~TchooseReport() override;

    void addEntry(const QString &entry);
    const QStringList &entries() const { return m_entries; }
    // The selected entry as added; empty when there is none.
    QString selectedEntry() const;

    QLabel *lbl1;
    QComboBox *cbb1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    QStringList m_entries;
};
