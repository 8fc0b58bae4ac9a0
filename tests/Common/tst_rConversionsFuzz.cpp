// Seeded random texts through the text readers: each one answers or raises
// the conversion error, never anything else, never a crash or a hang; the
// duration reader's two forms agree. Run it under the sanitizers with
// `bash scripts/sanitize.sh asan -R ConversionsFuzz`. TELLMO_FUZZ_ITERATIONS
// and TELLMO_FUZZ_SEED give longer or other runs.
#include "rExceptions.h"
#include "rUtils.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// Pieces that the readers look for, and some that break them.
const QStringList kPieces = {
    "0",         "1",         "2",      "5",      "9",     "12",   "23",      "24",
    "59",        "60",        "99",     "2024",   "1899",  "00",   "007",     "99999999999999999999",
    ":",         "::",        ",",      ".",      " ",     "  ",   "\t",      "-",
    "+",         "/",         "h",      "H",      "m",     "M",    "d",       "D",
    "s",         "S",         "AM",     "PM",     "am",    "fm",   "em",      "ap.",
    "ip.",       "now",       "nu",     "idag",   "today", "igår", "imorgon", "tomorrow",
    "yesterday", "next week", "e",      "E",      "inf",   "nan",  "x",       "å",
    "ä",         "ö",         "\u00a0", "\u2007", "١",     "٣",    "😀",       QString(QChar(0)),
    "\x01",      "\n",        "(",      ")",      "[",     "*",    "?",       "\\",
    "'",         "\"",        "$",      "%s",     "%d",
};

int envInt(const char *AName, int AFallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(AName, &ok);
    return ok ? value : AFallback;
}

} // namespace

class TestConversionsFuzz : public QObject
{
    Q_OBJECT
private slots:
    void randomTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Swedish") << "sv_SE";
        QTest::newRow("English") << "en_US";
        QTest::newRow("Finnish") << "fi_FI"; // "." between hours and minutes
        QTest::newRow("C") << "C";
    }
    void randomTexts()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const int iterations = envInt("TELLMO_FUZZ_ITERATIONS", 12000);
        const quint32 seed = static_cast<quint32>(envInt("TELLMO_FUZZ_SEED", 20240315));
        QRandomGenerator random(seed);
        int answered = 0, refused = 0;
        for (int i = 0; i < iterations; ++i) {
            QString text;
            const int parts = random.bounded(1, 9);
            for (int p = 0; p < parts; ++p) {
                if (random.bounded(8) == 0)
                    text += QChar(static_cast<char16_t>(random.bounded(1, 0xD7FF)));
                else
                    text += kPieces.at(random.bounded(static_cast<int>(kPieces.size())));
            }
            if (!readAll(text, answered, refused))
                QFAIL(qPrintable(QStringLiteral("seed %1, text %2").arg(seed).arg(describe(text))));
        }
        // Both outcomes turn up, so the texts reach past the first checks.
        QVERIFY(answered > iterations / 20);
        QVERIFY(refused > iterations / 20);
        QLocale::setDefault(QLocale::c());
    }

private:
    static bool readAll(const QString &AText, int &AAnswered, int &ARefused)
    {
        const auto attempt = [&](auto &&ARead) {
            try {
                ARead();
                ++AAnswered;
                return true;
            } catch (const ErConvertError &) {
                ++ARefused;
                return true;
            } catch (...) {
                return false;
            }
        };
        int minutes = -1;
        bool parsed = false;
        const bool ok = attempt([&] { TrUtils::TextToTime(AText); }) && attempt([&] { TrUtils::TextToDuration(AText); })
                        && attempt([&] { TrUtils::TextToDateTime(AText); })
                        && attempt([&] { parsed = TrUtils::TryParseDurationToMinutes(AText, minutes); });
        if (!ok)
            return false;
        // Digits and letters only: a parsed duration is never negative.
        if (parsed && minutes < 0)
            return false;
        return TrUtils::ValidateTimeFormats(AText) == parsed;
    }

    static QString describe(const QString &AText)
    {
        QString out;
        for (const QChar c : AText)
            out += c.unicode() < 32 || c.unicode() > 126
                       ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                       : QString(c);
        return out;
    }
};

QTEST_GUILESS_MAIN(TestConversionsFuzz)
#include "tst_rConversionsFuzz.moc"
