// Basic types of the logging library: levels, trace duration scales, the
// caller reference and the owned argument values of a log message.
#pragma once

#include <QChar>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include <array>
#include <concepts>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

// The order is not a severity order: Debug stands between Warning and Error.
// Error and Exception are always written at once by the sinks.
enum class TrLogLevel : quint8 { Information = 0, Warning = 1, Debug = 2, Error = 3, Exception = 4 };

inline constexpr std::array<const char *, 5> LOG_LEVEL_NAMES = {"Info", "Warning", "Debug", "Error", "Except"};

struct TrLogLevelHelper
{
    // The level's name from LOG_LEVEL_NAMES ("Info", "Warning", ...); an out of
    // range value gives an empty text.
    static QString ToString(TrLogLevel ALevel);
};

// How a trace prints its elapsed time; Auto picks the unit from the time.
enum class TTraceDurationScale : quint8 { Auto = 0, Milliseconds = 1, Seconds = 2, Minutes = 3, Hours = 4 };

namespace rlogger_detail {
// Anything a caller can be built from: a pointer to an object (a narrow
// character pointer is text, never a caller).
template <class T>
concept CallerObject = !std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, void>;
// Integer types proper: not bool and not the character types.
template <class T>
concept Integer =
    std::integral<T> && !std::is_same_v<
        T,
        bool> && !std::is_same_v<T, char> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>;
// The class name of a type as declared, without namespaces ("TBookfile").
QString ClassNameOf(const std::type_info &AType);
// The same for a meta object's class name ("ns::TMainForm" gives "TMainForm").
QString ClassNameOf(const char *AQualifiedName);
} // namespace rlogger_detail

// The object on whose behalf a line is written. Only its class name is ever
// used, so it keeps just that and never the object itself. A default (or
// null) TrCaller means "no caller": the caller column stays blank.
//   Logger()->Information(TrCaller(this), QStringLiteral("..."));
class TrCaller
{
public:
    TrCaller() = default;
    TrCaller(std::nullptr_t) {}

    // QObject subclasses report the class name of their meta object (so they
    // need Q_OBJECT); other classes the demangled dynamic type name.
    template <rlogger_detail::CallerObject T>
    explicit TrCaller(const T *AObject)
    {
        if (AObject == nullptr)
            return;
        if constexpr (std::is_base_of_v<QObject, T>)
            FClassName = rlogger_detail::ClassNameOf(AObject->metaObject()->className());
        else if constexpr (std::is_polymorphic_v<T>)
            FClassName = rlogger_detail::ClassNameOf(typeid(*AObject));
        else
            FClassName = rlogger_detail::ClassNameOf(typeid(T));
    }

    // A caller known only by its class name.
    static TrCaller FromClassName(const QString &AClassName)
    {
        TrCaller c;
        c.FClassName = AClassName;
        return c;
    }

    bool IsEmpty() const { return FClassName.isEmpty(); }
    const QString &ClassName() const { return FClassName; }
    bool operator==(const TrCaller &) const = default;

private:
    QString FClassName;
};

// One argument of a log message, owning a copy of its value. Implicitly
// constructible from each kind, so that {path, 42, e.what()} is an argument
// list. Narrow text (const char*, std::string) is taken as UTF-8.
class TVarRec
{
public:
    enum class Kind : quint8 { Text, Char, Int32, Int64, Float, Boolean, Object, Variant };
    using Value = std::variant<QString, QChar, qint32, qint64, double, bool, TrCaller, QVariant>;

    TVarRec()
        : FValue(QString())
    {
    }
    TVarRec(const QString &AValue)
        : FValue(AValue)
    {
    }
    TVarRec(QString &&AValue)
        : FValue(std::move(AValue))
    {
    }
    TVarRec(QStringView AValue)
        : FValue(AValue.toString())
    {
    }
    TVarRec(QLatin1String AValue)
        : FValue(QString(AValue))
    {
    }
    TVarRec(const char *AValue)
        : FValue(QString::fromUtf8(AValue))
    {
    }
    TVarRec(const std::string &AValue)
        : FValue(QString::fromStdString(AValue))
    {
    }
    TVarRec(std::string_view AValue)
        : FValue(QString::fromUtf8(AValue.data(), static_cast<qsizetype>(AValue.size())))
    {
    }
    TVarRec(QChar AValue)
        : FValue(AValue)
    {
    }
    TVarRec(char AValue)
        : FValue(QChar::fromLatin1(AValue))
    {
    }
    TVarRec(char16_t AValue)
        : FValue(QChar(AValue))
    {
    }
    TVarRec(bool AValue)
        : FValue(AValue)
    {
    }
    TVarRec(const TrCaller &AValue)
        : FValue(AValue)
    {
    }
    TVarRec(const QVariant &AValue)
        : FValue(AValue)
    {
    }

    // Integers: 32-bit when the value's type fits, otherwise 64-bit; an unsigned
    // 64-bit type is kept as a variant so that no value changes its sign.
    template <rlogger_detail::Integer T>
    TVarRec(T AValue)
        : FValue(fromIntegral(AValue))
    {
    }

    template <std::floating_point T>
    TVarRec(T AValue)
        : FValue(static_cast<double>(AValue))
    {
    }

    Kind kind() const { return static_cast<Kind>(FValue.index()); }
    const Value &value() const { return FValue; }

    bool operator==(const TVarRec &) const = default;

private:
    template <class T>
    static Value fromIntegral(T AValue)
    {
        if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(qint32))
            return Value(std::in_place_type<qint32>, static_cast<qint32>(AValue));
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) < sizeof(qint32))
            return Value(std::in_place_type<qint32>, static_cast<qint32>(AValue));
        else if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(qint64))
            return Value(std::in_place_type<qint64>, static_cast<qint64>(AValue));
        else
            return Value(std::in_place_type<QVariant>, QVariant::fromValue(static_cast<quint64>(AValue)));
    }

    Value FValue;
};

using TVarRecArray = std::vector<TVarRec>;
