// Reading and writing dates, times and durations as text under a Swedish
// (decimal comma) and an English (decimal point) locale. "Today" and "now"
// are checked against the clock read before and after each call.
#include "LogCapture.h"
#include "rExceptions.h"
#include "rUtils.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Times are fractions of a day, so 12:30 is 12.5 * kHour, about 0.520833.
constexpr double kHour = 1.0 / 24.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;
// Serves two ways: as an expected value it marks a row that must raise, and in the duration and
// time writers' rows it is the input itself. It has to be found with std::isnan, since it compares
// unequal even to itself.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // "raises the conversion error"
// 2024-03-15 as days since 1899-12-30.
constexpr double k20240315 = 45366.0;

// Changes the default for the whole process, not just for the caller; cleanup() puts the C locale
// back.
void useLocale(const QString &AName)
{
    QLocale::setDefault(QLocale(AName));
}

// The tolerance of 1e-9 days is about 0.09 milliseconds. Doubles near 45366 lie roughly 7e-12
// apart, so rounding in sums of day fractions stays far below it while a wrong second is still
// caught.
bool near(double AA, double AB)
{
    return std::fabs(AA - AB) < 1e-9;
}

} // namespace

class TestConversions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, also after a failed one, so no row
    // hands its locale to the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void textToDateTimeKeywords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days"); // from the start of today
        QTest::newRow("IDAG") << "IDAG" << 0;
        QTest::newRow("Today") << "Today" << 0;
        QTest::newRow("igår") << "igår" << -1;
        // The capital Å makes this row fail if the keywords are compared without regard to case
        // for ASCII letters alone.
        QTest::newRow("IGÅR") << "IGÅR" << -1;
        QTest::newRow("yesterday") << "yesterday" << -1;
        QTest::newRow("Tomorrow") << "Tomorrow" << 1;
        QTest::newRow("imorgon") << "imorgon" << 1;
        QTest::newRow("next week") << "Next Week" << 7;
    }
    void textToDateTimeKeywords()
    {
        QFETCH(QString, text);
        QFETCH(int, days);
        useLocale(QStringLiteral("sv_SE"));
        // The date is read on both sides of the call because midnight may pass in between; the
        // value then has to fit one of the two days, and either is accepted.
        const double before = ToDateTime(QDate::currentDate());
        const TDateTime value = TrUtils::TextToDateTime(text);
        const double after = ToDateTime(QDate::currentDate());
        QVERIFY2(value == before + days || value == after + days, qPrintable(QString::number(value)));
    }

    void textToDateTimeNow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << "now";
        QTest::newRow("NU") << "NU";
    }
    void textToDateTimeNow()
    {
        QFETCH(QString, text);
        const double before = ToDateTime(QDateTime::currentDateTime());
        const TDateTime value = TrUtils::TextToDateTime(text);
        const double after = ToDateTime(QDateTime::currentDateTime());
        QVERIFY(value >= before && value <= after);
        // The value has to carry a time of day. A whole number is let through only when both clock
        // readings were equal, which leaves room for a call made exactly at midnight.
        QVERIFY(value != std::trunc(value) || before == after);
    }

    void textToDateTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Empty and blank texts are no error for this reader: they give 0.0, the same value as the
        // origin date further down.
        QTest::newRow("empty") << "sv_SE"
                               << "" << 0.0;
        QTest::newRow("blank") << "sv_SE"
                               << " \t " << 0.0;
        QTest::newRow("date") << "sv_SE"
                              << "2024-03-15" << k20240315;
        // The fifth is ten days before the fifteenth, hence 45366 - 10 = 45356.
        QTest::newRow("without leading zeros") << "sv_SE"
                                               << "2024-3-5" << k20240315 - 10;
        QTest::newRow("date and time") << "sv_SE"
                                       << "2024-03-15 12:30" << k20240315 + 12.5 * kHour;
        QTest::newRow("date and time with seconds") << "sv_SE"
                                                    << "2024-03-15 00:00:30" << k20240315 + 30 * kSecond;
        // Without a date the result is the bare fraction of a day, with no part for today.
        QTest::newRow("time alone") << "sv_SE"
                                    << "12:30" << 12.5 * kHour;
        QTest::newRow("origin") << "sv_SE"
                                << "1899-12-30" << 0.0;
        // Before the origin the time of day is counted away from zero: the date is day -1 and
        // 06:00 is a quarter of a day, which gives -1 - 0.25 = -1.25. Plain addition would give
        // -0.75, which is 18:00 on the same date in this scheme.
        QTest::newRow("before the origin") << "sv_SE"
                                           << "1899-12-29 06:00" << -1.25;
        QTest::newRow("English order") << "en_US"
                                       << "3/15/2024" << k20240315;
        QTest::newRow("English with PM") << "en_US"
                                         << "3/15/2024 1:30 PM" << k20240315 + 13.5 * kHour;
        // 12 AM is midnight, so nothing is added to the date; reading the 12 as an hour would give
        // noon.
        QTest::newRow("English 12 AM") << "en_US"
                                       << "3/15/2024 12:00 AM" << k20240315;
        // The keywords are matched without trimming here, whereas TextToTime() accepts " Nu " with
        // blanks around it.
        QTest::newRow("today after a blank") << "sv_SE"
                                             << " today" << kNone;
        QTest::newRow("unknown word") << "sv_SE"
                                      << "snart" << kNone;
        QTest::newRow("no such day") << "sv_SE"
                                     << "2024-02-30" << kNone;
        QTest::newRow("hour out of range") << "sv_SE"
                                           << "2024-03-15 24:00" << kNone;
        QTest::newRow("trailing text") << "sv_SE"
                                       << "2024-03-15 x" << kNone;
        // Under this locale the month comes first, and 15 is no month; the reader must raise and
        // not try the other order.
        QTest::newRow("wrong order") << "en_US"
                                     << "15/3/2024" << kNone;
    }
    void textToDateTime()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        useLocale(locale);
        // A row that must raise is finished here, since no value can be compared with
        // not-a-number.
        if (std::isnan(expected)) {
            QVERIFY_THROWS_EXCEPTION(ErConvertError, TrUtils::TextToDateTime(text));
            return;
        }
        const TDateTime value = TrUtils::TextToDateTime(text);
        QVERIFY2(near(value, expected), qPrintable(QString::number(value, 'f', 9)));
    }

    void textToTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // A plain number means hours, so 1,5 is 1.5 / 24 = 0.0625 days. Both decimal marks work
        // under both locales, unlike in TextToDuration().
        QTest::newRow("decimal comma") << "sv_SE"
                                       << "1,5" << 1.5 * kHour;
        QTest::newRow("decimal point") << "sv_SE"
                                       << "1.5" << 1.5 * kHour;
        // Blanks are dropped inside the number too, not only at its ends.
        QTest::newRow("blanks anywhere") << "sv_SE"
                                         << " 1 . 5 " << 1.5 * kHour;
        QTest::newRow("decimal point, English") << "en_US"
                                                << "1.5" << 1.5 * kHour;
        QTest::newRow("decimal comma, English") << "en_US"
                                                << "0,25" << 0.25 * kHour;
        QTest::newRow("clock") << "sv_SE"
                               << "12:30" << 12.5 * kHour;
        QTest::newRow("clock with seconds") << "sv_SE"
                                            << "0:01:02" << 62 * kSecond;
        QTest::newRow("units") << "sv_SE"
                               << "2h30m" << 2.5 * kHour;
        QTest::newRow("units upper case with blank") << "sv_SE"
                                                     << "2H 30M" << 2.5 * kHour;
        QTest::newRow("one day") << "sv_SE"
                                 << "1d" << 1.0;
        // The parts add up: one day plus 9010 seconds, which is about 1.104282 days.
        QTest::newRow("all units") << "sv_SE"
                                   << "1d2h30m10s" << 1 + 2 * kHour + 30 * kMinute + 10 * kSecond;
        QTest::newRow("seconds only") << "sv_SE"
                                      << "59s" << 59 * kSecond;
        // Minutes given with a unit must stay below 60 and are not carried over into hours, so 90m
        // raises. TryParseDurationToMinutes() has another rule and takes 1h 90m as 150 minutes.
        QTest::newRow("minutes only") << "sv_SE"
                                      << "90m" << kNone;
        // A count that cannot be read adds nothing, and the rest of the text still counts: only
        // the 30 minutes remain. In the clock form, unreadable parts raise instead, as the a:b row
        // shows.
        QTest::newRow("count not a number") << "sv_SE"
                                            << "xh30m" << 30 * kMinute;
        // Days are not held to a clock range as hours, minutes and seconds are.
        QTest::newRow("many days") << "sv_SE"
                                   << "400d" << 400.0;
        QTest::newRow("bare hour") << "sv_SE"
                                   << "5" << 5 * kHour;
        // Text without digits, colon or a readable count gives zero here, while TextToDateTime()
        // raises for an unknown word.
        QTest::newRow("no time at all") << "sv_SE"
                                        << "abc" << 0.0;
        QTest::newRow("empty") << "sv_SE"
                               << "" << 0.0;
        // Hours with a unit end at 23: both 24h and 25h raise, and a whole day has to be written
        // 1d.
        QTest::newRow("25 hours") << "sv_SE"
                                  << "25h" << kNone;
        QTest::newRow("24 hours") << "sv_SE"
                                  << "24h" << kNone;
        QTest::newRow("60 seconds") << "sv_SE"
                                    << "60s" << kNone;
        QTest::newRow("negative hours") << "sv_SE"
                                        << "-1h" << kNone;
        QTest::newRow("clock 25:00") << "sv_SE"
                                     << "25:00" << kNone;
        QTest::newRow("clock not numbers") << "sv_SE"
                                           << "a:b" << kNone;
        QTest::newRow("two decimal marks") << "sv_SE"
                                           << "1,5,5" << kNone;
    }
    void textToTime()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        useLocale(locale);
        if (std::isnan(expected)) {
            QVERIFY_THROWS_EXCEPTION(ErConvertError, TrUtils::TextToTime(text));
            return;
        }
        const TDateTime value = TrUtils::TextToTime(text);
        QVERIFY2(near(value, expected), qPrintable(QString::number(value, 'f', 9)));
    }

    void textToTimeNow()
    {
        const QTime before = QTime::currentTime();
        const TDateTime value = TrUtils::TextToTime(QStringLiteral(" Nu "));
        const QTime after = QTime::currentTime();
        QVERIFY(value >= 0 && value < 1);
        // Milliseconds since midnight over those of a full day: noon is 43200000 / 86400000 = 0.5.
        // The small margin in the check below absorbs rounding in the division.
        const double b = before.msecsSinceStartOfDay() / 86400000.0;
        const double a = after.msecsSinceStartOfDay() / 86400000.0;
        QVERIFY(a < b || (value >= b - 1e-9 && value <= a + 1e-9)); // a < b: midnight passed
    }

    void timeToText_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("dayLength");
        QTest::addColumn<QString>("expected");
        // The flags travel through the table as an int so that a row can join them with |;
        // timeToText() turns them back with fromInt().
        const int days = int(TTimeToTextOption::tttoIncludeDays);
        const int seconds = int(TTimeToTextOption::tttoIncludeSeconds);
        const double dayAndHalf = 1 + 12 * kHour + 30 * kMinute;
        QTest::newRow("zero") << 0.0 << 0 << 1.0 << "";
        QTest::newRow("2 h 5 min") << 2 * kHour + 5 * kMinute << 0 << 1.0 << "2h 5m";
        // Without the days flag a day goes into the hours: 1 day, 12 hours and 30 minutes become
        // 24 + 12 = 36 hours and 30 minutes.
        QTest::newRow("days as hours") << dayAndHalf << 0 << 1.0 << "36h 30m";
        QTest::newRow("with days") << dayAndHalf << days << 1.0 << "1d 12h 30m";
        QTest::newRow("whole day") << 1.0 << 0 << 1.0 << "24h";
        QTest::newRow("whole day with days") << 1.0 << days << 1.0 << "1d";
        // Seconds are left out unless asked for, and since parts that are zero are not written
        // either, nothing at all remains.
        QTest::newRow("45 s") << 45 * kSecond << 0 << 1.0 << "";
        QTest::newRow("45 s with seconds") << 45 * kSecond << seconds << 1.0 << "45s";
        // The zero minutes are skipped in the middle too, so the text is not 2h 0m 30s.
        QTest::newRow("hours and seconds") << 2 * kHour + 30 * kSecond << seconds << 1.0 << "2h 30s";
        QTest::newRow("everything") << 3 + 4 * kHour + 5 * kMinute + 6 * kSecond << (days | seconds) << 1.0
                                    << "3d 4h 5m 6s";
        // Only whole day lengths show the days; the count is the days themselves.
        QTest::newRow("half day length") << 1 + kHour << days << 0.5 << "1d 1h";
        // A day length of zero has to be harmless: 25 hours still give one day and one hour.
        QTest::newRow("day length 0") << 1 + kHour << days << 0.0 << "1d 1h";
        QTest::newRow("day length 0, no days") << kHour << days << 0.0 << "1h";
        // The value is 1e-10 days, about 9 microseconds, short of two hours. Cutting off instead
        // of rounding would write 1h 59m.
        QTest::newRow("a hair under two hours") << 2 * kHour - 1e-10 << 0 << 1.0 << "2h";
        QTest::newRow("not a number") << kNone << 0 << 1.0 << "";
    }
    void timeToText()
    {
        QFETCH(double, time);
        QFETCH(int, options);
        QFETCH(double, dayLength);
        QFETCH(QString, expected);
        QCOMPARE(TrUtils::TimeToText(time, TTimeToTextOptions::fromInt(options), dayLength), expected);
    }

    void durationToText_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("compact");
        // The compact form uses a colon only when there are both hours and minutes. Whole hours
        // keep their h, and minutes alone stand without a unit, so 0.5 gives 30.
        QTest::newRow("2.5") << 2.5 << "2h 30m"
                             << "2:30";
        QTest::newRow("2.0") << 2.0 << "2h"
                             << "2h";
        QTest::newRow("0.5") << 0.5 << "30m"
                             << "30";
        QTest::newRow("0.25") << 0.25 << "15m"
                              << "15";
        // The compact minutes are not padded with a zero: 2.1 hours is 2:6, not 2:06.
        QTest::newRow("2.1") << 2.1 << "2h 6m"
                             << "2:6";
        // 2.3 has no exact binary form, and (2.3 - 2) * 60 comes out just below 18. Plain
        // truncation would give 17 minutes.
        QTest::newRow("2.3 stored a hair low") << 2.3 << "2h 18m"
                                               << "2:18";
        QTest::newRow("0.7") << 0.7 << "42m"
                             << "42";
        // Being about 4 nanoseconds short of three hours does not lift the result to 3h, nor may
        // it show 60 minutes.
        QTest::newRow("just under 3") << 2.999999999999 << "2h 59m"
                                      << "2:59";
        QTest::newRow("zero") << 0.0 << ""
                              << "";
        QTest::newRow("negative") << -1.5 << ""
                                  << "";
        // The hour count is far beyond a 32-bit int, so it has to be handled in a wider type.
        QTest::newRow("huge") << 1e12 << "1000000000000h"
                              << "1000000000000h";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << ""
                                  << "";
        QTest::newRow("not a number") << kNone << ""
                                      << "";
    }
    void durationToText()
    {
        QFETCH(double, hours);
        QFETCH(QString, normal);
        QFETCH(QString, compact);
        QCOMPARE(TrUtils::DurationToText(hours, false), normal);
        QCOMPARE(TrUtils::DurationToText(hours, true), compact);
    }

    void textToDuration_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("hours and minutes") << "sv_SE"
                                           << "2h 30m" << 2.5;
        QTest::newRow("without blank") << "sv_SE"
                                       << "2h30m" << 2.5;
        QTest::newRow("clock") << "sv_SE"
                               << "2:30" << 2.5;
        // The clock form is searched for within the text, so words before it do no harm; 15
        // minutes are a quarter of an hour, giving 2.25.
        QTest::newRow("clock inside text") << "sv_SE"
                                           << "ca 2:15" << 2.25;
        QTest::newRow("minutes") << "sv_SE"
                                 << "45m" << 0.75;
        QTest::newRow("hours") << "sv_SE"
                               << "3h" << 3.0;
        // A number without its unit is ignored once an h is found, so the 30 adds nothing.
        QTest::newRow("minutes without m") << "sv_SE"
                                           << "2h 30" << 2.0;
        QTest::newRow("letter alone") << "sv_SE"
                                      << "h" << 0.0;
        QTest::newRow("decimal comma") << "sv_SE"
                                       << "1,5" << 1.5;
        QTest::newRow("decimal point, English") << "en_US"
                                                << "1.5" << 1.5;
        // The decimal mark has to be that of the locale here; under Swedish the point raises,
        // although TextToTime() accepts it.
        QTest::newRow("decimal point, Swedish") << "sv_SE"
                                                << "1.5" << kNone;
        // Units are matched in lower case only, and an empty text raises as well; TextToTime() is
        // more lenient on both counts.
        QTest::newRow("upper-case unit") << "sv_SE"
                                         << "2H" << kNone;
        QTest::newRow("empty") << "sv_SE"
                               << "" << kNone;
        QTest::newRow("words") << "sv_SE"
                               << "två timmar" << kNone;
    }
    void textToDuration()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        useLocale(locale);
        if (std::isnan(expected)) {
            QVERIFY_THROWS_EXCEPTION(ErConvertError, TrUtils::TextToDuration(text));
            return;
        }
        // The expected value is narrowed to float to match the type of the result, and QCOMPARE
        // allows for rounding when it compares floats.
        QCOMPARE(TrUtils::TextToDuration(text), static_cast<float>(expected));
    }

    void durationToMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("how"); // the checkpoint the trace writes
        QTest::newRow("1:30") << "1:30" << true << 90 << "HH:MM";
        QTest::newRow("01:05") << "01:05" << true << 65 << "HH:MM";
        QTest::newRow("23:59") << "23:59" << true << 1439 << "HH:MM";
        // Blanks around the text are accepted, and zero is a valid answer, so success has to be
        // read from the returned flag and not from the minutes.
        QTest::newRow("0:00") << " 0:00 " << true << 0 << "HH:MM";
        // The clock form takes hours up to 23 and exactly two digits of minutes up to 59, so 7:5
        // and 1:60 are refused as well.
        QTest::newRow("24:00") << "24:00" << false << 0 << "Parsing failed, returning false";
        QTest::newRow("7:5") << "7:5" << false << 0 << "Parsing failed, returning false";
        QTest::newRow("1:60") << "1:60" << false << 0 << "Parsing failed, returning false";
        QTest::newRow("1,5") << "1,5" << true << 90 << "Decimal hours";
        QTest::newRow("1.5") << "1.5" << true << 90 << "Decimal hours";
        QTest::newRow("bare number is hours") << "90" << true << 5400 << "Decimal hours";
        // 0.0125 * 60 = 0.75, which rounds to 1.
        QTest::newRow("0.0125 rounds up") << "0.0125" << true << 1 << "Decimal hours";
        // 0.375 * 60 = 22.5 goes down to the even 22, and 0.125 * 60 = 7.5 goes up to the even 8.
        // Rounding halves upward would give 23 in the first row.
        QTest::newRow("half to even, down") << "0.375" << true << 22 << "Decimal hours";
        QTest::newRow("half to even, up") << "0.125" << true << 8 << "Decimal hours";
        QTest::newRow("2h") << "2h" << true << 120 << "h/m";
        QTest::newRow("2h 15m") << "2h 15m" << true << 135 << "h/m";
        QTest::newRow("2H15M") << "2H15M" << true << 135 << "h/m";
        QTest::newRow("45 m") << "45 m" << true << 45 << "h/m";
        // Minutes with a unit have no upper limit of 59: 60 + 90 = 150.
        QTest::newRow("minutes over 60") << "1h 90m" << true << 150 << "h/m";
        QTest::newRow("1.5h") << "1.5h" << false << 0 << "Parsing failed, returning false";
        QTest::newRow("minutes before hours") << "15m 2h" << false << 0 << "Parsing failed, returning false";
        QTest::newRow("empty") << "" << false << 0 << "";
        QTest::newRow("blank") << " \t" << false << 0 << "";
        // The form is recognised and its checkpoint written before the size is found to be too
        // great, so this failure is traced as decimal hours and not as failed parsing.
        QTest::newRow("too many hours") << "99999999999" << false << 0 << "Decimal hours";
        QTest::newRow("too many hours with h") << "99999999999h" << false << 0 << "h/m";
        // Twenty-four digits do not fit a 64-bit integer either, so reading the number fails
        // before any multiplication could.
        QTest::newRow("too many digits") << "999999999999999999999999m" << false << 0 << "h/m";
        QTest::newRow("other digits") << "١:٣٠" << false << 0 << "Parsing failed, returning false";
    }
    void durationToMinutes()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, minutes);
        QFETCH(QString, how);
        TLogCaptureProvider &sink = GlobalLog();
        // The log is shared by the whole process; without clearing it, a checkpoint from an
        // earlier row could satisfy the search below.
        sink.ClearLines();
        // No row expects -7, so finding it afterwards shows that a failed call left the caller's
        // variable untouched.
        int result = -7;
        QCOMPARE(TrUtils::TryParseDurationToMinutes(text, result), ok);
        QCOMPARE(result, ok ? minutes : -7);
        QCOMPARE(TrUtils::ValidateTimeFormats(text), ok);

        const QString lines = sink.Lines().join(QLatin1Char('\n'));
        // The trace quotes the text as it was passed in, so the blanks in the " 0:00 " row have to
        // be there too.
        QVERIFY2(lines.contains(QStringLiteral("TryParseDurationToMinutes( '%1' )").arg(text)), qPrintable(lines));
        if (!how.isEmpty())
            QVERIFY2(lines.contains(how), qPrintable(lines));
    }

    void differences()
    {
        // Noon on the day against midnight a day earlier: 0.5 - (-1) = 1.5 days, or 36 hours. The
        // sign follows the order of the arguments, first minus second.
        const TDateTime t1 = k20240315 + 12 * kHour;
        const TDateTime t2 = k20240315 - 1; // 36 hours earlier
        QCOMPARE(TrUtils::DaysDiff(t1, t2), 1.5);
        QCOMPARE(TrUtils::HoursDiff(t1, t2), 36.0);
        QCOMPARE(TrUtils::HoursDiff(t2, t1), -36.0);
        QCOMPARE(TrUtils::MinutesDiff(t1, t2), 36.0 * 60);
        QCOMPARE(TrUtils::SecondsDiff(t1, t2), 36.0 * 3600);
        QCOMPARE(TrUtils::MilliSecondsDiff(t1, t2), 36.0 * 3600000);
        QCOMPARE(TrUtils::WeeksDiff(k20240315 + 14, k20240315), 2.0);
        // One second as a fraction of a day is not exact in binary, and scaling to milliseconds
        // enlarges the error, hence a margin instead of equality.
        QVERIFY(std::fabs(TrUtils::MilliSecondsDiff(0.5 + kSecond, 0.5) - 1000.0) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestConversions)
#include "tst_rConversions.moc"
