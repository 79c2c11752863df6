#pragma once

#include <QString>
#include <exception>
#include <vector>

// Base of every error the program raises itself. Carries the German or component message that the
// handlers show, the class name for the exception report and the call stack at the throw.
class AppException : public std::exception
{
public:
    explicit AppException(QString message);
    ~AppException() override;

    const QString &message() const { return m_message; }
    virtual QString className() const { return QStringLiteral("AppException"); }
    const char *what() const noexcept override { return m_what.constData(); }
    // Symbolised frames of the stack captured at construction, innermost first.
    QStringList stackTrace() const;

private:
    QString m_message;
    QByteArray m_what;
    std::vector<void *> m_frames;
};

#define ZF_DECLARE_EXCEPTION(Name)                                                                                     \
    class Name : public AppException                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using AppException::AppException;                                                                              \
        QString className() const override { return QStringLiteral(#Name); }                                           \
    };

// An SQLite call failed. The message is German: for SQLite's errors a sentence that says what could not
// be done with which file, followed by SQLite's own text (SqliteConnection builds it).
class DatabaseError : public AppException
{
public:
    // An error of our own, without a code.
    explicit DatabaseError(QString message) : AppException(std::move(message)) {}
    DatabaseError(int code, QString message, QString libraryText)
        : AppException(std::move(message)), m_code(code), m_libraryText(std::move(libraryText))
    {
    }
    QString className() const override { return QStringLiteral("DatabaseError"); }
    // SQLite's primary result code; 0 for an error of our own.
    int code() const { return m_code; }
    // What SQLite said; empty for an error of our own.
    const QString &libraryText() const { return m_libraryText; }

private:
    int m_code = 0;
    QString m_libraryText;
};
// A file could not be opened, read or written.
ZF_DECLARE_EXCEPTION(FileError)
// A text could not be converted to the number or date asked for.
ZF_DECLARE_EXCEPTION(ConvertError)
