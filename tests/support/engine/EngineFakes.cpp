#include "EngineFakes.h"

#include "engine/TestRun.h"
#include "platform/AppException.h"

QString MemoryContentSource::key(const QString &name)
{
    QString k = name.toLower();
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k;
}

void MemoryContentSource::add(const QString &name, const QByteArray &bytes)
{
    if (!m_entries.contains(key(name)))
        m_names << name;
    m_entries.insert(key(name), bytes);
}

void MemoryContentSource::addText(const QString &name, const QString &text)
{
    add(name, text.toUtf8());
}

QByteArray MemoryContentSource::GetStream(const QString &name) const
{
    m_reads << name;
    const QString k = key(name);
    if (m_failing.contains(k))
        throw FileError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" ist beschädigt."));
    const auto it = m_entries.constFind(k);
    if (it != m_entries.cend())
        return *it;
    if (m_missingRaises)
        throw FileError(QStringLiteral("Die Datei ") + name + QStringLiteral(" fehlt."));
    return QByteArray();
}

QStringList MemoryContentSource::ListFiles(const QString &folder, const QString &ext) const
{
    const QString prefix = key(folder) + QLatin1Char('/');
    const QString suffix = QLatin1Char('.') + ext.toLower();
    QStringList names;
    for (const QString &name : m_names) {
        const QString k = key(name);
        if (k.size() > prefix.size() && k.startsWith(prefix) && (ext == QLatin1String("*") || k.endsWith(suffix)))
            names << QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).mid(prefix.size());
    }
    return names;
}

bool SpecialPartsSpy::record(const QString &call)
{
    calls << call;
    if (!m_keyDuring.isEmpty() && call.startsWith(m_keyDuring)) {
        m_run.state().pendingNavKey = m_key;
        m_keyDuring.clear();
    }
    return true;
}
