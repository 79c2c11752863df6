/*
 * Persists TSettings subclasses by reflection. storedProperties lists the subclass's bool, int,
 * enum, double and QString properties, sorted by name. LoadSettings parses each stored text by the
 * property's kind and writes it. SaveSettings formats each property as text into the group
 * SETTINGS, then syncs the store. On Unix the settings file is created with owner-only permissions
 * before the first write and tightened again afterwards.
 */
#include "Settings.h"

#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {

const QString kGroup = QStringLiteral("SETTINGS");

enum class Kind
{
    Integer,
    Float,
    Text,
    Other
};

Kind kindOf(const QMetaProperty &property)
{
    // Enum and bool properties are stored as integers: true is written as 1 and read back from any
    // nonzero number.
    if (property.isEnumType())
        return Kind::Integer;
    switch (property.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Float;
    case QMetaType::QString:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

// The properties the settings classes declare (QObject's own objectName is not a setting), by name.
QList<QMetaProperty> storedProperties(const TSettings &settings)
{
    const QMetaObject *meta = settings.metaObject();
    QList<QMetaProperty> properties;
    // Starts after QObject's own properties, so objectName is skipped. Properties of any other
    // type are never stored.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        if (kindOf(meta->property(i)) != Kind::Other)
            properties.append(meta->property(i));
    }
    // Sorted by name, so loading and saving always visit the properties in the same order whatever
    // their declaration order.
    std::sort(properties.begin(), properties.end(),
              [](const QMetaProperty &a, const QMetaProperty &b) { return qstrcmp(a.name(), b.name()) < 0; });
    return properties;
}

QLocale numberLocale()
{
    QLocale locale;
    // The default locale without group separators: under German, 1234.5 is written "1234,5", and
    // "1.234,5" fails to parse and gives 0.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// A hand-edited value can come back as another type: an unquoted text with commas as a list, an
// "@..." text as whatever it claims to be.
QString storedText(const QSettings &store, const QString &name)
{
    const QVariant value = store.value(name);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.canConvert<QString>() ? value.toString() : QString();
}

QVariant parse(Kind kind, const QString &text)
{
    bool ok = false;
    switch (kind) {
    case Kind::Integer: {
        // toInt accepts only a whole decimal number after trimming: "7 " gives 7, while "7.5" and
        // an empty text give 0.
        const int number = text.trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    case Kind::Float: {
        const double number = numberLocale().toDouble(text.trimmed(), &ok);
        // Infinity or NaN in the file are read as 0.0 as well.
        return ok && std::isfinite(number) ? number : 0.0;
    }
    default:
        return text;
    }
}

QString format(Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(value.toInt());
    case Kind::Float:
        // Fifteen significant digits, the most a double keeps exactly through a text round trip.
        return numberLocale().toString(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

// The file holds the enciphered proxy credentials: it is created private before QSettings first
// writes it (QSettings keeps the mode of an existing file), and an older file is tightened after.
void createPrivately(const QString &path)
{
#ifndef Q_OS_WIN
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly makes this fail if another process created the file in the meantime; that file is
    // then tightened by restrictToOwner after the write.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        file.close();
#else
    Q_UNUSED(path);
#endif
}

void restrictToOwner(const QString &path)
{
#ifndef Q_OS_WIN
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
#else
    Q_UNUSED(path);
#endif
}

} // namespace

TSettings::TSettings(QObject *parent) : QObject(parent) {}

TSettings::~TSettings() = default;

std::unique_ptr<QSettings> OpenUserSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\ruvowelt"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ruvowelt"),
                                       QStringLiteral("zunderfeld"));
#endif
}

void LoadSettings(TSettings &settings)
{
    const std::unique_ptr<QSettings> store = OpenUserSettings();
    store->beginGroup(kGroup);
    for (const QMetaProperty &property : storedProperties(settings))
        property.write(&settings, parse(kindOf(property), storedText(*store, QString::fromLatin1(property.name()))));
}

void SaveSettings(const TSettings &settings)
{
    const std::unique_ptr<QSettings> store = OpenUserSettings();
    const QString path = store->fileName();
    // Must come before the first setValue, because QSettings keeps the mode of a file that already
    // exists.
    createPrivately(path);
    store->beginGroup(kGroup);
    for (const QMetaProperty &property : storedProperties(settings))
        store->setValue(QString::fromLatin1(property.name()), format(kindOf(property), property.read(&settings)));
    store->endGroup();
    store->sync();
    // The status is checked only after sync, since the writes reach the disk only then.
    if (store->status() == QSettings::AccessError)
        throw FileError(QStringLiteral("Die Benutzereinstellungen konnten nicht gespeichert werden: ") + path);
    // Also tightens a file written by an older version with a wider mode.
    restrictToOwner(path);
}
