// Base64 of non-ASCII text, passwords from their pools, whether an address
// answers (against a tiny HTTP server of the test's own on 127.0.0.1), the
// local address, and service descriptions in a redirected key store.
#include "KeyStore.h"
#include "LogCapture.h"
#include "rExceptions.h"
#include "rUtils.h"

#include <QHostAddress>
#include <QMutex>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// An HTTP server on its own thread, so that it answers while the caller of
// UrlExist is blocked. It answers by path: /ok 200, /missing 404, /nohead
// 405 to HEAD, /moved 301 to /ok; and records each request line and user
// agent.
class TTinyHttpServer : public QThread
{
public:
    // quit() ends the event loop that exec() runs in run(), and wait() blocks until the thread is
    // gone. Without both, the mutex, the request list and the QThread itself would be destroyed
    // while the thread still used them.
    ~TTinyHttpServer() override
    {
        quit();
        wait();
    }

    // Hides QThread::start() and returns only once run() has stored a port, since the system picks
    // the number on the other thread. A result of 1 means that listening failed, so callers check
    // for more than 1.
    quint16 start()
    {
        QThread::start();
        while (m_port.load() == 0)
            QThread::msleep(1);
        return m_port.load();
    }

    // Runs on the test's thread while answer() may append on the server's, hence the lock; the
    // caller gets a copy taken under it.
    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

protected:
    void run() override
    {
        // Local to run(), so that the server and its sockets belong to this thread and its event
        // loop delivers their signals. A member would belong to the thread that created the
        // TTinyHttpServer.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            // Any value but 0 releases the loop in start(); leaving 0 here would make the caller
            // wait for ever.
            m_port = 1;
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Stored only after listen() has succeeded and the handler is connected, because start()
        // returns as soon as this is not 0. A client that connects before exec() runs waits in the
        // system's queue.
        m_port = server.serverPort();
        exec();
    }

private:
    void answer(QTcpSocket *ASocket)
    {
        // A request may arrive in several pieces, so the bytes are gathered per socket until the
        // blank line that ends the headers. This is a reference into the hash and must not be used
        // after the remove() below.
        QByteArray &request = m_pending[ASocket];
        request += ASocket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = request.split('\n');
        // "HEAD /ok HTTP/1.1" gives the method HEAD and the path /ok. value() returns an empty
        // array for a missing part, so a malformed request line ends as a 404 instead of an index
        // out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QByteArray method = first.value(0), path = first.value(1);
        QByteArray agent;
        for (const QByteArray &line : lines) {
            // Header names ignore case, so the line is lowered for the comparison only;
            // "user-agent:" is 11 characters long, which is where the value starts.
            if (line.toLower().startsWith("user-agent:"))
                agent = line.mid(11).trimmed();
        }
        {
            // Recorded before the answer is written, so that the request is already in the list
            // when UrlExist returns to the test.
            QMutexLocker lock(&m_mutex);
            m_requests << QString::fromLatin1(method + ' ' + path + ' ' + agent);
        }
        m_pending.remove(ASocket);
        // The answer for /missing and whatever no branch below matches, including /nohead asked
        // for with a method other than HEAD.
        QByteArray status = "404 Not Found";
        QByteArray extra;
        if (path == "/ok")
            status = "200 OK";
        else if (path == "/nohead" && method == "HEAD")
            status = "405 Method Not Allowed";
        else if (path == "/moved") {
            status = "301 Moved Permanently";
            extra = "Location: /ok\r\n";
        }
        // The zero length and "Connection: close" tell the client that nothing follows the
        // headers. disconnectFromHost() still sends what is waiting to be written before it
        // closes.
        ASocket->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        ASocket->disconnectFromHost();
    }

