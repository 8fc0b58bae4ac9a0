#include "BookXml.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <memory>

// No network, no DTD loading, no entity substitution (so no external entity
// is ever read), and no error text on the console.
namespace {
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kHtmlOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                             | HTML_PARSE_RECOVER;

QString fromXml(const xmlChar *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

// Names of the document compared with our ASCII names, case ignored.
bool sameName(const xmlChar *name, const char *expected)
{
    return name && xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(expected)) == 0;
}

struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using TDoc = std::unique_ptr<xmlDoc, DocDeleter>;

} // namespace

// Fills a head from a parsed tree or from a stream of reader nodes.
struct TBookXmlHeadBuilder
{
    static void fromTree(TBookXmlHead &head, xmlDoc *doc)
    {
        const xmlNode *root = doc ? xmlDocGetRootElement(doc) : nullptr;
        for (const xmlNode *node = root ? root->children : nullptr; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && sameName(node->name, "head")) {
                head.FHasHead = true;
                collect(head, node);
                return;
            }
        }
    }

    // Depth-first below `parent`, a parent before its children.
    static void collect(TBookXmlHead &head, const xmlNode *parent)
    {
        for (const xmlNode *node = parent->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (sameName(node->name, "meta")) {
                TBookXmlHead::TMeta meta;
                for (const xmlAttr *a = node->properties; a; a = a->next) {
                    const bool isName = sameName(a->name, "name");
                    if ((isName && meta.name) || (!isName && (meta.content || !sameName(a->name, "content"))))
                        continue;
                    xmlChar *value = xmlNodeListGetString(node->doc, a->children, 1);
                    (isName ? meta.name : meta.content) = value ? fromXml(value) : QString();
                    xmlFree(value);
                }
                head.FMetas.push_back(std::move(meta));
            }
            collect(head, node);
        }
    }

    static void found(TBookXmlHead &head) { head.FHasHead = true; }

    // One element the reader stands on: a meta element's two attributes.
    static void meta(TBookXmlHead &head, xmlTextReaderPtr reader)
    {
        TBookXmlHead::TMeta meta;
        while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
            const xmlChar *name = xmlTextReaderConstLocalName(reader);
            const bool isName = sameName(name, "name");
            if ((isName && meta.name) || (!isName && (meta.content || !sameName(name, "content"))))
                continue;
            (isName ? meta.name : meta.content) = fromXml(xmlTextReaderConstValue(reader));
        }
        xmlTextReaderMoveToElement(reader);
        head.FMetas.push_back(std::move(meta));
    }
};

namespace {

struct TStreamState
{
    const TBookXmlHead::TReader *read = nullptr;
    bool failed = false;          // the document did not parse as XML
};

int readCallback(void *context, char *buffer, int len)
{
    auto *state = static_cast<TStreamState *>(context);
    try {
        return int((*state->read)(buffer, len));
    } catch (...) {
        state->failed = true;
        return -1;
    }
}

int closeCallback(void *)
{
    return 0;
}

// XML leaves an entity its DTD would declare out of the text; an HTML
// reading of the same document resolves it.
void errorCallback(void *context, xmlErrorPtr error)
{
    auto *state = static_cast<TStreamState *>(context);
    if (!error)
        return;
    if (error->level == XML_ERR_FATAL || error->code == XML_WAR_UNDECLARED_ENTITY
        || error->code == XML_ERR_UNDECLARED_ENTITY)
        state->failed = true;
}

// Streams XML up to the end of the root's `head`; false when the document
// is not well-formed (or names an undeclared entity) before that point.
bool streamXml(TBookXmlHead &head, const TBookXmlHead::TReader &read)
{
    TStreamState state;
    state.read = &read;
    const std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForIO(readCallback, closeCallback, &state, nullptr, nullptr, kXmlOptions), xmlFreeTextReader);
    if (!reader)
        return false;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), errorCallback, &state);
    bool inHead = false;
    int result = 0;
    while (!state.failed && (result = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        if (!inHead) {
            if (type == XML_READER_TYPE_ELEMENT && depth == 1 && sameName(xmlTextReaderConstLocalName(reader.get()), "head")) {
                TBookXmlHeadBuilder::found(head);
                inHead = true;
                if (xmlTextReaderIsEmptyElement(reader.get()))
                    break;
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT && depth == 1) {
            break;
        } else if (type == XML_READER_TYPE_ELEMENT && sameName(xmlTextReaderConstLocalName(reader.get()), "meta")) {
            TBookXmlHeadBuilder::meta(head, reader.get());
        }
    }
    if (state.failed || result < 0)
        return false;
    return true;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

int bomLength(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return 2;
    return 0;
}

TDoc readHtml(const QByteArray &bytes)
{
    QByteArray encoding = DeclaredEncoding(bytes);
    // Undeclared text is UTF-8 when it reads as UTF-8; otherwise the parser
    // goes by the document's own charset meta, or Latin-1.
    if (encoding.isEmpty() && isUtf8(bytes))
        encoding = "UTF-8";
    // The encoding is handed over explicitly, so the mark itself must go:
    // the HTML parser would otherwise take it for text before <html>.
    const int skip = bomLength(bytes);
    const std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> ctxt(htmlNewParserCtxt(), htmlFreeParserCtxt);
    if (!ctxt)
        return nullptr;
    return TDoc(htmlCtxtReadMemory(ctxt.get(), bytes.constData() + skip, int(bytes.size() - skip), nullptr,
                                   encoding.isEmpty() ? nullptr : encoding.constData(), kHtmlOptions));
}

} // namespace

TBookXmlHead TBookXmlHead::ParseStrict(const QByteArray &bytes)
{
    TBookXmlHead head;
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        return head;
    TDoc doc(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr, kXmlOptions));
    if (doc && ctxt->wellFormed)
        TBookXmlHeadBuilder::fromTree(head, doc.get());
    return head;
}

TBookXmlHead TBookXmlHead::ParseLenient(const TReader &read, const std::function<QByteArray()> &readWhole)
{
    TBookXmlHead head;
    if (streamXml(head, read))
        return head;
    head = TBookXmlHead();
    const TDoc doc = readHtml(readWhole());
    TBookXmlHeadBuilder::fromTree(head, doc.get());
    return head;
}

TBookXmlHead TBookXmlHead::ParseLenient(const QByteArray &bytes)
{
    std::int64_t at = 0;
    const TReader read = [&](char *buffer, std::int64_t size) {
        const std::int64_t n = std::min<std::int64_t>(size, bytes.size() - at);
        std::memcpy(buffer, bytes.constData() + at, size_t(n));
        at += n;
        return n;
    };
    return ParseLenient(read, [&bytes] { return bytes; });
}

QString TBookXmlHead::nodeValue(const QString &key) const
{
    for (const TMeta &meta : FMetas) {
        if (meta.name && QString::compare(*meta.name, key, Qt::CaseInsensitive) == 0)
            return meta.content.value_or(QString());
    }
    return {};
}

QByteArray DeclaredEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (bytes.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (bytes.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    if (bytes.startsWith(QByteArray("<\0?\0", 4)))
        return "UTF-16LE";
    if (bytes.startsWith(QByteArray("\0<\0?", 4)))
        return "UTF-16BE";
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression encodingAttribute(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = encodingAttribute.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(2).toLatin1() : QByteArray();
}
