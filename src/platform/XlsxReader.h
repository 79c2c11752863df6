#pragma once

#include "platform/Workbook.h"

#include <memory>

// Reads an XLSX workbook: the zip container through our zip reader, the parts with QXmlStreamReader.
// Throws WorkbookError.
std::unique_ptr<WorkbookReader> openXlsx(const QString &path);
