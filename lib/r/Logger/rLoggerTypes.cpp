// Level names and caller class names.
#include "rLoggerTypes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

QString TrLogLevelHelper::ToString(TrLogLevel ALevel)
{
    const auto index = static_cast<std::size_t>(ALevel);
    if (index >= LOG_LEVEL_NAMES.size())
        return {};
    return QString::fromLatin1(LOG_LEVEL_NAMES[index]);
}

namespace rlogger_detail {
namespace {

// "ns::inner::TFoo<ns::Bar>" gives "TFoo<ns::Bar>": only the qualification of
// the class itself goes, template arguments keep theirs.
QString stripNamespaces(const QString &AName)
{
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < AName.size(); ++i) {
        const QChar c = AName.at(i);
        if (c == u'<' || c == u'(') {
            ++depth;
        } else if (c == u'>' || c == u')') {
            --depth;
        } else if (depth == 0 && c == u':' && AName.at(i + 1) == u':') {
            start = i + 2;
            ++i;
        }
    }
    return AName.mid(start);
}

QString demangle(const char *AMangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(AMangled, nullptr, nullptr, &status),
                                                      &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : AMangled);
}

} // namespace

QString ClassNameOf(const std::type_info &AType)
{
    // Demangling allocates; the names are few, so they are kept.
    // Never destroyed: the process-wide logger outlives ordinary statics, and
    // lines may still be written while those are being destroyed.
    static auto &lock = *new std::shared_mutex;
    static auto &names = *new std::unordered_map<std::type_index, QString>;
    const std::type_index key(AType);
    {
        std::shared_lock reading(lock);
        if (auto it = names.find(key); it != names.end())
            return it->second;
    }
    QString name = stripNamespaces(demangle(AType.name()));
    std::unique_lock writing(lock);
    return names.try_emplace(key, std::move(name)).first->second;
}

QString ClassNameOf(const char *AQualifiedName)
{
    if (AQualifiedName == nullptr)
        return {};
    return stripNamespaces(QString::fromLatin1(AQualifiedName));
}

} // namespace rlogger_detail
