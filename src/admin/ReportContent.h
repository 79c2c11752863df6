#pragma once

#include "platform/rtf/RtfReader.h"

#include <QDate>
#include <QList>
#include <QString>

class IniFile;
class Tdmod;

// The texts that replace the placeholders of the report template, built from the child's row of the
// main database, the child's result database and the report keys of tests.ini.

struct ReportReplacement
{
    QString placeholder;
    QString text;
    bool operator==(const ReportReplacement &) const = default;
};

struct ReportRequest
{
    QString studentId;
    int slot = 1;     // 1..5
    QString test;     // the number of the test variant as stored in test<slot>
    QString dateText; // date<slot> as stored
};

// The placeholders with their texts, in the order in which they are replaced. Reads the child's row
// through the main database and counts the answers through DBTe, which must be connected to the
// child's result database. Throws on database errors.
QList<ReportReplacement> BuildReportTexts(Tdmod &dmod, const IniFile &tests, const ReportRequest &request);

// The test's long title without its first "ruvo-zunderfeld" (any case), trimmed.
QString ReportTestName(const QString &longTitle);

// The notice, said once before the preview shows, of what the template holds that the preview neither
// shows nor prints; empty when there is nothing.
QString TemplateOmissionNotice(const RtfReader::Result &omissions);
