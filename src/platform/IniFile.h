#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// INI text with the semantics of the Windows profile functions: section and key names compare
// without regard to case, values are trimmed, the first of duplicate keys wins. Writing changes only
// the line concerned and keeps every other line, comment, spelling and the line endings; save()
// writes through a temporary file and a rename, or in place where the folder is closed to us. Text is
// code page 1252; a file that starts with the UTF-8 byte-order mark is read as UTF-8 and written back
// the same way.
class IniFile
{
public:
    IniFile() = default;
    // Loads the file when it exists; a missing file gives an empty INI that save() creates.
    explicit IniFile(const QString &fileName);

    static IniFile fromBytes(const QByteArray &bytes);
    static IniFile fromLines(const QStringList &lines);

    QString fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // A missing key or a value that is no whole number (decimal, or hex after "$" or "0x") gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer: non-zero is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // Key names of a section in file order, as spelled in the file.
    QStringList readSection(const QString &section) const;
    // "key=value" lines of a section in file order.
    QStringList readSectionValues(const QString &section) const;
    QStringList readSections() const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Writes to fileName(); throws FileError when the file cannot be written. The old file stays
    // intact on failure. Where the folder is not writable but the file is, the file is overwritten in
    // place and keeps its owner and mode.
    void save() const;
    QByteArray toBytes() const;

private:
    struct Section
    {
        QString name;
        qsizetype header = -1;          // line index of "[name]"; -1 for none
        qsizetype end = 0;              // one past the last line belonging to it
        QHash<QString, qsizetype> keys; // lower-case key -> line of its first occurrence
    };

    void writeInPlace(const QByteArray &bytes) const;
    void parse(const QByteArray &bytes);
    void reindex();
    const Section *findSection(const QString &section) const;
    static bool splitLine(const QString &line, QString *key, QString *value);

    QString m_fileName;
    QStringList m_lines;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // lower-case name -> index of its first occurrence
    bool m_utf8 = false;
    bool m_bom = false;
    QString m_eol = QStringLiteral("\r\n");
    bool m_finalEol = true;
};
