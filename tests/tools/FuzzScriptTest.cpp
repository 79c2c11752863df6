#include "ContentFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// The fuzz script runs a slow unit once more alone and keeps it only when libFuzzer says the unit took
// long again; a fuzzer that starts slowly (a busy machine) makes no finding of a quick unit. The stand-ins
// for a fuzzer answer as libFuzzer does for one unit.
TEST(FuzzScript, KeepsASlowUnitOnlyWhenLibFuzzerTookLongForIt)
{
    const struct
    {
        const char *what;
        const char *run; // after "Running: <unit>"
        bool kept;
    } cases[] = {
        {"QuickUnitAfterASlowStart", "sleep 2\necho \"Executed $unit in 33 ms\"\n", false},
        {"SlowUnit", "echo \"Executed $unit in 1500 ms\"\n", true},
        {"FailingRun", "echo \"Executed $unit in 5 ms\"\nexit 1\n", true},
        {"NoTimeForTheUnit", "exit 0\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const QString fuzzer = dir.file(QStringLiteral("fuzz_stand_in"));
        ContentFiles::write(fuzzer, QByteArray("#!/bin/sh\nfor unit; do :; done\necho \"Running: $unit\"\n") + c.run);
        ASSERT_TRUE(QFile::setPermissions(fuzzer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString unit = dir.file(QStringLiteral("slow-unit-0a1b"));
        ContentFiles::write(unit, "input");

        QProcess script;
        script.start(QStringLiteral("bash"), {QStringLiteral(ZF_FUZZ_SLOW_UNIT), fuzzer, unit, QStringLiteral("1")});
        ASSERT_TRUE(script.waitForFinished(kStartMs));
        const QString output = QString::fromLocal8Bit(script.readAllStandardOutput() + script.readAllStandardError());
        EXPECT_EQ(script.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(QFile::exists(unit), c.kept) << output.toStdString();
    }
}
