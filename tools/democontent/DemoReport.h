#pragma once

#include <QByteArray>

namespace DemoReport {

// The report template of the demo content, as a school would lay it out in a word processor: a logo
// and the title side by side, a table of the test's data, then the lists in columns set by tab stops.
QByteArray templateRtf();

} // namespace DemoReport
