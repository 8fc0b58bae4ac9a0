// The settings value and its file: defaults, what a file's members change,
// the write-back after every load, the exact layout, the encodings and the
// failures that must only be logged.
#include "Settings.h"

#include "KnownFolders.h"
#include "rLogger.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks the settings and their file by preparing a file, loading it and comparing three things:
// the values in memory, the bytes written back and the messages logged. LoadSettings() reads,
// keeps defaults where it has to and then saves, so many tests look at the file after a mere load.
// init() gives every data row a folder of its own and empties the log capture, which
// initTestCase() registers once for the whole run. Tests may change HOME and XDG_DATA_HOME because
// cleanup() puts them back.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
// The fixed order of the members in a written file, with the folder and the serial number ahead of
// the Booleans. It is compared as a list, so a missing, additional or moved member fails.
const QStringList kMemberOrder = {
    QStringLiteral("downloadFolder"),           QStringLiteral("serialNo"),     QStringLiteral("autoEject"),
    QStringLiteral("startWithWindows"),         QStringLiteral("strictLook"),   QStringLiteral("useCustomSorting"),
    QStringLiteral("useWindowsDownloadFolder"), QStringLiteral("viewPreviews"),
};
// In the form that flags() returns. autoEject and useCustomSorting are off by default; as
// autoEject comes first in the order, a row can write "autoEject " + kDefaultFlags for the
// defaults with it turned on.
const QString kDefaultFlags = QStringLiteral("startWithWindows strictLook useWindowsDownloadFolder viewPreviews");

// Asked anew on each call instead of being kept in a constant, because the answer depends on HOME,
// which a test changes.
QString downloadsFolder()
{
    return QString::fromStdString(platform::DownloadsFolder().native());
}

// The Boolean settings that are on, by their key names, in the file's order.
QString flags(const TSettings &ASettings)
{
    // One text for six Booleans lets a single comparison cover them, and a failure shows by name
    // which ones differ.
    QStringList on;
    if (ASettings.FAutoEject)
        on << QStringLiteral("autoEject");
    if (ASettings.FStartWithWindows)
        on << QStringLiteral("startWithWindows");
    if (ASettings.FStrictLook)
        on << QStringLiteral("strictLook");
    if (ASettings.FUseCustomSorting)
        on << QStringLiteral("useCustomSorting");
    if (ASettings.FUseWindowsDownloadFolder)
        on << QStringLiteral("useWindowsDownloadFolder");
    if (ASettings.FViewPreviews)
        on << QStringLiteral("viewPreviews");
    return on.join(u' ');
}

// QUuid gives lower-case digits while the file holds upper-case ones, hence the conversion. The
// braces belong to the form in the file.
QString serialText(const TSettings &ASettings)
{
    return ASettings.FSerialNo.toString(QUuid::WithBraces).toUpper();
}

// A file that cannot be opened gives a text that no settings file holds, so a comparison cannot
// mistake it for an empty file.
QByteArray readBytes(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Gives 0 if nothing can be found at the path. Writing by way of a new file that takes the old
// one's place changes the inode, so the same number before and after means that the file was not
// replaced.
ino_t inodeOf(const QString &APath)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(APath).constData(), &status) == 0 ? status.st_ino : 0;
}

