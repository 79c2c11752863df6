#pragma once

#include <QString>

class QFile;

// Temp folder and file copies. None of these raises.

// Receives the progress of CopyFileWithProgress in bytes (a progress bar adapter lives in
// foundation/ui/ProgressBarAdapter.h).
class CopyProgress
{
public:
    virtual ~CopyProgress();
    virtual void setMaximum(qint64 bytes) = 0;
    virtual void setPosition(qint64 bytes) = 0;
};

// A writable temporary folder with a trailing separator: the system's temp folder, else /tmp, each
// used only when a test file can be created, written and deleted there; empty when neither can.
QString GetTempDir();

// Copies source to target in blocks, reporting the bytes copied to progress (when given) and letting
// the application process pending events after every block; the target gets the source's
// modification time and permissions. An existing target is replaced only once the copy is complete;
// on failure nothing is left behind. False when source and target are the same file (under any
// spelling), the source cannot be read, or the target cannot be created or written.
bool CopyFileWithProgress(const QString &source, const QString &target, CopyProgress *progress = nullptr);
// The plain form: content only, no events processed. Same failure rules.
bool CopyFileStream(const QString &source, const QString &target);
// Copies at most limit bytes (all with -1) of a file open for reading to target: with progress as
// CopyFileWithProgress does, without as CopyFileStream does. The target is replaced only by a complete
// copy; false when the source cannot be read or the target cannot be created or written.
bool CopyOpenFile(QFile &source, qint64 limit, const QString &target, CopyProgress *progress = nullptr);
// True for a bare file name: not empty, not "." or "..", no separator of either kind. A name from
// outside (a settings file, an update list) that must stay in its folder.
bool IsPlainFileName(const QString &name);
