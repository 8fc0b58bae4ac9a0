// The format expander. It never throws while expanding: a failure is a
// false result, which rFormat turns into ErFormatError and rTryFormat into
// an empty optional.
#include "rFormat.h"

#include <QLocale>
#include <QMetaType>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>

namespace {

// Larger widths and precisions make the expansion fail rather than build
// texts of gigabytes from a few characters of pattern.
constexpr int kMaxNumber = 65535;

// An integer argument in the two forms expand prints: sign and magnitude for "d", the raw bit
// pattern for "x".
struct Integer
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    // The value as the two's complement of its own size, for "x".
    std::uint64_t bits = 0;
};

// Only the listed types count: a variant holding a bool or a QChar gives false, so "d", "x" and
// "f" fail on it.
bool isIntegralVariant(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatVariant(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float;
}

Integer fromSigned(qint64 AValue, int ABits)
{
    Integer result;
    result.negative = AValue < 0;
    // Negating in unsigned arithmetic is defined for every input, whereas negating the lowest
    // qint64 as a signed value would overflow. For -5 the cast gives 2^64 - 5, and 0 minus that
    // wraps to 5.
    result.magnitude = result.negative ? 0 - static_cast<std::uint64_t>(AValue) : static_cast<std::uint64_t>(AValue);
    result.bits = static_cast<std::uint64_t>(AValue);
    // Sign extension has filled the upper half of a negative value; cutting it off makes a 32-bit
    // -1 print as FFFFFFFF and not as sixteen F digits.
    if (ABits == 32)
        result.bits &= 0xFFFFFFFFu;
    return result;
}

bool integerOf(const TVarRec &AArg, Integer &AResult)
{
    switch (AArg.kind()) {
    case TVarRec::Kind::Int32:
        AResult = fromSigned(std::get<qint32>(AArg.value()), 32);
        return true;
    case TVarRec::Kind::Int64:
        AResult = fromSigned(std::get<qint64>(AArg.value()), 64);
        return true;
    case TVarRec::Kind::Variant: {
        const QVariant &v = std::get<QVariant>(AArg.value());
        if (!isIntegralVariant(v))
            return false;
        // Unsigned 64-bit values can exceed the qint64 range, so they must not pass through
        // fromSigned, which would take the upper half of them for negative numbers.
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            AResult.negative = false;
            AResult.magnitude = AResult.bits = v.toULongLong();
            return true;
        }
        // The size is asked at run time because long has 4 or 8 bytes depending on the platform.
        // Types shorter than 4 bytes are widened to 32 bits, so a short of -1 gives FFFFFFFF with
        // "x".
        AResult = fromSigned(v.toLongLong(), v.metaType().sizeOf() > 4 ? 64 : 32);
        return true;
    }
    default:
        return false;
    }
}

bool doubleOf(const TVarRec &AArg, double &AResult)
{
    if (AArg.kind() == TVarRec::Kind::Float) {
        AResult = std::get<double>(AArg.value());
        return true;
    }
    if (AArg.kind() == TVarRec::Kind::Variant) {
        const QVariant &v = std::get<QVariant>(AArg.value());
        // An integer is accepted for "f" only inside a variant; an argument of kind Int32 or Int64
        // reaches the final false.
        if (isFloatVariant(v) || isIntegralVariant(v)) {
            AResult = v.toDouble();
            return true;
        }
    }
    return false;
}

// The text of an "s" argument; AStorage keeps a converted value alive.
bool textOf(const TVarRec &AArg, QStringView &AText, QString &AStorage)
{
    switch (AArg.kind()) {
    case TVarRec::Kind::Text:
        AText = std::get<QString>(AArg.value());
        return true;
    case TVarRec::Kind::Char:
        AText = QStringView(&std::get<QChar>(AArg.value()), 1);
        return true;
    case TVarRec::Kind::Variant: {
        const QVariant &v = std::get<QVariant>(AArg.value());
        // A null variant makes the directive fail instead of printing as empty text.
        if (v.isNull() || !v.canConvert<QString>())
            return false;
        // The converted string must live in the caller's AStorage, since a view of a local string
        // would dangle on return. AText is therefore valid only as long as AStorage is alive and
        // unchanged.
        AStorage = v.toString();
        AText = AStorage;
        return true;
    }
    default:
        return false;
    }
}

