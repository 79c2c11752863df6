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

bool SpecialPartsSpy::record(const QString &call)
{
    calls << call;
    if (!m_keyDuring.isEmpty() && call.startsWith(m_keyDuring)) {
        m_run.state().pendingNavKey = m_key;
        m_keyDuring.clear();
    }
    return true;
}
