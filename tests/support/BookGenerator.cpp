/*
 * Makes zip archives of small Daisy 2.02 books for tests, and damages finished archives on
 * request. WriteBook turns a TBookSpec into a list of entries: the index files are rendered as
 * text, escaped and encoded, while audio is described only by its size. WriteZip then passes the
 * entries to libzip, which reads the contents when the archive is closed. PatchRecordedSize and
 * SpoilStoredEntry edit the bytes of an archive already on disk, so they must run after the
 * writing. Failures throw std::runtime_error, except in SpoilStoredEntry, which returns false.
 */
#include "BookGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

// Since this never returns, code after a failed check needs no else branch: past `if (!archive)
// fail(...)` the archive is known to be non-null.
[[noreturn]] void fail(const QString &AWhat)
{
    throw std::runtime_error(AWhat.toStdString());
}

// Code points of windows-1252 bytes 0x80..0x9F (0 where the byte is unused).
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte for `c` in a one-byte encoding, or -1 when it has none.
int singleByte(char32_t AC, TTextEncoding AEncoding)
{
    if (AC < 0x80)
        return int(AC);
    // Latin-1 maps every code point up to 0xFF to the same byte, including 0x80..0x9F, which
    // windows-1252 uses for other characters.
    if (AEncoding == TTextEncoding::Latin1)
        return AC <= 0xFF ? int(AC) : -1;
    // From 0xA0 up windows-1252 agrees with Latin-1, so only the bytes 0x80..0x9F need the table.
    if (AC >= 0xA0 && AC <= 0xFF)
        return int(AC);
    // The cast drops the high bits, so U+120AC would be found as U+20AC; the range check below
    // rejects such a hit. U+20AC itself is at index 0 and gives 0x80, U+0178 at index 31 gives
    // 0x9F.
    const auto it = std::find(kCp1252High.begin(), kCp1252High.end(), char16_t(AC));
    if (AC <= 0xFFFF && AC != 0 && it != kCp1252High.end())
        return 0x80 + int(it - kCp1252High.begin());
    return -1;
}

bool representable(char32_t AC, TTextEncoding AEncoding)
{
    return AEncoding == TTextEncoding::Utf8 || AEncoding == TTextEncoding::Utf16LE
           || AEncoding == TTextEncoding::Utf16BE || singleByte(AC, AEncoding) >= 0;
}

QString encodingName(TTextEncoding AEncoding)
{
    // Both UTF-16 orders share one name, because EncodeText starts the text with a byte order mark
    // that tells them apart.
    switch (AEncoding) {
    case TTextEncoding::Utf8:
        return QStringLiteral("utf-8");
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
        return QStringLiteral("UTF-16");
    case TTextEncoding::Latin1:
        return QStringLiteral("iso-8859-1");
    case TTextEncoding::Windows1252:
        return QStringLiteral("windows-1252");
    }
    return {};
}

// An attribute value escaped for XML; characters the encoding cannot hold
// are written as character references.
QString attr(const QString &AValue, TTextEncoding AEncoding)
{
    QString out;
    // Goes by code points rather than QChars, so that a character outside the basic plane can
    // become one reference: a surrogate pair for U+1F600 counts as one character, not as two
    // halves that XML does not allow.
    for (const char32_t c : AValue.toUcs4()) {
        switch (c) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        // Attribute values turn white space into blanks unless it is a reference.
        case '\t':
            out += QStringLiteral("&#9;");
            break;
        case '\n':
            out += QStringLiteral("&#10;");
            break;
        case '\r':
            out += QStringLiteral("&#13;");
            break;
        default:
            // In Latin-1 the euro sign U+20AC has no byte and becomes &#8364;, while in
            // windows-1252 or a Unicode encoding it is kept as it is.
            if (representable(c, AEncoding))
                out += QString::fromUcs4(&c, 1);
            else
                out += QStringLiteral("&#%1;").arg(uint(c));
        }
    }
    return out;
}

