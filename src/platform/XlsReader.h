#pragma once

#include "platform/Workbook.h"

#include <memory>

// Reads an XLS (BIFF8) workbook: the compound file through libgsf, the records with our own cell reader.
// Throws WorkbookError with a German message naming the file.
std::unique_ptr<WorkbookReader> openXls(const QString &path);
