// The metadata head of a book's XML files (master.smil, ncc.html): parsing
// without network access or external entities, and the meta lookup by key.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct _xmlDoc;
struct _xmlNode;

class TBookXmlHead
{
public:
    // Parses a well-formed XML document; a document that is not well-formed
    // gives a head without values.
    static TBookXmlHead ParseStrict(const QByteArray &bytes);

    // Parses XML first and falls back to the HTML parser when the document
    // is not well-formed XML (HTML entities, unclosed elements).
    static TBookXmlHead ParseLenient(const QByteArray &bytes);

    // True when a document was parsed and its root has a `head` child.
    bool HasHead() const { return FHead != nullptr; }

    // The "content" attribute of the first `meta` element below `head`, in
    // document order, whose "name" attribute equals `key`; names and the key
    // are compared without regard to case. Empty when there is none.
    QString nodeValue(const QString &key) const;

private:
    struct DocDeleter
    {
        void operator()(_xmlDoc *doc) const;
    };

    void adopt(_xmlDoc *doc);

    std::shared_ptr<_xmlDoc> FDoc;
    _xmlNode *FHead = nullptr;
};

// The encoding a document names by its byte-order mark or its XML
// declaration, or an empty text when it names none.
QByteArray DeclaredEncoding(const QByteArray &bytes);
