// Usage: zf_lock_holder <data folder> <lock name>
// Prints "held" or "failed"; then reads commands from stdin: "release" releases the lock, "acquire
// <name>" takes another one, "exclusive <database>" holds the database in an exclusive transaction
// (as a station in the middle of a write; "held" or "failed"), "commit" ends it. Ends at end of input.
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    ctx().dataDir = QString::fromLocal8Bit(argv[1]);
    Tdmod dmod;
    auto report = [](bool ok) {
        std::fputs(ok ? "held\n" : "failed\n", stdout);
        std::fflush(stdout);
    };
    report(dmod.AcquireLock(QString::fromLocal8Bit(argv[2])));
    std::unique_ptr<SqliteConnection> database;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            dmod.ReleaseLock();
            std::fputs("released\n", stdout);
            std::fflush(stdout);
        } else if (line.rfind("acquire ", 0) == 0) {
            report(dmod.AcquireLock(QString::fromStdString(line.substr(8))));
        } else if (line.rfind("exclusive ", 0) == 0) {
            database = std::make_unique<SqliteConnection>();
            database->setDatabase(QString::fromStdString(line.substr(10)));
            database->setMustExist(true);
            database->setTransactionType(QStringLiteral("EXCLUSIVE"));
            try {
                database->beginTransaction();
                report(true);
            } catch (...) {
                report(false);
            }
        } else if (line == "commit") {
            database.reset();
            std::fputs("released\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
