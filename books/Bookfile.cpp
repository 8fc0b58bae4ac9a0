#include "Bookfile.h"

#include "BookXml.h"
#include "RevisionDate.h"

#include <cstdint>
#include <memory>

EBookFileMasterSmilNotFoundException::EBookFileMasterSmilNotFoundException()
    : std::runtime_error("master.smil not found")
{
}

void TBookfile::setFileName(const QString &AFileName)
{
    FFileName = AFileName;
    FId.clear();
    FTitle.clear();
    FAuthor.clear();
    FNarrator.clear();
    FDescription.clear();
    FRevisionDate = QDate();
    FUncompressedSize = 0;

    if (!FZip)
        FZip = std::make_unique<TZipDirectory>();
    FZip->Open(AFileName);
    // Closed whatever happens below; the reader object itself stays.
    struct CloseAtEnd
    {
        TZipDirectory &zip;
        ~CloseAtEnd() { zip.Close(); }
    } closeAtEnd{*FZip};

    const std::optional<std::size_t> master = FZip->Locate("master.smil");
    if (!master)
        throw EBookFileMasterSmilNotFoundException();

    try {
        const TBookXmlHead head = TBookXmlHead::ParseStrict(
            FZip->ReadEntry(*master, MaxXmlEntrySize), {QStringLiteral("dc:identifier"), QStringLiteral("dc:title")});
        FId = head.nodeValue(QStringLiteral("dc:identifier"));
        FTitle = head.nodeValue(QStringLiteral("dc:title"));
    } catch (const std::exception &) {
        // An unreadable master.smil leaves identifier and title empty.
    }

    for (const TZipDirectory::TRecord &record : FZip->Records()) {
        // Saturates instead of wrapping on absurd recorded sizes.
        const std::uint64_t size = record.size;
        const std::uint64_t room = std::uint64_t(INT64_MAX - FUncompressedSize);
        FUncompressedSize = size > room ? INT64_MAX : FUncompressedSize + std::int64_t(size);
    }

    const std::optional<std::size_t> ncc = FZip->Locate("ncc.html");
    if (!ncc)
        return;
    try {
        // Read only as far as the head, also by the HTML parser that takes
        // over when the document is not well-formed XML: the body of a large
        // book's ncc.html is never decompressed.
        const TBookXmlHead::TReopen open = [index = *ncc] {
            auto stream = std::make_shared<TZipDirectory::TEntryStream>(*FZip, index, MaxXmlEntrySize);
            return TBookXmlHead::TReader(
                [stream](char *ABuffer, std::int64_t ASize) { return stream->Read(ABuffer, ASize); });
        };
        const TBookXmlHead head = TBookXmlHead::ParseLenient(
            open(), open,
            {QStringLiteral("ncc:revisionDate"), QStringLiteral("dc:description"), QStringLiteral("dc:creator"),
             QStringLiteral("ncc:narrator")});
        FRevisionDate = ParseRevisionDate(head.nodeValue(QStringLiteral("ncc:revisionDate")));
        FDescription = head.nodeValue(QStringLiteral("dc:description"));
        FAuthor = head.nodeValue(QStringLiteral("dc:creator"));
        FNarrator = head.nodeValue(QStringLiteral("ncc:narrator"));
    } catch (const std::exception &) {
        // An unreadable ncc.html leaves the fields it had not reached empty.
    }
}
