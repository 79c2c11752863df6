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

// An SQLite call failed; the message is SQLite's own or the connection's.
ZF_DECLARE_EXCEPTION(DatabaseError)
// A file could not be opened, read or written.
ZF_DECLARE_EXCEPTION(FileError)
// A text could not be converted to the number or date asked for.
ZF_DECLARE_EXCEPTION(ConvertError)