QString metaLine(const QString &AName, const std::optional<QString> &AValue, TTextEncoding AEncoding)
{
    // An unset value leaves the whole line out, whereas a set but empty one gives a line with
    // empty content, so a test can have either case.
    if (!AValue)
        return {};
    // The two-string form of arg() fills both places in one pass, so a "%1" inside the value is
    // not taken for a placeholder.
    return QStringLiteral("    <meta name=\"%1\" content=\"%2\" />\r\n").arg(AName, attr(*AValue, AEncoding));
}

QString declaration(const TBookSpec &ASpec)
{
    if (!ASpec.declareEncoding)
        return QStringLiteral("<?xml version=\"1.0\"?>\r\n");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n").arg(encodingName(ASpec.encoding));
}

QByteArray finish(const QString &AText, const TBookSpec &ASpec)
{
    QByteArray bytes = EncodeText(AText, ASpec.encoding);
    // Only UTF-8 gets its mark here; EncodeText has already put one at the start of UTF-16 text,
    // whatever byteOrderMark says.
    if (ASpec.byteOrderMark && ASpec.encoding == TTextEncoding::Utf8)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

QString smilName(int AI)
{
    // Pads to four digits, so 1 gives dtb_0001.smil. The index files and WriteBook both take names
    // from here, which keeps the links and the entries in step.
    return QStringLiteral("dtb_%1.smil").arg(AI, 4, 10, QLatin1Char('0'));
}

QString audioName(int AI)
{
    return QStringLiteral("dtb_%1.mp3").arg(AI, 4, 10, QLatin1Char('0'));
}

QByteArray contentSmil(int AI)
{
    // The ids tie in with NccHtmlBytes: for file 1 the text points at h1 in ncc.html, whose
    // heading links back to t1 in this file. The contents are plain ASCII and stay UTF-8 whatever
    // encoding the book has.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
               "<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" \"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\r\n"
               "<smil>\r\n<head>\r\n    <meta name=\"dc:format\" content=\"Daisy 2.02\" />\r\n"
               "    <layout><region id=\"txtView\" /></layout>\r\n</head>\r\n"
               "<body>\r\n  <seq dur=\"10.0s\">\r\n    <par endsync=\"last\">\r\n"
               "      <text src=\"ncc.html#h%1\" id=\"t%1\" />\r\n"
               "      <audio src=\"%2\" clip-begin=\"npt=0.000s\" clip-end=\"npt=10.000s\" id=\"a%1\" />\r\n"
               "    </par>\r\n  </seq>\r\n</body>\r\n</smil>\r\n")
        .arg(AI)
        .arg(audioName(AI))
        .toUtf8();
}

// Produces `size` bytes of a repeating pattern on demand, so that large
// audio entries never sit in memory.
struct TFillState
{
    qint64 size = 0;
    // Stays between 0 and size; the next read starts here.
    qint64 position = 0;
};

// The source callback that libzip drives by commands: it may ask for the size first, then opens,
// reads until it gets 0 bytes, and closes. Opening rewinds, so the same source can be read again
// from the start.
zip_int64_t fillCallback(void *AUserdata, void *AData, zip_uint64_t ALen, zip_source_cmd_t ACmd)
{
    auto *state = static_cast<TFillState *>(AUserdata);
    switch (ACmd) {
    case ZIP_SOURCE_OPEN:
        state->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At the end of the data this becomes 0, which libzip takes as end of file.
        const qint64 n = std::min<qint64>(qint64(ALen), state->size - state->position);
        auto *out = static_cast<unsigned char *>(AData);
        // Each byte depends on its absolute position alone, so the contents are the same however
        // libzip splits its reads. Positions 0, 1 and 2 give 0, 17 and 33, and the pattern repeats
        // every 2048 bytes.
        for (qint64 i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(((state->position + i) * 131 + 7) >> 3);
        state->position += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(AData);
        zip_stat_init(st);
        st->size = zip_uint64_t(state->size);
        // Only the fields flagged in valid are read by libzip; the size is the one thing known
        // beforehand.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    // The source owns its state and gives it up here, so WriteZip deletes the state itself only
    // when no source was created.
    case ZIP_SOURCE_FREE:
        delete state;
        return 0;
    // Seeking is not among the commands, so libzip reads the data from front to back. The -1 ends
    // the argument list.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace

QByteArray EncodeText(const QString &AText, TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::Utf8:
        return AText.toUtf8();
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        const bool little = AEncoding == TTextEncoding::Utf16LE;
        QByteArray out = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        // Works on UTF-16 code units, so surrogate pairs pass through as two units, each in the
        // chosen byte order: U+00E5 is E5 00 in little endian and 00 E5 in big endian.
        for (const QChar c : AText) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(little ? lo : hi).append(little ? hi : lo);
        }
        return out;
    }
    case TTextEncoding::Latin1:
    case TTextEncoding::Windows1252: {
        QByteArray out;
        for (const char32_t c : AText.toUcs4()) {
            const int b = singleByte(c, AEncoding);
            // Values that went through attr() for the same encoding never end up as '?', since
            // such characters are references by then; text passed in directly can.
            out.append(b >= 0 ? char(b) : '?');
        }
        return out;
    }
    }
    return {};
}