void writeBytes(const QString &APath, const QByteArray &ABytes)
{
    // The usual settings path lies in a subfolder that init() does not create, so the folder is
    // made here first.
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

// A file of the members given, in windows-1252 like the program's own files.
QByteArray settingsFile(const char *AMembers)
{
    // Adds nothing but the braces. Bytes such as \xF6 go into the file as they stand.
    return QByteArray("{") + AMembers + "}";
}

// A file of valid settings text, exactly ASize bytes long, that turns
// autoEject on.
QByteArray paddedSettingsFile(qsizetype ASize)
{
    // Head and tail take 29 and 2 bytes, and the filler makes up the rest: 1048545 times x for a
    // file of 1048576 bytes. ASize must therefore be at least 31.
    const QByteArray head("{\"autoEject\":true,\"padding\":\"");
    const QByteArray tail("\"}");
    return head + QByteArray(ASize - head.size() - tail.size(), 'x') + tail;
}

// What stands at a path: "file", "folder", "FIFO", "character device" or
// "missing"; a link is "link to " and what it leads to ("link to nothing").
QString kindAt(const QString &APath)
{
    const QByteArray path = QFile::encodeName(APath);
    struct stat st = {};
    // lstat() looks at the name itself, so a link that leads nowhere is still seen as a link and
    // not as missing.
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("missing");
    QString prefix;
    if (S_ISLNK(st.st_mode)) {
        prefix = QStringLiteral("link to ");
        // stat() follows the link and fills st again, so the checks below describe what the link
        // leads to.
        if (::stat(path.constData(), &st) != 0)
            return prefix + QStringLiteral("nothing");
    }
    if (S_ISREG(st.st_mode))
        return prefix + QStringLiteral("file");
    if (S_ISDIR(st.st_mode))
        return prefix + QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return prefix + QStringLiteral("FIFO");
    if (S_ISCHR(st.st_mode))
        return prefix + QStringLiteral("character device");
    return prefix + QStringLiteral("something else");
}

// A character device for a link to lead to. As root, a node of our own in
// the test's folder (the null device's numbers), so that a faulty write-back
// could only ever replace that; otherwise /dev/null itself, which a user
// without root's rights cannot replace.
QString characterDevice(const QString &AFolder)
{
    const QString node = AFolder + QStringLiteral("/null-device");
    // Making a device node needs special rights, so the result of the call decides which device is
    // used, without asking for the user first.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        return node;
    return QStringLiteral("/dev/null");
}

// Loads on a thread of its own. A load still running after a few seconds
// (waiting for a writer on a FIFO) fails the caller; it is then set free by
// opening the FIFO's other end, so that the test can go on.
bool loadInTime(TSettings &ASettings, const QString &AFile, const QString &AFifo)
{
    // The promise is fulfilled once LoadSettings() has returned. Waiting on its future can have a
    // time limit, which joining the thread cannot.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread load([&] {
        ASettings.LoadSettings(AFile);
        done.set_value();
    });
    // The verdict is fixed before the load is set free, so one that finishes only with that help
    // still counts as too late.
    const bool inTime = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Repeated because the load may not have the FIFO open at the moment of a try, or may open it
    // more than once. A load that is already done ends the loop at once, and without a FIFO there
    // is nothing to open.
    while (!AFifo.isEmpty() && finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // With O_NONBLOCK the call fails at once while nobody reads the FIFO; without it, this
        // thread would wait as well. When it succeeds, closing the writer gives the reader an end
        // of file.
        const int writer = ::open(QFile::encodeName(AFifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    // The thread works on ASettings and on locals of this function, so it must be over before the
    // return. Destroying a std::thread that was not joined would also end the program.
    load.join();
    return inTime;
}

// Keeps every message handed to it, unformatted into lines.
class TCaptureProvider final : public TrLogProvider
{
public:
    TCaptureProvider()
        : TrLogProvider(QStringLiteral("CAPTURE"))
    {
    }
    void AddToQueue(const IrLogMessagePtr &ALogMessage) override
    {
        // The three lists grow together, so one index belongs to one message in all of them;
        // verifyLogged() relies on that.
        FLevels << ALogMessage->getLogLevel();
        FCallers << ALogMessage->getCaller().ClassName();
        FMessages << ALogMessage->getFormattedMessage();
    }
    QList<TrLogLevel> FLevels;
    QStringList FCallers;
    QStringList FMessages;

protected:
    // Does nothing, since AddToQueue() has already kept what the tests need.
    void internalWriteFormattedMessage(const QString &) override {}
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

    std::shared_ptr<TCaptureProvider> FLog = std::make_shared<TCaptureProvider>();
    // Owns the folder of the current data row; resetting it removes the folder with its contents.
    std::unique_ptr<QTemporaryDir> FDir;
    // Its parent folder does not exist after init(), so a load or save that writes the file has to
    // create the folder too.
    QString FFile;
    // The environment as init() found it, for cleanup() to put back.
    QByteArray FHome;
    QByteArray FDataHome;

    // The written file holds exactly the eight members, in their order, with
    // the values now in force.
    void verifyWrittenFile(const TSettings &ASettings)
    {
        const QByteArray bytes = readBytes(FFile);
        QVERIFY2(!bytes.startsWith(kUtf8Bom), "an ASCII or Latin text needs no UTF-8");
        // Latin-1 agrees with windows-1252 except for the bytes 0x80 to 0x9F. Settings with such
        // characters, the euro sign for example, are compared as raw bytes in encodings() instead.
        const QString text = QString::fromLatin1(bytes);
        QStringList keys;
        // Two blanks at the start of a line and a quoted name, so the indent is checked along with
        // the key. The multiline option lets ^ match after each line feed and not just at the
        // start of the text.
        const QRegularExpression memberLine(QStringLiteral("^  \"(\\w+)\":"), QRegularExpression::MultilineOption);
        for (auto it = memberLine.globalMatch(text); it.hasNext();)
            keys << it.next().captured(1);
        QCOMPARE(keys, kMemberOrder);

        // QJsonDocument reads UTF-8, while the bytes of the file are 8-bit text, so they are
        // converted by way of the string.
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(object.value(QStringLiteral("downloadFolder")).toString(), ASettings.FCustomDownloadFolder);
        QCOMPARE(object.value(QStringLiteral("serialNo")).toString(), serialText(ASettings));
        // A second settings value takes the Booleans from the file, so that flags() can describe
        // both sides. toBool() gives false for a missing member, but the list of keys above has
        // already ruled that out.
        TSettings fromFile;
        fromFile.FAutoEject = object.value(QStringLiteral("autoEject")).toBool();
        fromFile.FStartWithWindows = object.value(QStringLiteral("startWithWindows")).toBool();
        fromFile.FStrictLook = object.value(QStringLiteral("strictLook")).toBool();
        fromFile.FUseCustomSorting = object.value(QStringLiteral("useCustomSorting")).toBool();
        fromFile.FUseWindowsDownloadFolder = object.value(QStringLiteral("useWindowsDownloadFolder")).toBool();
        fromFile.FViewPreviews = object.value(QStringLiteral("viewPreviews")).toBool();
        QCOMPARE(flags(fromFile), flags(ASettings));
    }

    // The messages logged since the test began: each at Exception level on
    // behalf of the settings, starting as expected.
    void verifyLogged(const QStringList &AExpected)
    {
        // Compared first because the macro leaves the function on failure, which keeps the indexes
        // below within both lists.
        QCOMPARE(FLog->FMessages.size(), AExpected.size());
        for (qsizetype i = 0; i < AExpected.size(); ++i) {
            // Only the start has to match, so a row can leave out an ending that depends on the
            // system or on a path.
            QVERIFY2(FLog->FMessages[i].startsWith(AExpected[i]), qPrintable(FLog->FMessages[i]));
            QCOMPARE(FLog->FLevels[i], TrLogLevel::Exception);
            QCOMPARE(FLog->FCallers[i], QStringLiteral("TSettings"));
        }
    }

private slots:
    // The logger shares this one provider for the whole run. That is why init() empties its lists
    // instead of creating a new provider, which the logger would not know.
    void initTestCase() { Logger()->AddProvider(FLog); }

    void init()
    {
        // Emptied for every data row, or messages of an earlier row would count in verifyLogged().
        FLog->FLevels.clear();
        FLog->FCallers.clear();
        FLog->FMessages.clear();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FFile = FDir->filePath(QStringLiteral("Tellmo/tellmo-minneskort.conf"));
        // Relative download folders are resolved against the current folder, so it has to be one
        // that the test controls.
        QVERIFY(QDir::setCurrent(FDir->path()));
        FHome = qgetenv("HOME");
        FDataHome = qgetenv("XDG_DATA_HOME");
    }

    void cleanup()
    {
        qputenv("HOME", FHome);
        qputenv("XDG_DATA_HOME", FDataHome);
        // Leaves the temporary folder before it is removed, so that the current folder still
        // exists afterwards.
        QDir::setCurrent(QDir::tempPath());
        FDir.reset();
    }

    // The first run writes the defaults in the fixed layout, byte for byte.
    void firstRun()
    {
        TSettings settings;
        settings.LoadSettings(FFile);

        QCOMPARE(settings.FCustomDownloadFolder, downloadsFolder());
        QCOMPARE(flags(settings), kDefaultFlags);
        QVERIFY(!settings.FSerialNo.isNull());
        // The serial number is random, so only its form can be checked; its value then goes into
        // the expected bytes.
        const QString serial = serialText(settings);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                     .match(serial)
                     .hasMatch(),
                 qPrintable(serial));

        // The layout in full: CR LF between the lines, two blanks of indent, no blank after a
        // colon and no line end after the closing brace.
        const QByteArray expected = "{\r\n"
                                    "  \"downloadFolder\":\""
                                    + downloadsFolder().toLatin1()
                                    + "\",\r\n"
                                      "  \"serialNo\":\""
                                    + serial.toLatin1()
                                    + "\",\r\n"
                                      "  \"autoEject\":false,\r\n"
                                      "  \"startWithWindows\":true,\r\n"
                                      "  \"strictLook\":true,\r\n"
                                      "  \"useCustomSorting\":false,\r\n"
                                      "  \"useWindowsDownloadFolder\":true,\r\n"
                                      "  \"viewPreviews\":true\r\n"
                                      "}";
        QCOMPARE(readBytes(FFile), expected);
        // A missing file is the normal first run and not a failure, so nothing is logged.
        verifyLogged({});
        // Nothing but the file is left in its folder (no temporary file).
        QCOMPARE(
            QDir(QFileInfo(FFile).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("tellmo-minneskort.conf")});
    }

    // Every value, escaping and the 8-bit encoding as they stand in the file.
    void saveLayout()
    {
        TSettings settings;
        // Given in lower case and expected in upper case below.
        settings.FSerialNo = QUuid::fromString(QStringLiteral("{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}"));
        // Quote, backslash and tab each need an escape in JSON, while ö is written as the single
        // byte F6. As the path is absolute, the current folder does not enter into it.
        settings.setCustomDownloadFolder(QStringLiteral("/srv/Talböcker/\"nya\"\\tab\t"));
        settings.setAutoEject(true);
        settings.setStartWithWindows(false);
        settings.setStrictLook(false);
        settings.setUseCustomSorting(true);
        settings.setUseWindowsDownloadFolder(false);
        settings.setViewPreviews(false);
        // No load came before, so the save itself has to create both the folder and the file.
        settings.SaveSettings(FFile);

        // The literal is interrupted after \xF6 because a hexadecimal escape takes in every hex
        // digit that follows, and the c of "cker" is one. The same holds for the split literals
        // further down.
        QCOMPARE(readBytes(FFile), QByteArray("{\r\n"
                                              "  \"downloadFolder\":\"/srv/Talb\xF6"
                                              "cker/\\\"nya\\\"\\\\tab\\t\",\r\n"
                                              "  \"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}\",\r\n"
                                              "  \"autoEject\":true,\r\n"
                                              "  \"startWithWindows\":false,\r\n"
                                              "  \"strictLook\":false,\r\n"
                                              "  \"useCustomSorting\":true,\r\n"
                                              "  \"useWindowsDownloadFolder\":false,\r\n"
                                              "  \"viewPreviews\":false\r\n"
                                              "}"));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("folder"); // "<downloads>": the default
        QTest::addColumn<QString>("serial"); // empty: a new random one
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("logged"); // the start of the one message logged, if any

        const QString downloads = QStringLiteral("<downloads>");
        const QString serial = QStringLiteral("{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}");

        // Missing members are no error: a serial number is drawn, the rest keeps its defaults and
        // nothing is logged.
        QTest::newRow("empty object") << settingsFile("") << downloads << QString() << kDefaultFlags << QString();
        // Each Boolean is the opposite of its default, so a member that was not read would show in
        // the flags.
        QTest::newRow("every member") << settingsFile(
            "\"downloadFolder\":\"/srv/b\xF6"
            "cker\",\"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}\","
            "\"autoEject\":true,\"startWithWindows\":false,\"strictLook\":false,"
            "\"useCustomSorting\":true,\"useWindowsDownloadFolder\":false,\"viewPreviews\":false")
                                      << QStringLiteral("/srv/böcker") << serial
                                      << QStringLiteral("autoEject useCustomSorting") << QString();
        // A serial number of zeros is well formed, so the reading goes on, unlike with the
        // malformed ones below. Only the number itself is replaced.
        QTest::newRow("zero serial is replaced, the rest is read") << settingsFile(
            "\"serialNo\":\"{00000000-0000-0000-0000-000000000000}\",\"autoEject\":true,\"downloadFolder\":\"/x\"")
                                                                   << QStringLiteral("/x") << QString()
                                                                   << QStringLiteral("autoEject ") + kDefaultFlags
                                                                   << QString();
        // Lower-case digits are accepted; the expected text is in upper case because serialText()
        // converts it.
        QTest::newRow("lower-case serial") << settingsFile("\"serialNo\":\"{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}\"")
                                           << downloads << serial << kDefaultFlags << QString();
        // The serial number is taken first, wherever it stands in the file,
        // so a malformed one leaves every setting at its default.
        QTest::newRow("serial abc") << settingsFile("\"autoEject\":true,\"downloadFolder\":\"/x\",\"serialNo\":\"abc\"")
                                    << downloads << QString() << kDefaultFlags
                                    << QStringLiteral("Load settings, using defaults: 'abc' is not a valid GUID value");
        QTest::newRow("serial without braces")
            << settingsFile("\"serialNo\":\"0123ABCD-4567-89EF-0A1B-2C3D4E5F67890\",\"autoEject\":true") << downloads
            << QString() << kDefaultFlags
            << QStringLiteral(
                   "Load settings, using defaults: '0123ABCD-4567-89EF-0A1B-2C3D4E5F67890' is not a valid GUID value");
        // A 0 stands in place of each hyphen, so the length of 38 is right and only the hyphens
        // are wrong.
        QTest::newRow("serial without hyphens")
            << settingsFile("\"serialNo\":\"{0123ABCD04567089EF00A1B02C3D4E5F6789}\",\"autoEject\":true") << downloads
            << QString() << kDefaultFlags
            << QStringLiteral(
                   "Load settings, using defaults: '{0123ABCD04567089EF00A1B02C3D4E5F6789}' is not a valid GUID value");
        // Length, braces and hyphens are right; the last digit, G, is the one thing wrong.
        QTest::newRow("serial not hex")
            << settingsFile("\"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F678G}\",\"autoEject\":true") << downloads
            << QString() << kDefaultFlags
            << QStringLiteral(
                   "Load settings, using defaults: '{0123ABCD-4567-89EF-0A1B-2C3D4E5F678G}' is not a valid GUID value");
        // The first 38 characters are a valid serial number. The additional brace must make the
        // text invalid instead of being cut off.
        QTest::newRow("serial too long")
            << settingsFile("\"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}}\",\"autoEject\":true") << downloads
            << QString() << kDefaultFlags
            << QStringLiteral("Load settings, using defaults: '{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}}' is not a valid "
                              "GUID value");
        // A number is not converted to text but refused by its type, and the message quotes it as
        // it stood in the file.
        QTest::newRow("serial a number") << settingsFile("\"serialNo\":12,\"autoEject\":true") << downloads << QString()
                                         << kDefaultFlags
                                         << QStringLiteral(
                                                "Load settings, using defaults: '12' is not a valid string value");
        // Unlike a value of another wrong type, null neither stops the reading nor logs anything.
        QTest::newRow("null counts as absent")
            << settingsFile("\"serialNo\":null,\"autoEject\":null,\"viewPreviews\":null,\"downloadFolder\":null")
            << downloads << QString() << kDefaultFlags << QString();
        QTest::newRow("keys without regard to case")
            << settingsFile("\"AutoEject\":true,\"VIEWPREVIEWS\":false,\"DownloadFolder\":\"/y\"")
            << QStringLiteral("/y") << QString()
            << QStringLiteral("autoEject startWithWindows strictLook useWindowsDownloadFolder") << QString();
        // The exact name stands second, so taking the first match would give false and fail the
        // row.
        QTest::newRow("exact spelling wins") << settingsFile("\"AUTOEJECT\":false,\"autoEject\":true") << downloads
                                             << QString() << QStringLiteral("autoEject ") + kDefaultFlags << QString();
        // The exact name is there but null, which counts as absent, so the other spelling gets its
        // turn.
        QTest::newRow("null spelling passed over")
            << settingsFile("\"autoEject\":null,\"AutoEject\":true") << downloads << QString()
            << QStringLiteral("autoEject ") + kDefaultFlags << QString();
        // The unknown member stands first, so the row also shows that the reading goes on after
        // it. verifyWrittenFile() shows that it is gone from the written file.
        QTest::newRow("extra member ignored")
            << settingsFile("\"extra\":1,\"strictLook\":false") << downloads << QString()
            << QStringLiteral("startWithWindows useWindowsDownloadFolder viewPreviews") << QString();
        // "<cwd>" is replaced in load(), because the folder that init() makes current is not yet
        // known when the rows are built.
        QTest::newRow("dot folder") << settingsFile("\"downloadFolder\":\".\"") << QStringLiteral("<cwd>") << QString()
                                    << kDefaultFlags << QString();
        // "b" is cancelled by the "..", the "." falls away and so does the last slash, which
        // leaves /a/c/d.
        QTest::newRow("folder folded") << settingsFile("\"downloadFolder\":\"/a/b/../c/./d/\"")
                                       << QStringLiteral("/a/c/d") << QString() << kDefaultFlags << QString();
        // An empty folder must not turn into the current folder, as the dot above does.
        QTest::newRow("empty folder stays empty")
            << settingsFile("\"downloadFolder\":\"\"") << QString() << QString() << kDefaultFlags << QString();
        // A value that cannot be converted stops the reading there: what was
        // read before it stays, the rest keeps its default.
        QTest::newRow("text for a Boolean stops reading")
            << settingsFile("\"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}\",\"downloadFolder\":\"/z\","
                            "\"useCustomSorting\":true,\"strictLook\":\"yes\",\"autoEject\":true")
            << QStringLiteral("/z") << serial
            << QStringLiteral("startWithWindows strictLook useCustomSorting useWindowsDownloadFolder viewPreviews")
            << QStringLiteral("Load settings, using defaults: 'yes' is not a valid Boolean value");
        // The members are taken in the order of the text, not in that of the written file:
        // startWithWindows stands before the bad autoEject and becomes false, while viewPreviews
        // stands after it and keeps its default of true.
        QTest::newRow("number for a Boolean stops reading")
            << settingsFile("\"startWithWindows\":false,\"autoEject\":1,\"viewPreviews\":false") << downloads
            << QString() << QStringLiteral("strictLook useWindowsDownloadFolder viewPreviews")
            << QStringLiteral("Load settings, using defaults: '1' is not a valid Boolean value");
        // The serial number was read before the failure, so it stays and no new one is drawn.
        QTest::newRow("number for the folder stops reading")
            << settingsFile(
                   "\"serialNo\":\"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}\",\"downloadFolder\":5,\"autoEject\":true")
            << downloads << serial << kDefaultFlags
            << QStringLiteral("Load settings, using defaults: '5' is not a valid string value");
        // The closing brace is missing. Nothing is taken from a text that does not parse, not even
        // the member that is complete.
        QTest::newRow("not JSON") << QByteArray("{\"autoEject\":true") << downloads << QString() << kDefaultFlags
                                  << QStringLiteral("Load settings, using defaults: Invalid JSON");
        // A file without a byte is an error and is logged, whereas a file that is not there is
        // not.
        QTest::newRow("empty file") << QByteArray() << downloads << QString() << kDefaultFlags
                                    << QStringLiteral("Load settings, using defaults: Invalid JSON");
        // Valid JSON, but the outermost value must be an object; the object inside the array is
        // not looked at.
        QTest::newRow("array, not object")
            << QByteArray("[{\"autoEject\":true}]") << downloads << QString() << kDefaultFlags
            << QStringLiteral("Load settings, using defaults: The settings text is not a JSON object");
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, folder);
        QFETCH(QString, serial);
        QFETCH(QString, flags);
        QFETCH(QString, logged);
        // Both marks stand for paths that depend on the environment of the run.
        if (folder == QLatin1String("<downloads>"))
            folder = downloadsFolder();
        else if (folder == QLatin1String("<cwd>"))
            folder = QDir::currentPath();

        writeBytes(FFile, content);
        TSettings settings;
        settings.LoadSettings(FFile);

        QCOMPARE(settings.FCustomDownloadFolder, folder);
        // The fetched variable hides the helper of the same name, so the helper is called with a
        // leading ::.
        QCOMPARE(::flags(settings), flags);
        QVERIFY(!settings.FSerialNo.isNull());
        // For a row without a serial number any number but the null one will do, since a random
        // one cannot be foretold.
        if (!serial.isEmpty())
            QCOMPARE(serialText(settings), serial);
        verifyLogged(logged.isEmpty() ? QStringList() : QStringList{logged});
        // This holds after a failed load too: the values now in force, read or default, are
        // written over the faulty text.
        verifyWrittenFile(settings);
    }

    // A load rewrites the file, and a second load finds exactly what the
    // first one wrote and leaves it alone.
    void twoLoadsAreByteIdentical_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << false << QByteArray();
        QTest::newRow("empty object") << true << settingsFile("");
        // The first load draws a serial number, so the second can only agree with it if that
        // number has reached the file.
        QTest::newRow("serial abc") << true << settingsFile("\"serialNo\":\"abc\"");
        QTest::newRow("not JSON") << true << QByteArray("nonsense");
        // The first load drops the additional member and corrects the spelling, which leaves
        // nothing for the second one to change.
        QTest::newRow("mixed case and extra") << true << settingsFile("\"AutoEject\":true,\"extra\":[1,2]");
        // The byte \x80 is the euro sign, which windows-1252 has and Latin-1 lacks.
        QTest::newRow("windows-1252 folder") << true
                                             << settingsFile("\"downloadFolder\":\"/b\xF6"
                                                             "cker \x80\"");
        // The Cyrillic letters do not fit windows-1252, so the file is written with the mark again
        // and the second load must recognise it.
        QTest::newRow("utf-8 folder") << true << kUtf8Bom + settingsFile("\"downloadFolder\":\"/\xD0\xBA\xD0\xBD\"");
    }
    void twoLoadsAreByteIdentical()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        if (exists)
            writeBytes(FFile, content);

        TSettings first;
        first.LoadSettings(FFile);
        // Both are taken between the two loads, so they describe the file as the first one left
        // it.
        const QByteArray written = readBytes(FFile);
        const ino_t inode = inodeOf(FFile);
        TSettings second;
        second.LoadSettings(FFile);
        QCOMPARE(readBytes(FFile), written);
        // A load that drew a number of its own without saving it would show here.
        QCOMPARE(second.FSerialNo, first.FSerialNo);
        // The same text is not written again: the file was not replaced.
        QCOMPARE(inodeOf(FFile), inode);
    }

    // The text is windows-1252 while every character fits and UTF-8 with a
    // byte-order mark otherwise; either way the folder comes back whole.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("folder");
        // Whether the rewritten file starts with the mark, which need not agree with the encoding
        // of the file that was read.
        QTest::addColumn<bool>("writtenAsUtf8");
        QTest::addColumn<QByteArray>("writtenFolder");
        QTest::newRow("windows-1252") << settingsFile("\"downloadFolder\":\"/srv/\xE5\xE4\xF6 \x80\"")
                                      << QStringLiteral("/srv/åäö €") << false << QByteArray("/srv/\xE5\xE4\xF6 \x80");
        // windows-1252 has no character for 0x81. It is read as U+0081 and written as the same
        // byte, so nothing is lost.
        QTest::newRow("undefined byte kept") << settingsFile("\"downloadFolder\":\"/srv/\x81\"")
                                             << QStringLiteral("/srv/\u0081") << false << QByteArray("/srv/\x81");
        // The mark decides how the file is read, not how it is written: å fits windows-1252, so
        // the two bytes C3 A5 become the one byte E5 and the mark goes.
        QTest::newRow("utf-8 mark, fits windows-1252")
            << kUtf8Bom + settingsFile("\"downloadFolder\":\"/srv/\xC3\xA5\"") << QStringLiteral("/srv/å") << false
            << QByteArray("/srv/\xE5");
        // The Cyrillic letters take the whole text to UTF-8, so å, which would fit by itself, is
        // written as two bytes as well.
        QTest::newRow("utf-8 mark, beyond windows-1252")
            << kUtf8Bom + settingsFile("\"downloadFolder\":\"/srv/\xC3\xA5 \xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8\"")
            << QStringLiteral("/srv/å книги") << true
            << QByteArray("/srv/\xC3\xA5 \xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8");
        // The å fits windows-1252 and U+043A does not, so this file goes from UTF-16 to UTF-8.
        const QString utf16Text = QStringLiteral("{\"downloadFolder\":\"/å\u043A\"}");
        // The encoder writes no mark unless told to, so the two bytes are put in front by hand.
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(utf16Text)
                                       << QStringLiteral("/å\u043A") << true << QByteArray("/\xC3\xA5\xD0\xBA");
        // Here the text fits windows-1252 once it is decoded, so it comes back as 8-bit text.
        QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF")
                                              + QStringEncoder(QStringConverter::Utf16BE)(
                                                  QStringLiteral("{\"downloadFolder\":\"/å\"}"))
                                       << QStringLiteral("/å") << false << QByteArray("/\xE5");
        // A lone surrogate is written escaped and needs no UTF-8; a pair is
        // one character beyond windows-1252.
        QTest::newRow("lone high surrogate") << settingsFile("\"downloadFolder\":\"/srv/b\\ud800cker\"")
                                             << QStringLiteral("/srv/b") + QChar(0xD800) + QStringLiteral("cker")
                                             << false << QByteArray("/srv/b\\ud800cker");
        // The escape is read in upper case and written in lower case, and the å beside it remains
        // a single byte.
        QTest::newRow("lone low surrogate")
            << settingsFile("\"downloadFolder\":\"/srv/\\uDC00\xE5\"")
            << QStringLiteral("/srv/") + QChar(0xDC00) + QStringLiteral("å") << false << QByteArray("/srv/\\udc00\xE5");
        // D83C and DFA7 together are U+1F3A7: 0x3C times 0x400 is 0xF000, and adding 0x3A7 and
        // 0x10000 gives 0x1F3A7. UTF-8 writes it as the four bytes F0 9F 8E A7.
        QTest::newRow("surrogate pair") << settingsFile("\"downloadFolder\":\"/srv/\\ud83c\\udfa7\"")
                                        << QStringLiteral("/srv/🎧") << true << QByteArray("/srv/\xF0\x9F\x8E\xA7");
    }
    void encodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, folder);
        QFETCH(bool, writtenAsUtf8);
        QFETCH(QByteArray, writtenFolder);
        writeBytes(FFile, content);

        TSettings settings;
        settings.LoadSettings(FFile);
        QCOMPARE(settings.FCustomDownloadFolder, folder);

        const QByteArray written = readBytes(FFile);
        QCOMPARE(written.startsWith(kUtf8Bom), writtenAsUtf8);
        // The closing quote and the comma are part of the text searched for, so a folder with
        // anything after the expected bytes fails.
        QVERIFY2(written.contains("\"downloadFolder\":\"" + writtenFolder + "\","), written.constData());

        TSettings again;
        // Reads what was just written, which completes the round trip in the encoding chosen for
        // the write-back.
        again.LoadSettings(FFile);
        QCOMPARE(again.FCustomDownloadFolder, folder);
    }

    // An empty or blank file name stands for the file in the local
    // application-data folder.
    void defaultFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" \t\r\n");
    }
    void defaultFile()
    {
        QFETCH(QString, name);
        const QString dataHome = FDir->filePath(QStringLiteral("data"));
        // Moves the default place into the temporary folder, so that the settings of the user
        // running the test are not touched.
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        const QString expectedFile = dataHome + QStringLiteral("/Vantor AB/Tellmo/tellmo-minneskort.conf");

        TSettings settings;
        settings.LoadSettings(name);
        QVERIFY(QFile::exists(expectedFile));
        const QByteArray loaded = readBytes(expectedFile);
        // Makes the replacement below meaningful: without this text it would change nothing, and
        // the comparison could pass without a changed value.
        QVERIFY(loaded.contains("\"autoEject\":false"));

        settings.setAutoEject(true);
        settings.SaveSettings(name);
        // One word differs from the loaded file, so the save must have kept the serial number and
        // every other byte.
        QCOMPARE(readBytes(expectedFile), QByteArray(loaded).replace("\"autoEject\":false", "\"autoEject\":true"));
    }

    void setCustomDownloadFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to the current folder unless absolute
        QTest::newRow("empty") << QString() << QString();
        // The expected text is empty here but the path is not, so the test completes it to the
        // current folder itself.
        QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("");
        // Neither folder exists in the temporary folder, so the folding has to work on the text
        // alone.
        QTest::newRow("relative") << QStringLiteral("sub/../x") << QStringLiteral("x");
        // The first ".." cancels "a", and the second leads to the folder above the current one.
        QTest::newRow("parent") << QStringLiteral("a/../..") << QStringLiteral("..");
        QTest::newRow("absolute folded") << QStringLiteral("/a//b/./c/") << QStringLiteral("/a/b/c");
        // The root keeps its slash, although a slash at the end is dropped from other paths.
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    }
    void setCustomDownloadFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // An empty path is left out because it must stay empty, and an absolute expectation needs
        // no folder in front.
        if (!path.isEmpty() && !expected.startsWith(u'/'))
            expected = QDir::cleanPath(QDir::currentPath() + u'/' + expected);
        TSettings settings;
        settings.setCustomDownloadFolder(path);
        QCOMPARE(settings.FCustomDownloadFolder, expected);
    }

    void activeDownloadFolder()
    {
        TSettings settings;
        // No load has run and the flag has not been set, yet the custom folder is expected below.
        // The flag is thus off in a newly constructed value, while a load without a file turns it
        // on.
        settings.setCustomDownloadFolder(QStringLiteral("/srv/books"));
        QCOMPARE(settings.GetActiveDownloadFolder(), QStringLiteral("/srv/books"));

        // The user's Downloads folder is asked anew on every call.
        settings.setUseWindowsDownloadFolder(true);
        const QString firstHome = FDir->filePath(QStringLiteral("first"));
        qputenv("HOME", firstHome.toUtf8());
        QCOMPARE(settings.GetActiveDownloadFolder(), downloadsFolder());
        // The comparison above would also pass if both sides kept an old answer; the start of the
        // path proves that the new HOME was used.
        QVERIFY2(settings.GetActiveDownloadFolder().startsWith(firstHome),
                 qPrintable(settings.GetActiveDownloadFolder()));
        const QString secondHome = FDir->filePath(QStringLiteral("second"));
        qputenv("HOME", secondHome.toUtf8());
        // The settings were not touched in between, so a folder remembered from the first call
        // would fail here.
        QVERIFY2(settings.GetActiveDownloadFolder().startsWith(secondHome),
                 qPrintable(settings.GetActiveDownloadFolder()));
    }

    // Only a regular file of at most 1 MiB, or a link to one, is read, and
    // only a regular file (or nothing) is replaced by the write-back. A FIFO
    // never keeps the load waiting; a FIFO, device node or folder at the
    // name is left as it is, the defaults are used and both refusals logged.
    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("logged"); // "<file>" stands for the settings path
        QTest::addColumn<bool>("read");          // the file's autoEject true was taken
        QTest::addColumn<QString>("after");      // what stands at the path afterwards

        // Gives the two messages of a load that finds something other than a file: the refused
        // read first, then the refused write-back.
        const auto refused = [](const char *AKind) {
            return QStringList{
                QStringLiteral(
                    "Load settings, using defaults: Cannot read file \"<file>\": it is %1, not a regular file")
                    .arg(QLatin1String(AKind)),
                QStringLiteral("Saving settings: Cannot create file \"<file>\": it is %1, not a regular file")
                    .arg(QLatin1String(AKind))};
        };
        QTest::newRow("FIFO") << QStringLiteral("fifo") << refused("a FIFO") << false << QStringLiteral("FIFO");
        // Reading and writing look at what the link leads to, so the messages name the FIFO, and
        // the link itself must stay.
        QTest::newRow("link to a FIFO") << QStringLiteral("link to fifo") << refused("a FIFO") << false
                                        << QStringLiteral("link to FIFO");
        QTest::newRow("link to a character device") << QStringLiteral("link to device") << refused("a character device")
                                                    << false << QStringLiteral("link to character device");
        QTest::newRow("folder") << QStringLiteral("folder") << refused("a folder") << false << QStringLiteral("folder");
        QTest::newRow("link to a folder")
            << QStringLiteral("link to folder") << refused("a folder") << false << QStringLiteral("link to folder");
        // Valid settings text, but too much of it: not read, and replaced by
        // the defaults like any file that cannot be read.
        QTest::newRow("2 MiB file") << QStringLiteral("2 MiB")
                                    << QStringList{QStringLiteral(
                                           "Load settings, using defaults: Cannot read file \"<file>\": it holds "
                                           "2097152 bytes, more than 1048576")}
                                    << false << QStringLiteral("file");
        // The limit of 1024 * 1024 = 1048576 bytes is itself still allowed.
        QTest::newRow("exactly 1 MiB") << QStringLiteral("1 MiB") << QStringList() << true << QStringLiteral("file");
        // Through a link, the file it leads to is read and replaced; the
        // link stays.
        QTest::newRow("link to a regular file")
            << QStringLiteral("link to file") << QStringList() << true << QStringLiteral("link to file");
        // A link that leads nowhere counts as a missing file, so nothing is logged. The write-back
        // then creates the file at the place the link names and keeps the link.
        QTest::newRow("link to nothing") << QStringLiteral("link to nothing") << QStringList() << false
                                         << QStringLiteral("link to file");
    }
    void onlyRegularFiles()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, logged);
        QFETCH(bool, read);
        QFETCH(QString, after);

        const QString folder = QFileInfo(FFile).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray file = QFile::encodeName(FFile);
        QString target = folder + QStringLiteral("/target");
        // Stays empty for fixtures without a FIFO, where loadInTime() has nothing to open.
        QString fifo;
        if (fixture == QLatin1String("fifo")) {
            fifo = FFile;
            QCOMPARE(::mkfifo(file.constData(), 0600), 0);
        } else if (fixture == QLatin1String("link to fifo")) {
            fifo = target;
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (fixture == QLatin1String("link to device")) {
            target = characterDevice(folder);
        } else if (fixture == QLatin1String("folder")) {
            // With a subfolder in it the folder is not empty, so a simple rmdir could not clear it
            // out of the way unnoticed.
            QVERIFY(QDir().mkpath(FFile + QStringLiteral("/sub")));
        } else if (fixture == QLatin1String("link to folder")) {
            QVERIFY(QDir().mkpath(target + QStringLiteral("/sub")));
        } else if (fixture == QLatin1String("2 MiB")) {
            writeBytes(FFile, paddedSettingsFile(2 * 1024 * 1024));
        } else if (fixture == QLatin1String("1 MiB")) {
            writeBytes(FFile, paddedSettingsFile(1024 * 1024));
        } else if (fixture == QLatin1String("link to file")) {
            writeBytes(target, settingsFile("\"autoEject\":true"));
        }
        // Shared by the link fixtures: the target was made above, or is left missing for "link to
        // nothing".
        if (fixture.startsWith(QLatin1String("link to ")))
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), file.constData()), 0);
        // Taken before the load, for the comparison of the target afterwards; it matters for the
        // link fixtures only.
        const QString before = kindAt(target);

        TSettings settings;
        // The load runs under a time limit because opening a FIFO for reading can wait for a
        // writer without end.
        QVERIFY2(loadInTime(settings, FFile, fifo), "the load waited on the FIFO");
        QCOMPARE(settings.FAutoEject, read);
        // autoEject is off by default, so the check above says little about a refused file; this
        // one covers all six Booleans.
        if (!read)
            QCOMPARE(flags(settings), kDefaultFlags);
        // The rows were built before init() chose the folder, so the path can only be filled in
        // now.
        for (QString &message : logged)
            message.replace(QStringLiteral("<file>"), FFile);
        verifyLogged(logged);

        QCOMPARE(kindAt(FFile), after);
        if (after.startsWith(QLatin1String("link to "))) {
            QCOMPARE(QFile::symLinkTarget(FFile), target);
            // For "link to nothing" the target was missing and is a file now; a target that
            // existed before must still be of the same kind.
            if (before != QLatin1String("missing"))
                QCOMPARE(kindAt(target), before);
        }
        // Matches "file" and "link to file". A FIFO, device or folder was left alone and holds no
        // settings to compare.
        if (after.endsWith(QLatin1String("file")))
            verifyWrittenFile(settings);
    }

    // A write that fails half-way (here: the file-size limit is reached)
    // leaves the former file whole, and no temporary file behind.
    void interruptedWriteKeepsFormerFile()
    {
        TSettings settings;
        settings.LoadSettings(FFile);
        const QByteArray former = readBytes(FFile);

        // The size limit and the ignored signal apply to a whole process, so they are set in a
        // child and the test itself goes on without them.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Going beyond the limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored, the write fails with an error instead, and SaveSettings() has to
            // cope with it.
            signal(SIGXFSZ, SIG_IGN);
            // The limit is the size of the former file. The folder set below has 405 characters,
            // which makes the new text too long to be written in full.
            const rlimit limit{static_cast<rlim_t>(former.size()), static_cast<rlim_t>(former.size())};
            setrlimit(RLIMIT_FSIZE, &limit);
            settings.setCustomDownloadFolder(QStringLiteral("/srv/") + QString(400, u'x'));
            settings.SaveSettings(FFile);
            // Leaves without running exit handlers or flushing buffers copied from the parent,
            // which would otherwise put test output out twice.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Status 0 proves that SaveSettings() returned and that the child was not ended by a
        // signal.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        QCOMPARE(readBytes(FFile), former);
        QCOMPARE(
            QDir(QFileInfo(FFile).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("tellmo-minneskort.conf")});
    }

    // A file that cannot be written is no error for the caller: the
    // settings in memory stay as they are.
    void unwritable_data()
    {
        QTest::addColumn<QString>("blocker"); // a plain file where a folder is needed
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("logged"); // by the load, then by the save
        // Nothing can exist beneath a plain file, so the read finds no settings and logs nothing.
        // One message comes from the write-back of the load and one from the later save.
        QTest::newRow("folder is a file") << QStringLiteral("blocker") << QStringLiteral("blocker/Tellmo/settings.conf")
                                          << QStringList{QStringLiteral("Saving settings: Cannot create folder"),
                                                         QStringLiteral("Saving settings: Cannot create folder")};
        // Here the read fails as well, so the load accounts for two messages and the save for the
        // third.
        QTest::newRow("file is a folder") << QString() << QStringLiteral("folder.conf")
                                          << QStringList{QStringLiteral("Load settings, using defaults: Cannot "),
                                                         QStringLiteral("Saving settings: Cannot create file"),
                                                         QStringLiteral("Saving settings: Cannot create file")};
    }
    void unwritable()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, file);
        QFETCH(QStringList, logged);
        const QString path = FDir->filePath(file);
        // Either a plain file stands where the path needs a folder, or a folder stands at the very
        // path of the file.
        if (!blocker.isEmpty())
            writeBytes(FDir->filePath(blocker), QByteArray("not a folder"));
        else
            QVERIFY(QDir().mkpath(path));

        TSettings settings;
        settings.LoadSettings(path);
        // The load must give usable settings, serial number included, even though they cannot be
        // stored.
        QCOMPARE(flags(settings), kDefaultFlags);
        QVERIFY(!settings.FSerialNo.isNull());

        settings.setAutoEject(true);
        settings.SaveSettings(path);
        // The failed save must not undo the change in memory.
        QVERIFY(settings.FAutoEject);
        // Neither attempt may have put a regular file in the way of the blocker or in place of the
        // folder.
        QVERIFY(!QFileInfo(path).isFile());
        verifyLogged(logged);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_Settings.moc"
