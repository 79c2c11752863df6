#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Every test executable has a QApplication, as the program does; tests run under the offscreen
// platform unless the environment says otherwise.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Logs of the tests and of the programs they start stay in the build folder, not in the user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() +
                                                QStringLiteral("/test-cache")));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
