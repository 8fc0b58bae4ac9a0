// TrUtils: sizes as text under Swedish and English number formats, small
// utilities, resources, deferred calls, and opening things through the
// desktop (recorded, never really opened).
#include "DesktopRecorder.h"
#include "rExceptions.h"
#include "rUtils.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>

class TestUtils : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, also after a failed one, so the locale
    // of one row does not reach the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void niceSize_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        const qint64 KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB, TiB = GiB * KiB;
        QTest::newRow("zero") << "sv_SE" << qint64(0) << "-";
        QTest::newRow("negative") << "sv_SE" << qint64(-5000) << "-";
        QTest::newRow("one byte") << "sv_SE" << qint64(1) << "-";
        // A size has to exceed a unit before that unit is used. 1024 bytes are therefore still
        // shown as a dash, and 1025 is the first size with a number.
        QTest::newRow("exactly 1024") << "sv_SE" << KiB << "-";
        QTest::newRow("1025") << "sv_SE" << KiB + 1 << "1,0 kb";
        QTest::newRow("1536") << "sv_SE" << qint64(1536) << "1,5 kb";
        // Exactly 1 MiB is not above the limit and stays in kb: 1048576 / 1024 = 1024,0.
        QTest::newRow("exactly 1024 kb, no group separator") << "sv_SE" << MiB << "1024,0 kb";
        QTest::newRow("just over 1 Mb") << "sv_SE" << MiB + 1 << "1,0 Mb";
        // 300 KiB are 300 / 1024 = 0.29 of a MiB, so 355.29 is rounded to 355,3.
        QTest::newRow("book") << "sv_SE" << qint64(355 * MiB + 300 * KiB) << "355,3 Mb";
        QTest::newRow("just over 1 Gb") << "sv_SE" << GiB + 1 << "1,0 Gb";
        // Divided by 1024 three times this is just under 7.4, so cutting off digits instead of
        // rounding would show 7,3.
        QTest::newRow("card") << "sv_SE" << qint64(7945689497) << "7,4 Gb";
        QTest::newRow("just over 1 Tb") << "sv_SE" << TiB + 1 << "1,0 Tb";
        // Tb is the last unit, so larger sizes only get a larger number.
        QTest::newRow("beyond Tb") << "sv_SE" << TiB * 2048 << "2048,0 Tb";
        // 2^63 - 1 bytes divided by 2^40 is a hair below 2^23, which rounds to 8388608,0.
        QTest::newRow("largest") << "sv_SE" << std::numeric_limits<qint64>::max() << "8388608,0 Tb";
        QTest::newRow("decimal point") << "en_US" << qint64(1536) << "1.5 kb";
        QTest::newRow("decimal point, no group separator") << "en_US" << 1000 * MiB << "1000.0 Mb";
    }
    void niceSize()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(TrUtils::NiceSize(size), expected);
    }

    void trailingSlash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("folder") << "/media/card"
                                << "/media/card/";
        QTest::newRow("already") << "/media/card/"
                                 << "/media/card/";
        QTest::newRow("backslash is no slash") << "E:\\"
                                               << "E:\\/";
    }
    void trailingSlash()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrUtils::IncludeTrailingSlash(text), expected);
    }

    void compare_data()
    {
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::addColumn<int>("expected");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("less") << 1.5f << 2.0f << -1;
        QTest::newRow("greater") << 2.0f << -1.0f << 1;
        QTest::newRow("equal") << 0.25f << 0.25f << 0;
        // NaN is neither less nor greater than a number, so both comparisons fail and the result
        // is 0.
        QTest::newRow("NaN left") << nan << 1.0f << 0;
        QTest::newRow("NaN right") << 1.0f << nan << 0;
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 1e30f << 1;
    }
    void compare()
    {
        QFETCH(float, left);
        QFETCH(float, right);
        QFETCH(int, expected);
        QCOMPARE(TrUtils::Compare(left, right), expected);
        // Repeats the check for the int overload. Times 4 turns the quarters into whole numbers,
        // 0.25 into 1 and 1.5 into 6, and keeps their order. Rows with NaN or infinity are left
        // out, as these have no int value.
        if (std::isfinite(left) && std::isfinite(right) && std::abs(left) < 1e9f && std::abs(right) < 1e9f) {
            const int l = static_cast<int>(left * 4), r = static_cast<int>(right * 4);
            QCOMPARE(TrUtils::Compare(l, r), expected);
        }
    }

    void intCompareExtremes()
    {
        // The difference of these two does not fit in an int, so a comparison by subtraction could
        // return the wrong sign.
        QCOMPARE(TrUtils::Compare(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), -1);
        QCOMPARE(TrUtils::Compare(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()), 1);
    }

    void emptyLists_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("allEmpty");
        QTest::addColumn<bool>("noneEmpty");
        // With no elements both statements hold, as there is no text to contradict them.
        QTest::newRow("no elements") << QStringList{} << true << true;
        QTest::newRow("all blank") << QStringList{"", " ", "\t\n"} << true << false;
        QTest::newRow("none blank") << QStringList{"a", " b "} << false << true;
        // Both are false for a mixed list, so one function cannot replace the negation of the
        // other.
        QTest::newRow("mixed") << QStringList{"a", " "} << false << false;
    }
    void emptyLists()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, allEmpty);
        QFETCH(bool, noneEmpty);
        QCOMPARE(TrUtils::AreEmpty(texts), allEmpty);
        QCOMPARE(TrUtils::AreNotEmpty(texts), noneEmpty);
        for (const QString &t : texts)
            QCOMPARE(TrUtils::IsEmpty(t), !TrUtils::IsNotEmpty(t));
    }

    void max()
    {
        // A negative maximum shows that the search does not start from 0.
        QCOMPARE(TrUtils::Max({-3.0f}), -3.0f);
        QCOMPARE(TrUtils::Max({-3.0f, -1.5f, -2.0f}), -1.5f);
        QCOMPARE(TrUtils::Max(QList<float>{1.0f, 7.25f, 7.0f}), 7.25f);
        QVERIFY_THROWS_EXCEPTION(ErAssertionFailed, TrUtils::Max(QList<float>{}));
        int x = 0;
        QVERIFY(TrUtils::UnAssigned(nullptr));
        QVERIFY(!TrUtils::UnAssigned(&x));
    }

    // Compared with what the system's own tools say.
    void userAndComputer()
    {
        QCOMPARE(TrUtils::UserName(), run(QStringLiteral("id"), {QStringLiteral("-un")}));
        QCOMPARE(TrUtils::ComputerName(), run(QStringLiteral("uname"), {QStringLiteral("-n")}));
    }

    void resources()
    {
        // A real resource file, made by Qt's resource compiler and loaded at run
        // time, larger than the 1 MiB copy buffer and not a multiple of it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray data;
        // Each round adds 32 bytes, so the loop stops at 2109504 bytes: two full buffers and 12352
        // bytes more. The blocks differ from each other, so a chunk that is lost or repeated shows
        // up in the comparison.
        for (int i = 0; data.size() < 2 * 1024 * 1024 + 12345; ++i)
            data += QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256);
        writeFile(dir.filePath(QStringLiteral("welcome.bin")), data);
        writeFile(dir.filePath(QStringLiteral("r.qrc")),
                  "<RCC><qresource prefix=\"/\"><file>welcome.bin</file></qresource></RCC>");
        const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        QProcess compiler;
        // The resource list and the output are given as relative names, which are looked up from
        // this folder.
        compiler.setWorkingDirectory(dir.path());
        compiler.start(rcc, {QStringLiteral("--binary"), QStringLiteral("-o"), QStringLiteral("r.rcc"),
                             QStringLiteral("r.qrc")});
        // waitForFinished() also returns false when the compiler could not be started; the message
        // then shows the path that was tried.
        QVERIFY2(compiler.waitForFinished() && compiler.exitCode() == 0, qPrintable(rcc));
        QVERIFY(QResource::registerResource(dir.filePath(QStringLiteral("r.rcc"))));

        QBuffer stream;
        QVERIFY(stream.open(QIODevice::ReadWrite));
        stream.write("HEADERxyz");
        // Moves back to just after "HEADER". Loading has to write from the current position, so
        // "xyz" is overwritten and the header stays.
        stream.seek(6);
        QVERIFY(TrUtils::TryLoadFromResource(QStringLiteral("welcome.bin"), &stream));
        QCOMPARE(stream.data(), QByteArray("HEADER") + data);

        QBuffer second;
        QVERIFY(second.open(QIODevice::WriteOnly));
        // The full resource path is accepted as well as the bare name used above.
        QVERIFY(TrUtils::TryLoadFromResource(QStringLiteral(":/welcome.bin"), &second));
        QCOMPARE(second.data(), data);

        // A missing resource raises an error; the return value does not report it.
        QVERIFY_THROWS_EXCEPTION(ErResourceNotFound,
                                 TrUtils::TryLoadFromResource(QStringLiteral("missing.html"), &second));
        QVERIFY_THROWS_EXCEPTION(ErResourceNotFound, TrUtils::TryLoadFromResource(QString(), &second));
        try {
            TrUtils::TryLoadFromResource(QStringLiteral("welcome.bin"), nullptr);
            // QFAIL records the failure and returns from the slot. It does not throw, so the
            // handler below cannot swallow it.
            QFAIL("no error for a missing stream");
        } catch (const ErAssertionFailed &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Destination stream not assigned"));
        }
        QResource::unregisterResource(dir.filePath(QStringLiteral("r.rcc")));
    }

    void deferredCalls()
    {
        QThread *mainThread = QThread::currentThread();
        QList<QThread *> ranOn;
        int order = 0, first = 0, second = 0;
        TrUtils::RunInABit(
            [&] {
                ranOn << QThread::currentThread();
                second = ++order;
            },
            60);
        TrUtils::Timeout(10, [&] {
            ranOn << QThread::currentThread();
            first = ++order;
        });
        // Both return at once: nothing has run yet.
        QVERIFY(ranOn.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ranOn.size(), 2, 10000);
        QCOMPARE(ranOn, (QList<QThread *>{mainThread, mainThread}));
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);

        try {
            TrUtils::RunInABit(nullptr, 1);
            QFAIL("no error for a missing procedure");
        } catch (const ErAssertionFailed &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("AProc not assigned"));
        }
        TrUtils::Timeout(0, nullptr); // nothing to run later, and nothing breaks
        QTest::qWait(50);
    }

    void execute_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QString url = QStringLiteral("https://www.example.org/sök?a=1&b=\"$(id)\"");
        QTest::newRow("address") << url << QString() << true << "xdg-open" << QStringList{url};
        QTest::newRow("program with parameters, hidden")
            << "@/tool"
            << "--minimized \"C:/Mina böcker\"" << false << "tool" << QStringList{"--minimized", "C:/Mina böcker"};
    }
    void execute()
    {
        QFETCH(QString, command);
        QFETCH(QString, parameters);
        QFETCH(bool, show);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        TDesktopRecorder desktop;
        QTemporaryDir work;
        QVERIFY(desktop.isValid() && work.isValid());
        desktop.makeProgram(QStringLiteral("tool"));
        command.replace(QLatin1Char('@'), desktop.folder());

        TrUtils::Execute(command, parameters, work.path(), show);
        auto call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->program, program);
        QCOMPARE(call->arguments, arguments);
        QCOMPARE(call->workFolder, work.path());

        // The short forms: no parameters, no work folder.
        TrUtils::Execute(command);
        call = desktop.waitForCall();
        QVERIFY(call);
        QCOMPARE(call->program, program);
        QCOMPARE(call->arguments, program == QLatin1String("tool") ? QStringList{} : arguments);
    }

    void executeReportsNothing()
    {
        TDesktopRecorder desktop(false);
        QVERIFY(desktop.isValid());
        TrUtils::Execute(QStringLiteral("https://www.example.org/"));
        TrUtils::Execute(QString());
        QVERIFY(!desktop.anyCall());
    }

private:
    static QString run(const QString &AProgram, const QStringList &AArguments)
    {
        QProcess p;
        p.start(AProgram, AArguments);
        p.waitForFinished();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    static void writeFile(const QString &APath, const QByteArray &ABytes)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ABytes);
    }
};

// The test of TrURLAction works with a QAction, so a GUI application object is created here and
// not just a QCoreApplication.
QTEST_MAIN(TestUtils)
#include "tst_rUtils.moc"