QByteArray MasterSmilBytes(const TBookSpec &ASpec)
{
    // Bytes given in the spec are used untouched, with no encoding or mark added. Empty bytes mean
    // "not given", so an empty master.smil cannot be asked for this way.
    if (!ASpec.masterSmilBytes.isEmpty())
        return ASpec.masterSmilBytes;
    QString text = declaration(ASpec);
    text += QStringLiteral("<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" "
                           "\"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\r\n<smil>\r\n<head>\r\n");
    text += metaLine(QStringLiteral("dc:format"), QStringLiteral("Daisy 2.02"), ASpec.encoding);
    text += metaLine(QStringLiteral("dc:identifier"), ASpec.identifier, ASpec.encoding);
    text += metaLine(QStringLiteral("dc:title"), ASpec.title, ASpec.encoding);
    text += QStringLiteral("    <layout><region id=\"txtView\" /></layout>\r\n</head>\r\n<body>\r\n");
    for (int i = 1; i <= ASpec.audioFiles; ++i)
        text += QStringLiteral("    <ref src=\"%1\" id=\"ref%2\" />\r\n").arg(smilName(i)).arg(i);
    text += QStringLiteral("</body>\r\n</smil>\r\n");
    return finish(text, ASpec);
}

QByteArray NccHtmlBytes(const TBookSpec &ASpec)
{
    if (!ASpec.nccBytes.isEmpty())
        return ASpec.nccBytes;
    QString text = declaration(ASpec);
    text += QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n");
    // The title element is written even when the book has no title, and is then empty, while the
    // dc:title line below is left out.
    text += QStringLiteral("    <title>%1</title>\r\n").arg(attr(ASpec.title.value_or(QString()), ASpec.encoding));
    text += metaLine(QStringLiteral("dc:format"), QStringLiteral("Daisy 2.02"), ASpec.encoding);
    text += metaLine(QStringLiteral("dc:identifier"), ASpec.identifier, ASpec.encoding);
    text += metaLine(QStringLiteral("dc:title"), ASpec.title, ASpec.encoding);
    text += metaLine(QStringLiteral("dc:creator"), ASpec.author, ASpec.encoding);
    text += metaLine(QStringLiteral("dc:description"), ASpec.description, ASpec.encoding);
    text += metaLine(QStringLiteral("ncc:narrator"), ASpec.narrator, ASpec.encoding);
    text += metaLine(QStringLiteral("ncc:revisionDate"), ASpec.revisionDate, ASpec.encoding);
    text += metaLine(QStringLiteral("ncc:charset"), encodingName(ASpec.encoding), ASpec.encoding);
    text += QStringLiteral("</head>\r\n<body>\r\n");
    // The number fills every %1 before the file name fills %2, so the first heading has id h1 and
    // links to dtb_0001.smil#t1.
    for (int i = 1; i <= ASpec.audioFiles; ++i)
        text += QStringLiteral("<h1 class=\"title\" id=\"h%1\"><a href=\"%2#t%1\">Del %1</a></h1>\r\n")
                    .arg(i)
                    .arg(smilName(i));
    text += QStringLiteral("</body>\r\n</html>\r\n");
    return finish(text, ASpec);
}

