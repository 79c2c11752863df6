/*
 * Derives the id by hashing a freshly created UUID's braced upper-case text.
 */
#include "Guid.h"

#include "Crypt.h"

#include <QUuid>

QString NewGuidId()
{
    return MD5Hex(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
}
