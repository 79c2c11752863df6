#pragma once

#include <QString>

// The marker by which our executables carry their four-part file version; the program and the
// launcher each embed it once (ZF_EMBED_FILE_VERSION in their main file).
#define ZF_FILE_VERSION_MARKER "ZF-FILEVERSION="
#define ZF_EMBED_FILE_VERSION()                                                                                        \
    [[gnu::used]] static const char zfEmbeddedFileVersion[] = ZF_FILE_VERSION_MARKER ZF_VERSION

// Version of a file as four numbers joined by dots; an empty or blank name means the program itself.
// "" for a file that carries no version.
QString GetFileVersionStr(const QString &fileName);
