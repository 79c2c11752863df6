#pragma once

#include "platform/workbook/Workbook.h"

#include <memory>

// Reads an XLS (BIFF8) workbook from the file's content: the compound file through libgsf, the records
// with our own cell reader; openWorkbook has held the content to kMaxWorkbookFileSize. Throws
// WorkbookError with a German message naming the file (name).
std::unique_ptr<WorkbookReader> openXls(const QString &name, QByteArray content);
