#pragma once

#include "TestSupport.h"

#include <QStringList>

#include <optional>

// A data folder with data.db, result databases and the run's temp folder, for the backup and restore.
class Installation
{
public:
    Installation();
    ~Installation();

    DataFixture data;
    ScratchDir temp;

    // A child with the guid; returns its id.
    QString addChild(const QString &vor, const QString &nach, const QString &guid,
                     const QString &geb = QStringLiteral("2019-05-01"));
    // result<id>.db with one row per "slot,subtest,step,answer,correct" and, unless events is none,
    // a log table with one row per "ts,subtest,step,event,distance".
    void addResults(const QString &id, const QStringList &answers, const std::optional<QStringList> &events);
    QString path(const QString &name) const { return data.file(name); }
    // Every row of a query on a database file, its cells joined by "|" (NULL as "NULL").
    static QStringList rows(const QString &file, const QString &query);
    QStringList mainRows(const QString &query) const { return rows(path(QStringLiteral("data.db")), query); }
    // The names in the data folder, sorted.
    QStringList files() const;
    // Runs statements on a database file through a connection of its own.
    static void sql(const QString &file, const QString &statements);
};
