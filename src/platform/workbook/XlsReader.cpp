#include "XlsReader.h"

#include "XlsBiff8Reader.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define ZF_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZF_LEAK_CHECKER 1
#endif
#endif
#ifdef ZF_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

[[noreturn]] void unreadable(const QString &path, const QString &reason)
{
    throw WorkbookError(QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe (%2).").arg(path, reason));
}

struct GObjectUnref
{
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectUnref>;

// The "Workbook" stream of the compound file (any case of its name, as some writers spell it).
QByteArray workbookStream(const QString &path, const QByteArray &file)
{
    static std::once_flag gsfInit;
    std::call_once(gsfInit, [] {
        gsf_init();
        // libgsf logs what it finds wrong in a damaged file; the reader's own German error says it.
        g_log_set_handler(
            "libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    });
    GsfPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), gsf_off_t(file.size()), FALSE));
    GError *error = nullptr;
    GsfPtr<GsfInfile> ole;
    {
#ifdef ZF_LEAK_CHECKER
        // libgsf 1.14.50 leaks a directory entry (about 100 bytes) when it gives up on a damaged
        // compound file; the sanitizer build does not count that library's leak as ours.
        __lsan::ScopedDisabler libgsfLeaks;
#endif
        ole.reset(gsf_infile_msole_new(input.get(), &error));
    }
    if (error)
        g_error_free(error);
    if (!ole)
        unreadable(path, QStringLiteral("der Dateiaufbau ist beschädigt"));
    GsfPtr<GsfInput> stream;
    const int children = gsf_infile_num_children(ole.get());
    for (int i = 0; i < children && !stream; ++i) {
        const char *name = gsf_infile_name_by_index(ole.get(), i);
        const QString childName = QString::fromUtf8(name ? name : "");
        if (childName.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) == 0)
            stream.reset(gsf_infile_child_by_index(ole.get(), i));
        else if (childName.compare(QStringLiteral("Book"), Qt::CaseInsensitive) == 0)
            unreadable(path, QStringLiteral("sie ist in einem alten Excel-Format gespeichert; bitte als Excel "
                                            "97-2003 oder XLSX speichern"));
    }
    if (!stream)
        unreadable(path, QStringLiteral("sie enthält keine Arbeitsmappe"));
    const gsf_off_t size = gsf_input_size(stream.get());
    // The compound file cannot hold a stream larger than itself; a header saying so is damaged.
    if (size < 0 || size > gsf_off_t(file.size()))
        unreadable(path, QStringLiteral("der Dateiaufbau ist beschädigt"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(stream.get(), size_t(size), reinterpret_cast<guint8 *>(bytes.data())))
        unreadable(path, QStringLiteral("der Dateiaufbau ist beschädigt"));
    return bytes;
}

class XlsReader final : public WorkbookReader
{
public:
    XlsReader(const QString &path, QByteArray stream) : m_path(path)
    {
        try {
            m_reader = std::make_unique<Biff8Reader>(std::move(stream));
        } catch (const Biff8Error &e) {
            unreadable(m_path, e.message());
        }
    }

    int sheetCount() const override { return m_reader->sheetCount(); }
    QString sheetName(int index) const override { return m_reader->sheetName(index); }

    Worksheet sheet(int index) override
    {
        if (index < 0 || index >= sheetCount())
            throw WorkbookError(QStringLiteral("Die Arbeitsmappe %1 hat kein Blatt %2.").arg(m_path).arg(index + 1));
        try {
            return m_reader->sheet(index);
        } catch (const Biff8Error &e) {
            unreadable(m_path, e.message());
        }
    }

private:
    QString m_path;
    std::unique_ptr<Biff8Reader> m_reader;
};

} // namespace

std::unique_ptr<WorkbookReader> openXls(const QString &name, QByteArray content)
{
    QByteArray stream = workbookStream(name, content);
    // The file is not needed beside its stream while the shared strings are read.
    content = QByteArray();
    return std::make_unique<XlsReader>(name, std::move(stream));
}
