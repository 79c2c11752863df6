/*
 * Default prompts: the slot dialog runs modally and counts only when accepted; the preview shows
 * modally.
 */
#include "ReportPrompts.h"

#include "TchooseReport.h"
#include "TrtfPreview.h"

ReportPrompts::~ReportPrompts() = default;

bool ReportPrompts::chooseSlot(TchooseReport &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void ReportPrompts::showPreview(TrtfPreview &preview)
{
    preview.showModal();
}
