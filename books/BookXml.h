// The metadata head of a book's XML files (master.smil, ncc.html): parsing
// without network access or external entities, and the meta lookup by key.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TBookXmlHead
{
public:
    // Gives up to `size` bytes of the document and returns how many, 0 at
    // its end; may raise.
    using TReader = std::function<std::int64_t(char *ABuffer, std::int64_t ASize)>;

    // Opens the document anew for a second reading.
    using TReopen = std::function<TReader()>;

    // Every parse keeps only the meta elements whose name is one of `keys`
    // (compared without regard to case), the first of each; with no keys,
    // every meta element. A named HTML entity that the document uses
    // without declaring it ("&auml;" in a file that names the SMIL or XHTML
    // DTD, which is never loaded) reads as its character.

    // Parses the whole document as XML; a document that is not well-formed
    // gives a head without values.
    static TBookXmlHead ParseStrict(const QByteArray &ABytes, const QStringList &AKeys = {});

    // Reads XML only as far as the end of `head`, so that the size of the
    // body costs nothing. When the document is not well-formed XML up to
    // there (HTML entities, unclosed elements), the document is read again
    // from `reopen` through the HTML parser, again only up to the end of its
    // head, so a huge body or a flood of meta elements costs little.
    static TBookXmlHead ParseLenient(const TReader &ARead, const TReopen &AReopen, const QStringList &AKeys = {});
    static TBookXmlHead ParseLenient(const QByteArray &ABytes, const QStringList &AKeys = {});

    // True when the document's root has a `head` child.
    bool HasHead() const { return FHasHead; }

    // The "content" attribute of the first `meta` element below `head`, in
    // document order, whose "name" attribute equals `key`; names and the key
    // are compared without regard to case. Empty when there is none.
    QString nodeValue(const QString &AKey) const;

private:
    struct TMeta
    {
        std::optional<QString> name;
        std::optional<QString> content;
    };

    friend struct TBookXmlHeadBuilder;
    // Keeps `meta` when it is wanted and its key not yet kept; true once
    // every wanted key has a value (the rest of the head can be skipped).
    bool add(TMeta AMeta);
    QStringList FKeys;
    bool FHasHead = false;
    std::vector<TMeta> FMetas; // every meta element below head, in document order
};

// The encoding a document names by its byte-order mark or its XML
// declaration, or an empty text when it names none.
QByteArray DeclaredEncoding(const QByteArray &ABytes);
