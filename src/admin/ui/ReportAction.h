#pragma once

#include "ReportPrompts.h"

#include <QObject>
#include <memory>

class TmainForm;
class Tdmod;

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
