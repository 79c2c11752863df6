#pragma once

#include "foundation/ExceptionReport.h"
#include "foundation/TSimpleExceptionLog.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The dialog for an exception that no handler caught: the message in bold, buttons to continue or to
// end the program, and a details pane (class, address or thread, system, focused controls, call
// stack). Once it is on screen it builds the details and appends the report to the log.
class TExceptionDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TExceptionDialog(QWidget *parent = nullptr);
    ~TExceptionDialog() override;

    // threadDescription empty: an exception of the main thread. focusChain: the control that had the
    // focus and its parents.
    void setException(const ExceptionInfo &info, const QString &threadDescription,
                      const QList<ControlInfo> &focusChain);
    // The message, then every line of the details.
    QString reportText() const;
    bool detailsShown() const { return m_detailsShown; }
    void ShowDetails(bool show);
    void DetailsBtnClick();
    // Ends the program with exit code 1.
    void btnRestartClick();
    // Runs once after the dialog is shown: fills the details and writes the log.
    void buildDetails();
    const TSimpleExceptionLog &log() const { return m_log; }

    QPlainTextEdit *DetailsMemo;
    QPlainTextEdit *TextLabel;
    QLabel *Label2;
    QPushButton *OkBtn;
    QPushButton *DetailsBtn;
    QPushButton *btnRestart;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool copyKey(QKeyEvent *event);

    bool m_detailsShown = false;
    bool m_built = false;
    int m_fullHeight;
    QString m_message; // with CR LF line breaks
    QStringList m_stack;
    QList<ControlInfo> m_controls;
    TSimpleExceptionLog m_log;
};
