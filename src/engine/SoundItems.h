#pragma once

#include <QString>
#include <QStringList>

// Sound items, item lists and the content paths built from them.

// The names a sound item value stands for. With ver other than "2" a value containing "-" is a range:
// prefix + n for n = first..last, n with at least three digits ("tv_a_001-004" -> tv_a_001 ..
// tv_a_004; a last number below the first gives no name). Any other value is one name as written.
// A range whose numbers are not digits ("x_0a1-003") cannot be expanded: it gives no name, a warning
// is logged and *valid is set false.
QStringList ExpandSoundItem(const QString &value, const QString &ver, bool *valid = nullptr);

// An item whose upper-cased text contains ".SWF" is a Flash clip; every other item is a sound.
bool IsClipItem(const QString &item);

// "," + the text without blanks, lower-cased, + ","; "Mm_003, mm_004" -> ",mm_003,mm_004,".
QString NormalizeItemList(const QString &text);
// The item is in a normalised list.
bool ItemListContains(const QString &normalizedList, const QString &item);

// Delphi's ChangeFileExt: replaces the extension of the last path element (or appends one).
QString ChangeFileExt(const QString &name, const QString &extension);

// Entries of the media content (backslash-separated, as the archives name them).
QString SoundEntry(const QString &item, const QString &ver, const QString &langCode);
QString ClipEntry(const QString &item, const QString &langCode);
QString PictureEntry(const QString &picture);
QString AlternativePictureEntry(const QString &picture);
QString ExtraPictureEntry(const QString &name);
QString ClickSoundEntry();
QString BalloonSoundEntry();
