#include <QApplication>

#include <gtest/gtest.h>

// Every test executable has a QApplication, as the program does; tests run under the offscreen
// platform unless the environment says otherwise.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