// The digits of AValue, upper-case for base 16, at the end of ABuffer;
// returns where they begin.
char16_t *digitsOf(std::uint64_t AValue, unsigned ABase, char16_t *AEnd)
{
    char16_t *begin = AEnd;
    // The lowest digit comes first, so the buffer is filled backwards from AEnd. The body runs at
    // least once, which gives "0" for zero. The caller must provide room for the longest result,
    // 20 digits in base 10 for 64 bits.
    do {
        const auto digit = static_cast<unsigned>(AValue % ABase);
        *--begin = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + digit - 10);
        AValue /= ABase;
    } while (AValue != 0);
    return begin;
}

void appendBlanks(QString &AOut, qsizetype ACount)
{
    if (ACount > 0)
        AOut.resize(AOut.size() + ACount, u' ');
}

// Appends sign, leading zeros and digits as one field padded to AWidth.
void appendField(QString &AOut, QStringView APrefix, qsizetype AZeros, QStringView ABody, int AWidth, bool ALeftAlign)
{
    const qsizetype length = APrefix.size() + AZeros + ABody.size();
    // Negative when the content is wider than the field; appendBlanks then adds nothing, so a
    // width never cuts text. Example: "%6.3d" with -5 has prefix "-", two zeros and body "5", so
    // length is 4, padding is 2 and the field is two blanks followed by "-005".
    const qsizetype padding = AWidth - length;
    if (!ALeftAlign)
        appendBlanks(AOut, padding);
    AOut.append(APrefix);
    if (AZeros > 0)
        AOut.resize(AOut.size() + AZeros, u'0');
    AOut.append(ABody);
    if (ALeftAlign)
        appendBlanks(AOut, padding);
}

// Fixed notation with ADecimals decimals, rounding half away from zero on the
// shortest decimal form of the value (so 1.25 gives 1.3 with one decimal, as
// a reader expects, not the 1.2 of binary rounding).
QString fixedOf(double AValue, int ADecimals)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Large enough for any finite double in fixed notation: the largest has 309 digits before the
    // point, and the smallest need fewer than 330 characters.
    char buffer[400];
    // Without a precision argument to_chars yields the shortest digits that read back as the same
    // value, and the rounding below works on those. The sign is left out here and decided after
    // rounding.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(AValue), std::chars_format::fixed);
    if (ec != std::errc())
        return {};
    std::string text(buffer, end);
    const auto point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto decimals = static_cast<std::size_t>(ADecimals);
    if (fraction.size() > decimals) {
        // The first dropped digit alone decides, because a 5 rounds up whatever follows it.
        const bool roundUp = fraction[decimals] >= '5';
        fraction.resize(decimals);
        if (roundUp) {
            // Both parts are joined so that a carry can run across the decimal point. Example:
            // 9.996 with two decimals gives "999", the carry turns it into "000", and the inserted
            // 1 makes it "1000", which splits into "10" and "00".
            std::string digits = whole + fraction;
            auto i = digits.size();
            while (i > 0) {
                --i;
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
                if (i == 0) {
                    digits.insert(digits.begin(), '1');
                    break;
                }
            }
            // The split counts from the right, since the carry may have made the whole part one
            // digit longer.
            whole = digits.substr(0, digits.size() - decimals);
            fraction = digits.substr(digits.size() - decimals);
        }
    } else {
        fraction.append(decimals - fraction.size(), '0');
    }
    // Checked after rounding, so that -0.004 with two decimals becomes "0.00" and not "-0.00".
    const bool isZero = whole.find_first_not_of('0') == std::string::npos
                        && fraction.find_first_not_of('0') == std::string::npos;
    QString result;
    if (AValue < 0 && !isZero)
        result += u'-';
    result += QString::fromLatin1(whole.data(), static_cast<qsizetype>(whole.size()));
    if (decimals > 0) {
        result += QLocale().decimalPoint();
        result += QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return result;
}

bool readNumber(const QChar *AText, qsizetype ALength, qsizetype &AIndex, int &ANumber)
{
    // Finding no digits is a success with the number 0, so callers compare AIndex before and after
    // when they must know whether a number was there. The limit is tested after each digit, which
    // keeps the multiplication far from int overflow.
    ANumber = 0;
    while (AIndex < ALength && AText[AIndex] >= u'0' && AText[AIndex] <= u'9') {
        ANumber = ANumber * 10 + (AText[AIndex].unicode() - u'0');
        if (ANumber > kMaxNumber)
            return false;
        ++AIndex;
    }
    return true;
}

