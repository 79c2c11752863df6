#pragma once

class TchooseReport;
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