void WriteBook(const QString &AZipPath, const TBookSpec &ASpec)
{
    const QString prefix = ASpec.folder.isEmpty() ? QString() : ASpec.folder + QLatin1Char('/');
    // Upper case applies to master.smil and ncc.html only; the folder and the dtb_ files keep
    // their spelling, as do the links inside the index files.
    const auto named = [&](const QString &ALower) {
        return prefix + (ASpec.upperCaseNames ? ALower.toUpper() : ALower);
    };
    QList<TZipEntry> entries;
    if (!ASpec.folder.isEmpty())
        entries.append({prefix, {}, -1, true, true});
    if (ASpec.withMasterSmil)
        entries.append({named(QStringLiteral("master.smil")), MasterSmilBytes(ASpec)});
    if (ASpec.withNcc)
        entries.append({named(QStringLiteral("ncc.html")), NccHtmlBytes(ASpec)});
    for (int i = 1; i <= ASpec.audioFiles; ++i) {
        entries.append({prefix + smilName(i), contentSmil(i)});
        // Audio carries no data, only a size that fillCallback turns into bytes while the archive
        // is written, and it is stored without compression.
        entries.append({prefix + audioName(i), {}, ASpec.audioSize, false, false});
    }
    // Extra entries come last, and WriteZip overwrites on equal names, so an extra file named like
    // a generated one takes its place.
    entries.append(ASpec.extraEntries);
    WriteZip(AZipPath, entries);
}

void WriteZip(const QString &AZipPath, const QList<TZipEntry> &AEntries)
{
    // QFile::rename does not replace an existing file, so the old archive has to go first; it is
    // gone even if the writing fails later.
    QFile::remove(AZipPath);
    // libzip writes into a temporary file named after the archive with a
    // suffix (".XXXXXX.part" in libzip 1.11), which a name near the 255-byte
    // limit cannot take: it writes under a short name, renamed at the end.
    // The short name is a temporary file's, removed again before libzip
    // writes: libzip replaces the file at its end, which Windows refuses
    // while a QTemporaryFile still owns it.
    QString partPath;
    {
        QTemporaryFile part(QFileInfo(AZipPath).dir().filePath(QStringLiteral("XXXXXX.zip-part")));
        if (!part.open())
            fail(QStringLiteral("cannot create a file beside %1").arg(AZipPath));
        partPath = part.fileName();
    }
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(partPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        fail(QStringLiteral("cannot create %1 (libzip error %2)").arg(AZipPath).arg(error));
    // The message is copied before the discard, because zip_strerror returns text that belongs to
    // the archive.
    const auto abandon = [&](const QString &AWhat) {
        const QString message = AWhat + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(message);
    };
    for (const TZipEntry &entry : AEntries) {
        const QByteArray name = entry.name.toUtf8();
        if (entry.directory) {
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                abandon(entry.name);
            continue;
        }
        zip_source_t *source = nullptr;
        if (entry.fillSize >= 0) {
            auto *state = new TFillState{entry.fillSize, 0};
            source = zip_source_function(archive, fillCallback, state);
            if (!source)
                delete state;
        } else {
            // libzip reads the buffer only at zip_close; it gets its own copy.
            void *copy = std::malloc(std::max<size_t>(1, size_t(entry.data.size())));
            // An entry without data still allocates one byte, as malloc(0) may return null; the
            // length given to libzip remains 0.
            std::memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
            // The final 1 makes libzip release the buffer with free(), which is why it comes from
            // malloc and not from new.
            source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
            if (!source)
                std::free(copy);
        }
        if (!source)
            abandon(entry.name);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // The archive takes over the source only when the add succeeds, so after a failure it must
        // be freed here, which also releases the buffer or the fill state behind it.
        if (index < 0) {
            zip_source_free(source);
            abandon(entry.name);
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0)
            < 0)
            abandon(entry.name);
    }
    // Here libzip reads the sources, compresses and writes, so errors in the contents show up only
    // now. A failed close leaves the archive open, so abandon() can still read its error and
    // discard it.
    if (zip_close(archive) < 0)
        abandon(QStringLiteral("closing %1").arg(AZipPath));
    if (!QFile::rename(partPath, AZipPath)) {
        QFile::remove(partPath);
        fail(QStringLiteral("cannot rename %1 to %2").arg(partPath, AZipPath));
    }
}

