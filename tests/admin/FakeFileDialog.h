#pragma once

#include "admin/ExchangeFileDialog.h"

#include <QList>

// Names the file a dialog would return (empty: the user cancelled) and keeps what was asked for.
class FakeFileDialog final : public ExchangeFileDialog
{
public:
    explicit FakeFileDialog(QString answer = QString()) : answer(std::move(answer)) {}
    QString chooseFile(const FileDialogRequest &request) override
    {
        requests << request;
        return answer;
    }

    QString answer;
    QList<FileDialogRequest> requests;
};
