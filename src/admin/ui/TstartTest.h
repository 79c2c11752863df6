#pragma once

#include <QDialog>
#include <QStringList>

class IniFile;
class QComboBox;
class QLabel;
class QPushButton;

// The choice of the test to start: one offered test is stated, several are listed to choose from.
class TstartTest final : public QDialog
{
    Q_OBJECT
public:
    explicit TstartTest(QWidget *parent = nullptr);
    ~TstartTest() override;

    // The offer entries (sorted, see TestOffer) for the child with this display name.
    void setOffer(const QStringList &entries, const QString &childName, const IniFile &tests);
    // The entry to start: the only one, or the one chosen.
    QString chosenEntry() const;

    QLabel *Label1;
    QComboBox *cbb1;
    QPushButton *btnGo;
    QPushButton *btnAbbruch1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_entries;
};
