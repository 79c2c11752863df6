#include "foundation/FileVersion.h"

#include <QApplication>

#include <cstdio>

ZF_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruvo-Zunderfeld 3"));
    std::fputs("The program has no window yet.\n", stdout);
    return 0;
}
