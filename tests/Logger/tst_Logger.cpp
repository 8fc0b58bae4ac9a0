// The logger core: enabling, sink registration, indentation, separators,
// profiling, failures of sinks and the process-wide accessor.
#include "LogCapture.h"
#include "rLogger.h"

#include <QTest>

#include <barrier>
#include <thread>

namespace {

// A plain struct without a meta-object, used to show that a caller's name can also come from a
// type that isn't a QObject. The expected name has no namespace in front.
struct TBookfile
{
    int size = 0;
};

// A sink whose every write throws, used to see what a failure does to the caller, to the sinks
// after it and to the lock.
class TFailingProvider : public TrLogProvider
{
public:
    TFailingProvider()
        : TrLogProvider(QStringLiteral("FAIL"))
    {
    }

protected:
    void internalWriteFormattedMessage(const QString &) override { throw std::runtime_error("disk gone"); }
};

} // namespace

class TMainForm : public QObject
{
    Q_OBJECT
};

// Tests here call the logger directly and read back what its sinks captured. Sinks are served in
// the order they were added and keep their own indentation level, which the logger updates. Time
// moves only when a test advances the scope's clock, except where the system clock itself is
// tested.
class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void disabledLoggerDoesNothing()
    {
        TLogCaptureScope scope;
        auto late = std::make_shared<TLogCaptureProvider>(QStringLiteral("FILE"));
        scope.logger->setEnabled(false);

        scope.logger->Information(QStringLiteral("info"));
        scope.logger->Exception(QStringLiteral("boom"));
        scope.logger->Separator(QStringLiteral("caption"));
        // Ignored while disabled. If it counted, the level check below would see 1 and "after"
        // would be written with a leading blank.
        scope.logger->IncIndentation();
        bool called = false;
        scope.logger->Profile(TrCaller(), QStringLiteral("Load"), {}, [&] { called = true; });
        scope.logger->AddProvider(late);
        // Starts out non-null on purpose: a failed lookup must clear the variable, not just return
        // false.
        IrLogProviderPtr found = late;
        QVERIFY(!scope.logger->TryGetProvider(QStringLiteral("FILE"), found));
        QVERIFY(!found);
        {
            auto trace = scope.logger->Trace(QStringLiteral("doWork"));
            trace->Log(QStringLiteral("step"))->Warning(QStringLiteral("w"))->Error(QStringLiteral("e"));
            // The result is passed through even when nothing is logged, so the program behaves the
            // same with logging off.
            QCOMPARE(trace->LogResult(7), QVariant(7));
        }

        QVERIFY(!called);
        QCOMPARE(scope.logger->getIndentationLevel(), quint16(0));
        QVERIFY(scope.Lines().isEmpty());
        scope.logger->setEnabled(true);
        QVERIFY(!scope.logger->TryGetProvider(QStringLiteral("FILE"), found)); // never registered
        scope.logger->Information(QStringLiteral("after"));
        QCOMPARE(scope.Messages(), QStringList{QStringLiteral("after")});
    }

    void emptyArgumentsAssert()
    {
        TrLogger logger;
        try {
            // If no exception comes, QFAIL on the next line ends the test. The text is compared as
            // well, so an assertion raised for another reason doesn't count.
            logger.AddProvider(nullptr);
            QFAIL("no assertion");
        } catch (const ErAssertionFailed &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("LogProvider not assigned"));
        }
        logger.setEnabled(false); // the callable is checked before Enabled
        try {
            // A default-constructed TrProfilee holds no callable.
            logger.Profile(TrCaller(), QStringLiteral("x"), {}, TrProfilee());
            QFAIL("no assertion");
        } catch (const ErAssertionFailed &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Profilee not assigned"));
        }
    }

    void providerRegistration()
    {
        auto logger = std::make_shared<TrLogger>();
        auto first = std::make_shared<TLogCaptureProvider>(QStringLiteral("FILE"));
        auto second = std::make_shared<TLogCaptureProvider>(QStringLiteral("FILE"));
        logger->AddProvider(first);
        // Duplicates are judged by object, not by name: adding the same sink again changes
        // nothing, while a second sink also called "FILE" is registered and gets its own line.
        logger->AddProvider(first);
        logger->AddProvider(second);
        QCOMPARE(first->getLogger(), std::static_pointer_cast<IrLogger>(logger));

        logger->Information(QStringLiteral("once"));
        QCOMPARE(first->Lines().size(), 1); // registered once, so written once
        QCOMPARE(second->Lines().size(), 1);

        IrLogProviderPtr found;
        QVERIFY(logger->TryGetProvider(QStringLiteral("FILE"), found));
        // When two sinks share a name, the one added first is found.
        QCOMPARE(found, std::static_pointer_cast<IrLogProvider>(first));
        // Names are compared with case. The variable still holds the earlier match here, so the
        // next check shows that a miss clears it.
        QVERIFY(!logger->TryGetProvider(QStringLiteral("file"), found));
        QVERIFY(!found);
    }

    void indentation()
    {
        TLogCaptureScope scope;
        auto other = std::make_shared<TLogCaptureProvider>(QStringLiteral("OTHER"));
        scope.logger->AddProvider(other);

        // The level is unsigned, so going below zero would wrap to 65535; it has to stay at 0.
        scope.logger->DecIndentation();
        QCOMPARE(scope.logger->getIndentationLevel(), quint16(0));
        other->setIndentationLevel(9); // a decrement at depth 0 tells no sink anything
        scope.logger->DecIndentation();
        QCOMPARE(other->getIndentationLevel(), quint16(9));

        // Two up and one down leave 1, and both sinks must have been told.
        scope.logger->IncIndentation();
        scope.logger->IncIndentation();
        scope.logger->DecIndentation();
        QCOMPARE(scope.logger->getIndentationLevel(), quint16(1));
        QCOMPARE(scope.sink->getIndentationLevel(), quint16(1));
        QCOMPARE(other->getIndentationLevel(), quint16(1));
        scope.logger->Information(QStringLiteral("inside"));
        QCOMPARE(scope.Messages(), QStringList{QStringLiteral(" inside")});
    }

    void separator_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QChar>("fill");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no caption") << QString() << QChar(u'=') << QString(120, u'=');
        // With a caption, the line is two fill characters, a blank, the caption, a blank, then 118
        // minus the caption's length in fill. For "abc" that is 7 characters and 115 dashes, 122
        // in all; without a caption the line is 120.
        QTest::newRow("short caption") << QStringLiteral("abc") << QChar(u'-')
                                       << QStringLiteral("-- abc ") + QString(115, u'-');
        QTest::newRow("start-up") << QStringLiteral("Farlo starting up") << QChar(u'-')
                                  << QStringLiteral("-- Farlo starting up ") + QString(101, u'-');
        // The longest caption that still fits in 122 characters: 118 - 118 leaves no fill after
        // the closing blank.
        QTest::newRow("caption of 118") << QString(118, u'c') << QChar(u'*')
                                        << QStringLiteral("** ") + QString(118, u'c') + u' ';
        // A longer caption isn't cut. The fill count would be -12, so none is added and the line
        // grows to 134 characters.
        QTest::newRow("caption of 130") << QString(130, u'c') << QChar(u'-')
                                        << QStringLiteral("-- ") + QString(130, u'c') + u' ';
    }
    void separator()
    {
        QFETCH(QString, caption);
        QFETCH(QChar, fill);
        QFETCH(QString, expected);
        TLogCaptureScope scope;
        scope.logger->Separator(caption, fill, TrLogLevel::Warning);
        QCOMPARE(scope.Messages(), QStringList{expected});
        QVERIFY(scope.Lines().at(0).contains(QStringLiteral(" WARNING] ")));
        if (caption.size() <= 118)
            QCOMPARE(expected.size(), caption.isEmpty() ? 120 : 122);
    }

    void profileWritesElapsedMilliseconds()
    {
        TLogCaptureScope scope;
        TBookfile book;
        // The callable itself moves the clock, so the 250 ms can come only from the time between
        // its start and its end.
        scope.logger->Profile(TrCaller(&book), QStringLiteral("Load %s"), {"books.zip"},
                              [&] { scope.clock->Advance(std::chrono::milliseconds(250)); });
        QCOMPARE(scope.Messages(), QStringList{QStringLiteral("Load books.zip 250 msec")});
        QVERIFY(scope.Lines().at(0).contains(QStringLiteral(" INFO   ] TBookfile ")));
    }

    void profilePassesExceptionOn()
    {
        TLogCaptureScope scope;
        TMainForm form;
        bool caught = false;
        try {
            scope.logger->Profile(TrCaller(&form), QStringLiteral("Load"), [&] {
                // Moved before the throw, so the 12 ms in the first line show that the time is
                // written even when the callable fails. The exception's text follows as a second
                // line with the same caller, and then the exception goes on to the code that
                // called Profile.
                scope.clock->Advance(std::chrono::milliseconds(12));
                throw std::runtime_error("no such file");
            });
        } catch (const std::runtime_error &e) {
            caught = QString::fromUtf8(e.what()) == QStringLiteral("no such file");
        }
        QVERIFY(caught);
        const QStringList lines = scope.Lines();
        QCOMPARE(scope.Messages(), (QStringList{QStringLiteral("Load 12 msec"), QStringLiteral("no such file")}));
        QVERIFY(lines.at(0).contains(QStringLiteral(" INFO   ] TMainForm ")));
        QVERIFY(lines.at(1).contains(QStringLiteral(" EXCEPT ] TMainForm ")));
    }

    void exceptionFormHasBlankCaller()
    {
        TLogCaptureScope scope;
        // The percent sign shows that the exception's text is written as it stands and not used as
        // a format pattern.
        scope.logger->Exception(std::runtime_error("50% done"));
        const QString line = scope.Lines().value(0);
        QVERIFY2(line.contains(QStringLiteral(" EXCEPT ] ") + QString(15, u' ') + QStringLiteral(" | 50% done")),
                 qPrintable(line));
    }

    void sinkFailureReachesCallerAndReleasesLock()
    {
        TLogCaptureScope scope;
        auto failing = std::make_shared<TFailingProvider>();
        auto after = std::make_shared<TLogCaptureProvider>(QStringLiteral("AFTER"));
        // The order matters: the scope's own sink comes first and gets the message, this one
        // throws, and the sink added next is never reached.
        scope.logger->AddProvider(failing);
        scope.logger->AddProvider(after);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, scope.logger->Information(QStringLiteral("x")));
        QCOMPARE(scope.Lines().size(), 1);
        QVERIFY(after->Lines().isEmpty()); // later sinks are not called for that message

        // The list's lock was released: another thread can still use the logger.
        bool done = false;
        // A second thread is needed, since a lock that its owner may take again would let this one
        // through. Were the lock still held, the join would hang. The join also makes it correct
        // to read the plain bool afterwards.
        std::thread other([&] {
            IrLogProviderPtr found;
            done = scope.logger->TryGetProvider(QStringLiteral("AFTER"), found);
        });
        other.join();
        QVERIFY(done);
    }

    void sinkMayLogFromInsideItsOwnWrite()
    {
        // A sink that logs while writing must not block itself on the
        // logger's lock.
        class TEchoProvider : public TLogCaptureProvider
        {
        public:
            // A weak pointer, so the sink doesn't keep alive the logger it is registered with.
            std::weak_ptr<IrLogger> target;

        protected:
            void internalWriteFormattedMessage(const QString &ALine) override
            {
                TLogCaptureProvider::internalWriteFormattedMessage(ALine);
                // Ends the recursion: "first" triggers one "echo", and that line, ending in
                // "echo", triggers nothing more. Hence the two captured lines.
                if (!ALine.endsWith(QStringLiteral("echo")))
                    target.lock()->Information(QStringLiteral("echo"));
            }
        };
        TLogCaptureScope scope;
        auto echo = std::make_shared<TEchoProvider>();
        // Must be set before the first message, because the sink uses the locked pointer without a
        // check.
        echo->target = scope.logger;
        scope.logger->AddProvider(echo);
        scope.logger->Information(QStringLiteral("first"));
        QCOMPARE(echo->Lines().size(), 2);
    }

    void callerNames()
    {
        TMainForm form;
        TBookfile book;
        QObject *asBase = &form;
        QCOMPARE(TrCaller(&form).ClassName(), QStringLiteral("TMainForm"));
        // The pointer's static type is QObject, but the name must be that of the object it points
        // to.
        QCOMPARE(TrCaller(asBase).ClassName(), QStringLiteral("TMainForm"));
        QCOMPARE(TrCaller(&book).ClassName(), QStringLiteral("TBookfile"));
        // A typed null pointer gives an empty caller, not the name of its type.
        QVERIFY(TrCaller(static_cast<TBookfile *>(nullptr)).IsEmpty());
        QVERIFY(TrCaller().IsEmpty());
    }

    void systemClockKeepsLocalTime()
    {
        const QDateTime now = TrLogClock::System()->Now();
        const QDateTime reference = QDateTime::currentDateTime();
        // The two readings are taken one after the other, so they may differ a little. This check
        // alone would also accept the right moment expressed in UTC, which is why the offset, date
        // and time of day are compared too.
        QVERIFY(qAbs(now.msecsTo(reference)) < 60000);
        QCOMPARE(now.offsetFromUtc(), reference.offsetFromUtc());
        QCOMPARE(now.date(), now.toLocalTime().date());
        QCOMPARE(now.time(), now.toLocalTime().time());
    }

    void globalLoggerIsCreatedOnce()
    {
        // Two threads make the very first call at the same moment.
        std::barrier start(2);
        // Each thread writes only its own element, and both are read after the joins, so no lock
        // is needed.
        IrLogger *seen[2] = {nullptr, nullptr};
        auto call = [&](int AI) {
            // Neither thread goes on until both have arrived, which makes their first calls to
            // Logger() overlap as closely as possible.
            start.arrive_and_wait();
            seen[AI] = Logger().get();
        };
        std::thread a(call, 0);
        std::thread b(call, 1);
        a.join();
        b.join();
        QVERIFY(seen[0] != nullptr);
        QCOMPARE(seen[0], seen[1]);
        // A later call from the main thread must also get that same object.
        QCOMPARE(Logger().get(), seen[0]);
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_Logger.moc"
