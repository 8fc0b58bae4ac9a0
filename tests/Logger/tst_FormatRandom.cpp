// A million seeded random patterns and argument lists through the format
// expander: none may crash it (run under the sanitizers too), rFormat and
// rTryFormat must agree, and a pattern without "%" comes back unchanged.
// TELLMO_FORMAT_PATTERNS and TELLMO_FORMAT_SEED change the count and seed.
#include "rFormat.h"

#include <QDate>
#include <QTest>

#include <limits>
#include <bit>

namespace {

// All random choices come from FState, so one seed gives the same run again with the same build.
// Adding, removing or reordering a draw changes every pattern and argument list after it.
class TPatternGenerator
{
public:
    explicit TPatternGenerator(quint64 ASeed)
        : FState(ASeed)
    {
    }

    QString Pattern() { return pick(0, 1) ? Noise() : Directives(); }

    // Well-formed directives with random parts, so that every formatting path
    // sees every kind of argument, width and precision.
    QString Directives()
    {
        static const char types[] = "sdfxSDFX";
        QString pattern;
        const int count = pick(0, 4);
        for (int i = 0; i < count; ++i) {
            pattern += QStringLiteral("ab");
            pattern += u'%';
            // One directive in three names an index from 0 to 5. Arguments() makes at most five
            // values, so index 5 is always out of range and tests that failure.
            if (pick(0, 2) == 0)
                pattern += QString::number(pick(0, 5)) + u':';
            if (pick(0, 2) == 0)
                pattern += u'-';
            if (pick(0, 1) == 0)
                pattern += QString::number(pick(0, 40));
            // Half of the directives get a precision, and one in six of those is a dot without
            // digits.
            if (pick(0, 1) == 0)
                pattern += u'.' + (pick(0, 5) ? QString::number(pick(0, 30)) : QString());
            pattern += QChar::fromLatin1(types[pick(0, 7)]);
        }
        return pattern;
    }

    QString Noise()
    {
        // Directive characters, often; other text, including a pair and lone
        // halves of a surrogate, rarely.
        static const char16_t pieces[] = {u'%', u'%', u'%',   u'%',   u'%',   u'%',   u'%',   u'%',   u'0', u'1', u'2',
                                          u'3', u'4', u'5',   u'6',   u'7',   u'8',   u'9',   u':',   u':', u'-', u'-',
                                          u'.', u'.', u's',   u'd',   u'f',   u'x',   u'S',   u'D',   u'F', u'X', u' ',
                                          u'a', u'*', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0xDC00, 0};
        // Counts steps, not characters: about one step in 61 adds a run of up to 25 equal digits,
        // which can exceed 64 bits. The array has 42 entries and the highest index drawn is 40, so
        // the closing 0 is left out.
        const int length = pick(0, 40);
        QString pattern;
        for (int i = 0; i < length; ++i)
            if (pick(0, 60) == 0)
                pattern += QString(pick(1, 25), QChar(u'0' + pick(0, 9))); // long numbers
            else
                pattern += QChar(pieces[pick(0, int(std::size(pieces)) - 2)]);
        return pattern;
    }

