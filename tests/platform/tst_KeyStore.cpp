// The key store keeps a tree of string values per root in one file: keys are
// created with their parents, found without regard to case, deleted with
// everything below them, and a store that cannot be written or read says so.
#include "KeyStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using platform::KeyRoot;
using platform::KeyStore;

// Runs KeyStore against real files in a temporary folder that init() renews, with both roots led
// there by environment variables. The tests build a small tree of keys, read it back through the
// same or a new store object, and look at the JSON file itself. Two kinds of failure are kept
// apart: a root that cannot be written makes changes return false, while a damaged file raises
// KeyStoreError.
class TestKeyStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Besides giving an empty
    // store, it sets both variables again, which redirectedFolders() and unwritableRoot() change.
    void init()
    {
        // Replacing the pointer destroys the previous folder and what was stored in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("TELLMO_KEYSTORE_USER_DIR", m_dir->filePath(QStringLiteral("user")).toLocal8Bit());
        qputenv("TELLMO_KEYSTORE_MACHINE_DIR", m_dir->filePath(QStringLiteral("machine")).toLocal8Bit());
    }

    void redirectedFolders()
    {
        QCOMPARE(QString::fromStdString(platform::KeyStoreFile(KeyRoot::CurrentUser).string()),
                 m_dir->filePath(QStringLiteral("user/keystore.json")));
        QCOMPARE(QString::fromStdString(platform::KeyStoreFile(KeyRoot::LocalMachine).string()),
                 m_dir->filePath(QStringLiteral("machine/keystore.json")));
        qunsetenv("TELLMO_KEYSTORE_USER_DIR");
        QCOMPARE(QString::fromStdString(platform::KeyStoreFolder(KeyRoot::CurrentUser).string()),
                 QDir::homePath() + QStringLiteral("/.local/share/tellmo"));
    }

    void keysAndValues()
    {
        KeyStore store(KeyRoot::LocalMachine);
        // The empty path and a lone backslash both name the root, which exists before anything has
        // been written.
        QVERIFY(store.KeyExists(""));
        QVERIFY(store.KeyExists("\\"));
        QVERIFY(!store.KeyExists("\\Directory\\Shell\\Tellmo"));

        QVERIFY(store.CreateKey("\\Directory\\Shell\\Tellmo"));
        // Only the deepest key was asked for, so this one exists because its child was created.
        QVERIFY(store.KeyExists("Directory\\Shell"));
        // Leading and trailing backslashes do not count as names.
        QVERIFY(store.KeyExists("\\directory\\SHELL\\tellmo\\"));
        // Creating an existing key still returns true, and the listing below shows one entry in
        // the spelling used first.
        QVERIFY(store.CreateKey("DIRECTORY\\shell\\Tellmo")); // already there: no second key
        QCOMPARE(store.SubKeyNames("Directory\\Shell"), std::vector<std::string>{"Tellmo"});

        // The default value, a value per name, names without regard to case.
        QVERIFY(store.WriteString("Directory\\Shell\\Tellmo", "", "Öppna med Tellmo"));
        // Writing a value creates the key it belongs to: "command" did not exist until here.
        QVERIFY(store.WriteString("Directory\\Shell\\Tellmo\\command", "", "\"/usr/bin/tellmo\" %1"));
        // The asterisk is an ordinary key name, not a pattern.
        QVERIFY(store.WriteString("\\*\\shell\\Tellmo", "Icon", "tellmo"));
        // Overwrites the value but not its name: afterwards "tellmo-2" is stored under "Icon", as
        // ValueNames shows.
        QVERIFY(store.WriteString("\\*\\shell\\Tellmo", "ICON", "tellmo-2"));
        QCOMPARE(store.ReadString("directory\\shell\\tellmo", ""), std::optional<std::string>("Öppna med Tellmo"));
        QCOMPARE(store.ReadString("*\\Shell\\Tellmo", "icon"), std::optional<std::string>("tellmo-2"));
        QCOMPARE(store.ValueNames("*\\Shell\\Tellmo"), std::vector<std::string>{"Icon"});
        // A key with a named value has no default value until one is written under the empty name.
        QVERIFY(!store.ValueExists("*\\Shell\\Tellmo", ""));
        // An absent value gives an empty optional, which differs from a stored empty string.
        QVERIFY(!store.ReadString("No\\Such\\Key", "").has_value());

        // Everything is in the file: a new store object sees it.
        KeyStore again(KeyRoot::LocalMachine);
        QCOMPARE(again.ReadString("Directory\\Shell\\Tellmo\\Command", ""),
                 std::optional<std::string>("\"/usr/bin/tellmo\" %1"));
        // The roots are separate.
        QVERIFY(!KeyStore(KeyRoot::CurrentUser).KeyExists("Directory"));

        QVERIFY(store.DeleteValue("*\\shell\\Tellmo", "icon"));
        // The second attempt returns false because nothing was left to remove; a missing key gives
        // the same answer.
        QVERIFY(!store.DeleteValue("*\\shell\\Tellmo", "icon"));
        QVERIFY(!store.DeleteValue("No\\Such\\Key", "icon"));
        // A key stays when its last value goes.
        QVERIFY(store.KeyExists("*\\shell\\Tellmo"));
    }

    void deleteWithSubkeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("key with subkeys")
            << QStringLiteral("\\Directory\\Shell\\Tellmo") << true
            << QStringList{"Directory\\Shell", "Directory\\Shell\\Other"}
            << QStringList{"Directory\\Shell\\Tellmo", "Directory\\Shell\\Tellmo\\command"};
        QTest::newRow("other case") << QStringLiteral("directory\\SHELL") << true << QStringList{"Directory"}
                                    << QStringList{"Directory\\Shell\\Other"};
        // Deleting what is not there returns false and must leave the neighbours alone.
        QTest::newRow("missing key") << QStringLiteral("Directory\\Shell\\Nothing") << false
                                     << QStringList{"Directory\\Shell\\Tellmo\\command"} << QStringList{};
        QTest::newRow("missing parent") << QStringLiteral("Nothing\\Tellmo") << false
                                        << QStringList{"Directory\\Shell\\Tellmo"} << QStringList{};
        // The root itself cannot be deleted, and the attempt must not empty it either.
        QTest::newRow("root") << QStringLiteral("\\") << false << QStringList{"Directory"} << QStringList{};
    }
    void deleteWithSubkeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, deleted);
        QFETCH(QStringList, remaining);
        QFETCH(QStringList, gone);
        KeyStore store(KeyRoot::CurrentUser);
        // This one write makes four keys, Directory, Shell, Tellmo and command. With Other below,
        // they are the tree that the rows' remaining and gone lists refer to.
        QVERIFY(store.WriteString("Directory\\Shell\\Tellmo\\command", "", "x"));
        QVERIFY(store.CreateKey("Directory\\Shell\\Other"));
        QCOMPARE(store.DeleteKey(key.toStdString()), deleted);
        for (const QString &k : remaining)
            QVERIFY2(store.KeyExists(k.toStdString()), qPrintable(k));
        for (const QString &k : gone)
            QVERIFY2(!store.KeyExists(k.toStdString()), qPrintable(k));
    }

    // A folder that cannot be created stands for a root the user may not
    // change: every change fails, nothing is raised, reading finds nothing.
    void unwritableRoot()
    {
        // A plain file where a parent folder would have to be stops the folder from being made
        // even for the superuser, whom permission bits would not hold back.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("TELLMO_KEYSTORE_MACHINE_DIR", m_dir->filePath(QStringLiteral("blocker/machine")).toLocal8Bit());
        KeyStore store(KeyRoot::LocalMachine);
        QVERIFY(!store.CreateKey("SYSTEM\\CurrentControlSet"));
        QVERIFY(!store.WriteString("SYSTEM", "Description", "x"));
        QVERIFY(!store.DeleteKey("SYSTEM"));
        QVERIFY(!store.KeyExists("SYSTEM"));
    }

    // A damaged file is reported and left as it is, not replaced by an empty
    // store.
    void damagedFile_data()
    {
        // The first row fails as JSON; the others parse but have the wrong shape: an array at the
        // top, a number as a value, a string as a key.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"keys\": {");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("value not text") << QByteArray("{\"values\": {\"a\": 1}}");
        QTest::newRow("key not an object") << QByteArray("{\"keys\": {\"a\": \"b\"}}");
    }
    void damagedFile()
    {
        QFETCH(QByteArray, content);
        // Opening a file for writing does not create its folder, so it is made first.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("user"))));
        const QString path = m_dir->filePath(QStringLiteral("user/keystore.json"));
        writeFile(path, content);
        KeyStore store(KeyRoot::CurrentUser);
        // Asking for a key needs no value, yet the "value not text" row must raise here as well,
        // so the shape of the values is checked too.
        QVERIFY_THROWS_EXCEPTION(platform::KeyStoreError, store.KeyExists("a"));
        QVERIFY_THROWS_EXCEPTION(platform::KeyStoreError, store.WriteString("a", "b", "c"));
        QVERIFY_THROWS_EXCEPTION(platform::KeyStoreError, store.DeleteKey("a"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared after all three calls, so neither the write nor the delete may have touched the
        // bytes.
        QCOMPARE(file.readAll(), content);
    }

    void fileIsReadableJson()
    {
        KeyStore store(KeyRoot::CurrentUser);
        // Quote, line break and backslash need escaping in JSON, and å tests the encoding.
        QVERIFY(store.WriteString("Software\\Tellmo", "Name", "Tellmo \"Vuzoruzize\"\n\\ å"));
        QFile file(m_dir->filePath(QStringLiteral("user/keystore.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Each key is an object with its subkeys under "keys" and its texts under "values". A
        // missing step gives an undefined value and so an empty string, which fails the compare
        // instead of crashing.
        QCOMPARE(doc["keys"]["Software"]["keys"]["Tellmo"]["values"]["Name"].toString(),
                 QStringLiteral("Tellmo \"Vuzoruzize\"\n\\ å"));
        // No lock file may remain beside the store once the write is over.
        QVERIFY(!QFile::exists(file.fileName() + QStringLiteral(".lock")));
    }

private:
    // Returns void because QVERIFY leaves the function with a plain return.
    static void writeFile(const QString &APath, const QByteArray &ABytes)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ABytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestKeyStore)
#include "tst_KeyStore.moc"
