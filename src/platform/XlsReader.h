#pragma once

#include "platform/Workbook.h"

#include <memory>

// Reads an XLS (BIFF) workbook with libfreexl. Throws WorkbookError.
std::unique_ptr<WorkbookReader> openXls(const QString &path);