// Appends the expansion to AOut; on failure AOut holds a partial result.
bool expand(const QString &APattern, const TVarRecArray &AArguments, QString &AOut)
{
    const QChar *text = APattern.constData();
    const qsizetype length = APattern.size();
    // Only an estimate to save reallocations, with a flat 24 characters for each argument that is
    // not text; a longer expansion still grows AOut.
    qsizetype expected = length;
    for (const TVarRec &arg : AArguments)
        expected += arg.kind() == TVarRec::Kind::Text ? std::get<QString>(arg.value()).size() : 24;
    AOut.reserve(AOut.size() + expected);
    std::size_t nextArgument = 0;
    qsizetype i = 0;
    while (i < length) {
        qsizetype start = i;
        while (i < length && text[i] != u'%')
            ++i;
        AOut.append(text + start, i - start);
        if (i >= length)
            break;
        ++i; // past '%'
        if (i >= length)
            return false;
        if (text[i] == u'%') {
            AOut.append(u'%');
            ++i;
            continue;
        }
        std::size_t argument = nextArgument;
        bool leftAlign = false;
        int width = 0;
        int precision = -1;
        // A leading number is an index or a width, and only the character after it tells which. In
        // "%1:-7.7s" the colon makes 1 the index; in "%5d" the 5 is the width.
        const qsizetype numberStart = i;
        int number = 0;
        if (!readNumber(text, length, i, number) || i >= length)
            return false;
        if (i > numberStart && text[i] == u':') {
            argument = static_cast<std::size_t>(number);
            ++i;
        } else if (i > numberStart) {
            width = number;
        }
        // Alignment and width are still to be read only if no number came first or a colon was
        // just passed. After a plain width this is skipped, so in "%5-d" the "-" is taken for the
        // type letter and the expansion fails.
        if (i == numberStart || (i < length && text[i - 1] == u':')) {
            if (i < length && text[i] == u'-') {
                leftAlign = true;
                ++i;
            }
            if (!readNumber(text, length, i, width))
                return false;
        }
        // A point without digits sets the precision to 0, which differs from the -1 of an omitted
        // one: "%.f" prints no decimals, "%f" prints two.
        if (i < length && text[i] == u'.') {
            ++i;
            if (!readNumber(text, length, i, precision))
                return false;
        }
        if (i >= length || argument >= AArguments.size())
            return false;
        char16_t type = text[i].unicode();
        if (type >= u'A' && type <= u'Z')
            type = static_cast<char16_t>(type + (u'a' - u'A'));
        ++i;
        const TVarRec &arg = AArguments[argument];
        // An explicit index also moves the sequence: after "%0:s" a plain "%s" takes argument 1.
        nextArgument = argument + 1;

        switch (type) {
        case u's': {
            QStringView text;
            QString storage;
            if (!textOf(arg, text, storage))
                return false;
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            appendField(AOut, {}, 0, text, width, leftAlign);
            break;
        }
        case u'd':
        case u'x': {
            Integer value;
            if (!integerOf(arg, value))
                return false;
            // Holds the digits only. Leading zeros asked for by the precision are added by
            // appendField, so a large precision cannot overrun this buffer.
            char16_t buffer[64];
            char16_t *end = buffer + std::size(buffer);
            const char16_t *begin = type == u'd' ? digitsOf(value.magnitude, 10, end) : digitsOf(value.bits, 16, end);
            const QStringView digits(begin, end - begin);
            // "x" gets no sign because its bits already express a negative value.
            const bool negative = type == u'd' && value.negative;
            appendField(AOut, negative ? QStringView(u"-") : QStringView(),
                        std::max<qsizetype>(0, precision - digits.size()), digits, width, leftAlign);
            break;
        }
        case u'f': {
            double value = 0;
            if (!doubleOf(arg, value))
                return false;
            const QString text = fixedOf(value, precision < 0 ? 2 : precision);
            // fixedOf returns an empty text only when the conversion failed; NaN and infinities
            // arrive as words and are padded like numbers.
            if (text.isEmpty())
                return false;
            appendField(AOut, {}, 0, text, width, leftAlign);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool rTryFormatAppend(QString &AOut, const QString &APattern, const TVarRecArray &AArguments)
{
    // expand writes straight into AOut, so the old length is kept to cut off a partial expansion.
    const qsizetype before = AOut.size();
    if (!expand(APattern, AArguments, AOut)) {
        AOut.truncate(before);
        return false;
    }
    return true;
}

std::optional<QString> rTryFormat(const QString &APattern, const TVarRecArray &AArguments)
{
    QString result;
    if (!expand(APattern, AArguments, result))
        return std::nullopt;
    return result;
}

QString rFormat(const QString &APattern, const TVarRecArray &AArguments)
{
    QString result;
    // The message names the pattern but not the arguments, and the partial result is discarded by
    // the throw.
    if (!expand(APattern, AArguments, result))
        throw ErFormatError("Format '" + APattern.toStdString() + "' invalid or incompatible with argument");
    return result;
}
