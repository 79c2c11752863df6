#pragma once

#include "admin/StudentRecords.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TEditN;
class Tdmod;

// The record dialog of one child: every master-data field, collapsed to the top block or expanded to
// all fields. A new record is written only on OK; an existing one is rewritten on OK. The caller holds
// the child's record lock while it edits an existing child.
class TstudentEdit final : public QDialog
{
    Q_OBJECT
public:
    // Client heights of the two forms: the outer heights 180 and 576 less the 40 pixels of the frame and
    // title bar they include.
    static constexpr int CollapsedHeight = 140;
    static constexpr int ExpandedHeight = 536;

    explicit TstudentEdit(Tdmod &dmod, QWidget *parent = nullptr);
    ~TstudentEdit() override;

    // Set before the dialog is shown.
    void setNew(bool isNew) { m_isNew = isNew; }
    void setId(const QString &id) { m_id = id; }
    // The record's id; for a new record the one it got on OK.
    QString id() const { return m_id; }
    bool expanded() const { return m_expanded; }

    // The picker's date of a new record: now rounded to the nearest whole day, less 1825 days.
    static QDate newRecordBirthDate(const QDateTime &now);
    // The earliest birth date accepted: day 100 of the day count (9 April 1900).
    static QDate earliestBirthDate();

    // Loads the record into the controls, the look-up lists into their boxes, and collapses the dialog
    // (run when the dialog is first shown).
    void FormShow();
    void lblWeitereClick();
    void btnOKClick();

    QRadioButton *rbGirl;
    QRadioButton *rbBoy;
    QLineEdit *dbedtvor;
    QLineEdit *dbedtnach;
    QDateEdit *dtp1;
    QLineEdit *DBEdit1;
    QCheckBox *DBCheckBox1;
    QLabel *lblWeitere;
    QWidget *pnlMore;
    QCheckBox *dbchkkiga;
    QWidget *pnlKiga;
    QComboBox *dbcbbkigabez;
    TEditN *dbedtnach1;
    QComboBox *dbcbbschule;
    QComboBox *dbcbbgebland;
    QComboBox *dbcbbgeblandmu;
    QComboBox *dbcbbgeblandva;
    QCheckBox *dbchkAndereSpra;
    QWidget *pnlAndereSpra;
    QComboBox *dbcbbsprava;
    QComboBox *dbcbbspramu;
    QComboBox *dbcbbsprabest;
    QCheckBox *dbchkSpraFo;
    QWidget *pnlSpraFo;
    QLineEdit *dbedtnach3;
    TEditN *dbedtnach2;
    QPlainTextEdit *dbmmokursnummer;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createTopBlock(QWidget *top);
    void createMoreBlock();
    void showPanels();
    void LoadLookupLists();
    // Adds the text of a look-up box to its list when it is new; refuses, with a hint naming the box,
    // a text the list cannot store.
    void dbcbbExit(QComboBox *box);
    // Delete in the open list of a look-up box removes the highlighted entry from its list.
    bool deleteHighlighted(QComboBox *box);
    void fill(const StudentRecord &record);
    StudentRecord collect() const;
    bool complete() const;
    // False (after a German hint naming the field, which gets the focus) when a field holds a character
    // the data set cannot store, or a text longer than the field takes.
    bool storableTexts();
    // The free-text fields with their columns of table student.
    QList<std::pair<QWidget *, QString>> textFields() const;
    static QString textOf(const QWidget *field);
    // The hint refusing the field's text, empty when it can be stored. A text left as it was loaded
    // passes also when it is longer than the field takes on entry (older data sets may hold such).
    QString textHint(QWidget *field) const;

    Tdmod &m_dmod;
    QString m_id;
    // The record as loaded: fields the user leaves alone are written back exactly as they were.
    StudentRecord m_loaded;
    // The texts of the fields as loaded.
    QHash<const QWidget *, QString> m_loadedTexts;
    bool m_isNew = false;
    bool m_shown = false;
    bool m_expanded = true;
};
