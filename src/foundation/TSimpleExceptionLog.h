#pragma once

#include <QString>

// The exception log: reports are appended to a text file in the user's own log folder (under the cache
// folder, mode 0700), so they survive when the operator ends the program. Opened only while a report is written. A file
// that cannot be opened is skipped silently.
class TSimpleExceptionLog
{
public:
    // Empty: the default name, the user's log folder (the temp folder when there is none) + the program
    // file's name with the extension ".log".
    explicit TSimpleExceptionLog(const QString &fileName = QString());
    virtual ~TSimpleExceptionLog();
    TSimpleExceptionLog(const TSimpleExceptionLog &) = delete;
    TSimpleExceptionLog &operator=(const TSimpleExceptionLog &) = delete;

    static QString defaultFileName();
    QString fileName() const { return m_fileName; }

    // Opens for appending; when already open, only forgets that the file was empty.
    void open();
    // Opens and separates the coming report from an earlier one by an empty line.
    void start();
    // Writes each line of the text with trailing blanks and control characters removed, indented by
    // the given number of blanks, ending in CR LF.
    void write(const QString &text, int indent = 0);
    void close();
    bool isOpen() const { return m_handle >= 0; }

private:
    int m_handle = -1;
    QString m_fileName;
    bool m_wasEmpty = false;
};
