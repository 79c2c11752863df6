#pragma once

#include <QString>
#include <QStringList>

// What the exception report tells about the machine.
struct SystemInfo
{
    QString versionName; // the operating system's name
    QString productType;
    int major = 0;
    int minor = 0;
    int build = 0;
    QString servicePack; // the rest of the version text
    QString cpuVendor;
    QString cpuName;
    int cpuMhz = 0;
    qint64 memTotal = 0; // physical memory in bytes
    qint64 memFree = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int colorDepth = 0; // bits per pixel
};

// Reads the running system. The screen is read on the GUI thread only; elsewhere it stays 0.
SystemInfo CurrentSystemInfo();
// The four lines "System    : ...", "Prozessor : ...", "Speicher  : ...", "Anzeige   : ...".
QStringList SystemInfoLines(const SystemInfo &info);
