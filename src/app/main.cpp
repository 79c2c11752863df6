#include "foundation/FileVersion.h"

#include <QCoreApplication>

#include <cstdio>

ZF_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("The program has no window yet.\n", stdout);
    return 0;
}