void ZipFolder(const QString &AZipPath, const QString &AFolder)
{
    QList<TZipEntry> entries;
    const QDir dir(AFolder);
    // Takes the files directly in the folder, sorted by name, and does not descend into
    // subfolders; entries get the bare file name.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(info.filePath()));
        entries.append({info.fileName(), file.readAll()});
    }
    WriteZip(AZipPath, entries);
}

void PatchRecordedSize(const QString &AZipPath, const QString &AEntryName, quint32 ASize)
{
    QFile file(AZipPath);
    if (!file.open(QIODevice::ReadWrite))
        fail(QStringLiteral("cannot open %1").arg(AZipPath));
    QByteArray bytes = file.readAll();
    const QByteArray name = AEntryName.toUtf8();
    // Reads a little-endian number, so the bytes 08 00 give 8. The uchar casts keep bytes from
    // 0x80 up from turning negative.
    const auto u16 = [&](qsizetype AAt) { return quint16(uchar(bytes[AAt])) | quint16(uchar(bytes[AAt + 1])) << 8; };
    // Central directory headers begin with this signature, and have 46 fixed bytes before the
    // name, with its length at offset 28 and the uncompressed size at offset 24. The local header
    // of the entry is left alone, so the two records differ afterwards.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        if (at + 46 > bytes.size())
            break;
        const int nameLength = u16(at + 28);
        // The name must match in full, folder included. mid() stops at the end of the data, so a
        // length that reaches too far just fails to match.
        if (bytes.mid(at + 46, nameLength) != name)
            continue;
        // Lowest byte first: 0x00012345 is written as 45 23 01 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + i] = char((ASize >> (8 * i)) & 0xFF);
        file.seek(0);
        file.write(bytes);
        return;
    }
    fail(QStringLiteral("no central directory entry %1 in %2").arg(AEntryName, AZipPath));
}

void WriteBookTitledById(const QString &AZipPath, const QString &AId, int AAudioFiles, qint64 AAudioSize)
{
    TBookSpec spec;
    spec.identifier = AId;
    spec.title = AId;
    spec.audioFiles = AAudioFiles;
    spec.audioSize = AAudioSize;
    WriteBook(AZipPath, spec);
}

void WriteNumberedBooks(const QString &AFolder, int ACount)
{
    for (int i = 0; i < ACount; ++i) {
        TBookSpec spec;
        // The first book is bok000.zip with id CA10000 and title "Bok nummer 0", so ids, titles
        // and file names all differ within a folder.
        spec.identifier = QStringLiteral("CA%1").arg(10000 + i);
        spec.title = QStringLiteral("Bok nummer %1").arg(i);
        spec.audioFiles = 4;
        spec.audioSize = 2000;
        WriteBook(QDir(AFolder).filePath(QStringLiteral("bok%1.zip").arg(i, 3, 10, QLatin1Char('0'))), spec);
    }
}

bool SpoilStoredEntry(const QString &AZipPath, const QByteArray &AMarker)
{
    QFile file(AZipPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(AMarker);
    // Ten bytes past the end of the marker: a 5-byte marker found at 100 spoils byte 115. The
    // marker has to be readable in the archive, so the entry must be stored, not deflated.
    const qsizetype spoilt = at + AMarker.size() + 10;
    if (at < 0 || spoilt >= bytes.size())
        return false;
    // XOR with a nonzero value always changes the byte, so the contents no longer fit the recorded
    // checksum, while the file keeps its length.
    bytes[spoilt] = char(bytes[spoilt] ^ 0x55);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