    std::atomic<quint16> m_port{0};
    mutable QMutex m_mutex;
    QStringList m_requests;
    // Used by answer() alone, on the server's thread, and so needs no lock.
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// A port on 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port, which close() gives back at once. The number
    // stays refused only as long as no other program takes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestUtilsSystem : public QObject
{
    Q_OBJECT
private slots:
    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding"); // -1: none given
        QTest::addColumn<QString>("base64");
        // Six letters of two bytes each and a blank make 13 bytes: four full groups and one byte
        // over, hence 20 characters ending in "==".
        QTest::newRow("Swedish letters, UTF-8 by default") << "åäö ÅÄÖ" << -1 << "w6XDpMO2IMOFw4TDlg==";
        QTest::newRow("Swedish letters, Latin-1") << "åäö" << int(QStringConverter::Latin1) << "5eT2";
        // UTF-16LE stores the letter as the bytes E5 00, so two bytes give three characters and
        // one "=".
        QTest::newRow("Swedish letters, UTF-16") << "å" << int(QStringConverter::Utf16LE) << "5QA=";
        QTest::newRow("empty") << "" << -1 << "";
        QTest::newRow("one byte of padding") << "ab" << -1 << "YWI=";
        QTest::newRow("no padding") << "abc" << -1 << "YWJj";
    }
    void base64()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(QString, base64);
        // The column holds an int because -1 has to stand for "no encoding given"; it becomes
        // nullopt, for which the first row expects UTF-8.
        const auto enc = encoding < 0 ? std::nullopt : std::optional(static_cast<QStringConverter::Encoding>(encoding));
        QCOMPARE(TrUtils::Base64Encode(text, enc), base64);
        QCOMPARE(TrUtils::Base64Decode(base64, enc), text);
    }

    void base64Decoding_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("text"); // null: not Base64
        QTest::newRow("wrapped lines") << "w6XD\r\npMO2\n"
                                       << "åäö";
        QTest::newRow("outside the alphabet") << "w6X*" << QString();
        QTest::newRow("non-ASCII") << "w6Xå" << QString();
        QTest::newRow("padding left out") << "YWI"
                                          << "ab";
    }
    void base64Decoding()
    {
        QFETCH(QString, base64);
        QFETCH(QString, text);
        // A null text marks input that must throw. The test is isNull() and not isEmpty(), as an
        // empty text could be a proper result.
        if (text.isNull())
            QVERIFY_THROWS_EXCEPTION(ErConvertError, TrUtils::Base64Decode(base64));
        else
            QCOMPARE(TrUtils::Base64Decode(base64), text);
    }

    void passwordPools()
    {
        QCOMPARE(TrUtils::LETTERS.size(), 50);
        QCOMPARE(TrUtils::NUMBERS.size(), 50);
        QCOMPARE(TrUtils::SPECIAL_CHARS.size(), 49);
        QVERIFY(!TrUtils::LETTERS.contains(QLatin1Char('w')) && !TrUtils::LETTERS.contains(QLatin1Char('W')));
        // The pool has 49 places but only seven different characters, so they repeat; the set
        // compares the distinct ones.
        QCOMPARE(QSet<QChar>(TrUtils::SPECIAL_CHARS.begin(), TrUtils::SPECIAL_CHARS.end()),
                 (QSet<QChar>{u'!', u'#', u'¤', u'%', u'&', u'*', u'_'}));
    }

    void passwords_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("pool");
        // The options are kept as ints to fit a test column, joined with | as bits, and turned
        // back by fromInt() in passwords().
        const int L = int(TMakePasswordOption::Letters), N = int(TMakePasswordOption::Numbers),
                  S = int(TMakePasswordOption::SpecialChars);
        QTest::newRow("letters") << L << TrUtils::LETTERS;
        QTest::newRow("numbers") << N << TrUtils::NUMBERS;
        QTest::newRow("special") << S << TrUtils::SPECIAL_CHARS;
        QTest::newRow("all three") << (L | N | S) << TrUtils::LETTERS + TrUtils::NUMBERS + TrUtils::SPECIAL_CHARS;
    }
    void passwords()
    {
        QFETCH(int, options);
        QFETCH(QString, pool);
        const auto chosen = TMakePasswordOptions::fromInt(options);
        QCOMPARE(TrUtils::MakePassword(0, chosen), QString());
        QCOMPARE(TrUtils::MakePassword(255, chosen).size(), 255);
        // Every character comes from the pool, and every character of the pool
        // (the last one included) turns up.
        const QSet<QChar> all(pool.begin(), pool.end());
        // The loop stops once the whole pool has been seen, or after 400 passwords, which is 4800
        // characters. The largest pool has 149 places, so an even draw hits each about 32 times
        // and a missing character is no accident.
        QSet<QChar> seen;
        for (int i = 0; i < 400 && seen.size() < all.size(); ++i) {
            const QString password = TrUtils::MakePassword(12, chosen);
            QCOMPARE(password.size(), 12);
            for (const QChar c : password) {
                QVERIFY2(all.contains(c), qPrintable(password));
                seen.insert(c);
            }
        }
        QCOMPARE(seen, all);
        // Two draws from the system's random source do not repeat each other.
        QVERIFY(TrUtils::MakePassword(32, chosen) != TrUtils::MakePassword(32, chosen));
    }

    void passwordWithoutPool()
    {
        // With no options there is nothing to draw from. Length 0 needs no character and still
        // gives an empty string, while length 8 must throw.
        QCOMPARE(TrUtils::MakePassword(0, {}), QString());
        QVERIFY_THROWS_EXCEPTION(ErArgumentError, TrUtils::MakePassword(8, {}));
    }

    void urlExist_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("200") << "/ok" << true;
        QTest::newRow("404") << "/missing" << false;
        // A refused HEAD counts as "does not exist", just like a 404.
        QTest::newRow("405 to HEAD") << "/nohead" << false;
        // The redirect is followed and the final 200 decides the answer.
        QTest::newRow("moved to 200") << "/moved" << true;
    }
    void urlExist()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        // A new server for each row, so that requests() starts empty and its first entry belongs
        // to this row.
        TTinyHttpServer server;
        const quint16 port = server.start();
        QVERIFY(port > 1);
        TLogCaptureProvider &sink = GlobalLog();
        // The log is shared by the whole process; lines left by an earlier row could otherwise
        // satisfy the checks below.
        sink.ClearLines();
        const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);

        QCOMPARE(TrUtils::UrlExist(url, 10000), expected);
        QVERIFY(!server.requests().isEmpty());
        // Only the first request is compared, because /moved leads to a second one for /ok. The
        // line holds method, path and user agent, as in "HEAD /ok WTL".
        QCOMPARE(server.requests().first(), QStringLiteral("HEAD %1 WTL").arg(path));
        const QString lines = sink.Lines().join(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("doUrlExists( '%1' )").arg(url)), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("Method result: %1").arg(expected ? "true" : "false")),
                 qPrintable(lines));
    }

    void urlUnreachable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        QTest::newRow("not an address") << QStringLiteral("not an address");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown scheme") << QStringLiteral("gopher://127.0.0.1/");
    }
    void urlUnreachable()
    {
        QFETCH(QString, url);
#ifdef Q_OS_WIN
        // After a request that fails before any connection, the test process
        // never ends under Wine 8 (the answer itself is right); the program
        // makes no such requests.
        if (!url.startsWith(QLatin1String("http://")))
            QSKIP("A request that fails before connecting keeps the process from ending under Wine");
#endif
        QVERIFY(!TrUtils::UrlExist(url, 5000));
    }

    // A server that accepts but never answers: the time-out ends the wait.
    void urlTimeout()
    {
        // Nothing takes connections from this server, but the system completes the handshake for a
        // listening socket. The client therefore connects and waits in vain until the 300 ms are
        // over.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QVERIFY(!TrUtils::UrlExist(QStringLiteral("http://127.0.0.1:%1/ok").arg(silent.serverPort()), 300));
    }

    void localAddress()
    {
        // A machine without a network is allowed for: the result is either an IPv4 address or this
        // fixed text.
        const QString address = TrUtils::GetLocalIPAddress();
        QHostAddress parsed;
        QVERIFY2(address == QLatin1String("No. IP Address")
                     || (parsed.setAddress(address) && parsed.protocol() == QAbstractSocket::IPv4Protocol),
                 qPrintable(address));
    }

    void serviceDescription()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("TELLMO_KEYSTORE_MACHINE_DIR", dir.filePath(QStringLiteral("machine")).toLocal8Bit());
        platform::KeyStore machine(platform::KeyRoot::LocalMachine);
        // The service name is the last part of the key, and the text is kept in its "Description"
        // value. The checks read it through a KeyStore of their own, and so see what was really
        // stored.
        const std::string key = "SYSTEM\\CurrentControlSet\\Services\\TellmoSync";

        QVERIFY(TrUtils::SetServiceDescription(QStringLiteral("TellmoSync"), QStringLiteral("Flyttar böcker")));
        QCOMPARE(machine.ReadString(key, "Description"), std::optional<std::string>("Flyttar böcker"));
        QVERIFY(TrUtils::SetServiceDescription(QStringLiteral("TellmoSync"), QStringLiteral("Ny text")));
        // The second call must replace the first text, and the lower-case name shows that value
        // names are found whatever their case.
        QCOMPARE(machine.ReadString(key, "description"), std::optional<std::string>("Ny text"));
        QVERIFY(TrUtils::RemoveServiceDescription(QStringLiteral("TellmoSync")));
        // Removal takes away the value alone; the service's key has to stay, since other settings
        // may live in it.
        QVERIFY(!machine.ValueExists(key, "Description"));
        QVERIFY(machine.KeyExists(key));
        // Nothing left to delete; the key is created all the same.
        QVERIFY(!TrUtils::RemoveServiceDescription(QStringLiteral("Other")));
        QVERIFY(machine.KeyExists("SYSTEM\\CurrentControlSet\\Services\\Other"));
        // Only the per-machine root is touched.
        qputenv("TELLMO_KEYSTORE_USER_DIR", dir.filePath(QStringLiteral("user")).toLocal8Bit());
        QVERIFY(!platform::KeyStore(platform::KeyRoot::CurrentUser).KeyExists("SYSTEM"));

#ifdef Q_OS_WIN
        // The machine root is the registry itself (the test's own Wine
        // prefix, whose user is an administrator): leave it as found.
        QVERIFY(machine.DeleteKey(key));
        QVERIFY(machine.DeleteKey("SYSTEM\\CurrentControlSet\\Services\\Other"));
#else
        // A root that cannot be written (no administrator rights) answers false.
        qputenv("TELLMO_KEYSTORE_MACHINE_DIR", "/proc/version/machine");
        // /proc/version is a file, so no directory can be made below it, even when the tests run
        // as root.
        QVERIFY(!TrUtils::SetServiceDescription(QStringLiteral("TellmoSync"), QStringLiteral("x")));
        QVERIFY(!TrUtils::RemoveServiceDescription(QStringLiteral("TellmoSync")));
#endif
        // The environment belongs to the whole process, and the temporary directory disappears
        // with this method.
        qunsetenv("TELLMO_KEYSTORE_MACHINE_DIR");
        qunsetenv("TELLMO_KEYSTORE_USER_DIR");
    }
};

QTEST_GUILESS_MAIN(TestUtilsSystem)
#include "tst_rUtilsSystem.moc"
