#pragma once

#include <QObject>
#include <memory>

class TchooseReport;
class TmainForm;
class Tdmod;
class TrtfPreview;

// The modal steps of the report as a seam: the program shows the dialogs, tests answer for the user.
class ReportPrompts
{
public:
    virtual ~ReportPrompts();
    // Shows the slot choice; true when the user confirmed it.
    virtual bool chooseSlot(TchooseReport &dialog);
    // Shows the filled preview until the user closes it; throws when its pages cannot be laid out.
    virtual void showPreview(TrtfPreview &preview);
};

// The report of the current child: the main window's action "Bericht" lets the user choose a test
// slot, fills the report template and shows it in the print preview. Lives as long as the main window.
class ReportAction final : public QObject
{
    Q_OBJECT
public:
    ReportAction(Tdmod &dmod, TmainForm &mainForm, std::unique_ptr<ReportPrompts> prompts = nullptr);
    ~ReportAction() override;

    // The whole report for ctx().curStudentId; tells the user about every outcome itself.
    void CreateReport();

private:
    void actReportExecute();

    Tdmod &m_dmod;
    TmainForm &m_mainForm;
    std::unique_ptr<ReportPrompts> m_prompts;
};
