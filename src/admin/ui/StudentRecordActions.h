#pragma once

#include <QObject>

class TmainForm;
class Tdmod;

// The record actions of the children page: a new child, editing the current child and deleting the
// selected children, each under the record locks that keep other stations away.
class StudentRecordActions final : public QObject
{
    Q_OBJECT
public:
    StudentRecordActions(Tdmod &dmod, TmainForm &form);
    ~StudentRecordActions() override;

    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();

private:
    enum class Deleted
    {
        Yes,
        Locked,   // another station holds the lock
        NotListed // the id names another child than the list shows (a restore at another station)
    };
    // Deletes one child under its lock.
    Deleted DeleteStudent(const QString &id, const QString &surname, const QString &guid);

    Tdmod &m_dmod;
    TmainForm &m_form;
};
