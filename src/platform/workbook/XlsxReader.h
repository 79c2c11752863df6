#pragma once

#include "platform/workbook/Workbook.h"

#include <memory>

// Reads an XLSX workbook from the file's content: the zip container through our zip reader, the parts
// with QXmlStreamReader. Throws WorkbookError naming the file (name).
std::unique_ptr<WorkbookReader> openXlsx(const QString &name, QByteArray content);
