#pragma once

#include <QStringList>

// The fixed pick lists of the record dialog. Every item ends with one tab character, which is part of
// the value stored when the item is picked: the data of existing installations carry it.
namespace StudentChoices {

// The 250 countries of birth.
const QStringList &countries();
// The 138 languages.
const QStringList &languages();

} // namespace StudentChoices