    TVarRecArray Arguments()
    {
        TVarRecArray args;
        const int count = pick(0, 5);
        for (int i = 0; i < count; ++i)
            args.push_back(Argument());
        return args;
    }

private:
    // A small, fast generator (splitmix64); the bias of the modulo does not matter here.
    quint64 next()
    {
        // Unsigned arithmetic wraps by definition, so any seed will do, 0 included.
        quint64 z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: pick(0, 7) gives one of eight values. ATo must not be below AFrom,
    // as ATo = AFrom - 1 would divide by zero, and the span plus one has to fit in an int.
    int pick(int AFrom, int ATo) { return AFrom + int(next() % quint64(ATo - AFrom + 1)); }

    double anyDouble()
    {
        switch (pick(0, 3)) {
        case 0:
            return std::bit_cast<double>(next()); // NaN, inf, tiny, huge
        case 1:
            return std::numeric_limits<double>::max() * (pick(0, 1) ? 1 : -1);
        case 2:
            return std::numeric_limits<double>::denorm_min();
        default:
            // The divisor starts at 1, so this case gives ordinary finite numbers of at most a
            // million either way.
            return double(pick(-1000000, 1000000)) / double(pick(1, 1000));
        }
    }

    TVarRec Argument()
    {
        // Texts and doubles have two of the twelve numbers each and so come twice as often as the
        // other kinds; 11 falls to the default.
        switch (pick(0, 11)) {
        case 0:
        case 1: {
            QString text;
            const int length = pick(0, 20);
            // Any UTF-16 unit may come up, also a null character or half of a surrogate pair.
            for (int i = 0; i < length; ++i)
                text += QChar(char16_t(pick(0, 0xFFFF)));
            return text;
        }
        case 2:
            return QChar(char16_t(pick(0, 0xFFFF)));
        case 3:
            // The smallest value has no positive counterpart in its own type, so an expander that
            // simply negated it would overflow. The same holds for the qint64 case below.
            return pick(0, 1) ? std::numeric_limits<qint32>::min() : pick(-100000, 100000);
        case 4:
            return pick(0, 1) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        case 5:
        case 6:
            return anyDouble();
        case 7:
            return pick(0, 1) == 1;
        case 8:
            return TrCaller::FromClassName(QStringLiteral("TMainForm"));
        case 9:
            return std::numeric_limits<quint64>::max();
        case 10: {
            // The whole array is built on each call, so anyDouble() advances the generator even
            // when another variant is returned.
            const QVariant variants[] = {QVariant(),
                                         QVariant(42),
                                         QVariant(anyDouble()),
                                         QVariant(QStringLiteral("v")),
                                         QVariant(QDate(2024, 5, 1)),
                                         QVariant(true),
                                         QVariant(QByteArray("b"))};
            return variants[pick(0, int(std::size(variants)) - 1)];
        }
        default:
            // Holds a valid two-byte letter and the byte FF, which never occurs in UTF-8, so that
            // the conversion meets both.
            return std::string("utf-8 \xC3\xA5 and \xFF invalid");
        }
    }

    quint64 FState;
};

quint64 environmentNumber(const char *AName, quint64 ADefault)
{
    bool ok = false;
    // An unset variable or one that is not a whole number leaves ok false and gives the default; a
    // plain 0 is accepted as a value.
    const quint64 value = qEnvironmentVariable(AName).toULongLong(&ok);
    return ok ? value : ADefault;
}

} // namespace

class TestFormatRandom : public QObject
{
    Q_OBJECT
private slots:
    void randomPatterns()
    {
        const quint64 seed = environmentNumber("TELLMO_FORMAT_SEED", 20240501);
        const quint64 count = environmentNumber("TELLMO_FORMAT_PATTERNS", 1000000);
        TPatternGenerator generator(seed);
        // Must end above count / 10. With fewer than 10 patterns one success is enough, while a
        // count of 0 cannot pass.
        quint64 expanded = 0;
        for (quint64 i = 0; i < count; ++i) {
            // The pattern is drawn before its arguments; swapping the two lines would give other
            // cases for the same seed.
            const QString pattern = generator.Pattern();
            const TVarRecArray args = generator.Arguments();
            const std::optional<QString> result = rTryFormat(pattern, args);
            // Throwing is slow; the throwing form is compared on every 8th pattern.
            const bool compareThrowing = i % 8 == 0;
            // Starts as a copy of rTryFormat's outcome, so that the check below holds by itself
            // for patterns where rFormat is not called.
            bool threw = !result.has_value();
            QString thrown = result.value_or(QString());
            if (compareThrowing) {
                threw = false;
                // Only ErFormatError counts as a proper refusal; any other exception leaves the
                // loop and fails the test.
                try {
                    thrown = rFormat(pattern, args);
                } catch (const ErFormatError &) {
                    threw = true;
                }
            }
            // Both forms must fail, or both succeed with the same text.
            const bool agree = threw == !result.has_value() && (!result || thrown == *result);
            const bool plainKept = !result || pattern.contains(u'%') || *result == pattern;
            if (!agree || !plainKept) {
                // Built only on a failure, to spare the million ordinary rounds. The seed and the
                // pattern's number are enough to find the case again.
                const QString where = QStringLiteral("seed %1, pattern %2: \"%3\"").arg(seed).arg(i).arg(pattern);
                QVERIFY2(agree, qPrintable(where));
                QVERIFY2(plainKept, qPrintable(where));
            }
            if (result)
                ++expanded;
        }
        // The generator must reach the expander's successful paths, not only its failures.
        QVERIFY(expanded > count / 10);
        qInfo("%llu of %llu patterns expanded", expanded, count);
    }
};

QTEST_GUILESS_MAIN(TestFormatRandom)
#include "tst_FormatRandom.moc"
