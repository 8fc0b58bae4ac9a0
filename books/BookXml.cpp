#include "BookXml.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

// No network, no DTD loading, no entity substitution (so no external entity
// is ever read), and no error text on the console.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kHtmlOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                             | HTML_PARSE_RECOVER;

QString fromXml(const xmlChar *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

bool sameName(const xmlChar *name, const char *expected)
{
    return name && QString::compare(fromXml(name), QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

bool isElement(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && sameName(node->name, name);
}

// The value of the attribute `name` (case ignored), or nullopt without one.
std::optional<QString> attribute(const xmlNode *element, const char *name)
{
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        if (!sameName(a->name, name))
            continue;
        xmlChar *value = xmlNodeListGetString(element->doc, a->children, 1);
        QString result = value ? fromXml(value) : QString();
        xmlFree(value);
        return result;
    }
    return std::nullopt;
}

// Depth-first search below `parent` (a parent before its children).
const xmlNode *findMeta(const xmlNode *parent, const QString &key)
{
    for (const xmlNode *node = parent->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(node, "meta")) {
            const std::optional<QString> name = attribute(node, "name");
            if (name && QString::compare(*name, key, Qt::CaseInsensitive) == 0)
                return node;
        }
        if (const xmlNode *found = findMeta(node, key))
            return found;
    }
    return nullptr;
}

// A well-formed XML document, or null. `clean` tells whether the parser
// met no undeclared entity (which XML leaves out of the text, but which an
// HTML reading of the same document resolves).
xmlDoc *readXml(const QByteArray &bytes, bool *clean)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    xmlDoc *doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, kXmlOptions);
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (clean)
        *clean = doc && ctxt->valid;
    xmlFreeParserCtxt(ctxt);
    return doc;
}

int bomLength(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return 2;
    return 0;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

xmlDoc *readHtml(const QByteArray &bytes)
{
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    QByteArray encoding = DeclaredEncoding(bytes);
    // Undeclared text is UTF-8 when it reads as UTF-8; otherwise the parser
    // goes by the document's own charset meta, or Latin-1.
    if (encoding.isEmpty() && isUtf8(bytes))
        encoding = "UTF-8";
    // The encoding is handed over explicitly, so the mark itself must go:
    // the HTML parser would otherwise take it for text before <html>.
    const int skip = bomLength(bytes);
    xmlDoc *doc = htmlCtxtReadMemory(ctxt, bytes.constData() + skip, int(bytes.size() - skip), nullptr,
                                     encoding.isEmpty() ? nullptr : encoding.constData(), kHtmlOptions);
    htmlFreeParserCtxt(ctxt);
    return doc;
}

} // namespace

void TBookXmlHead::DocDeleter::operator()(_xmlDoc *doc) const
{
    xmlFreeDoc(doc);
}

void TBookXmlHead::adopt(_xmlDoc *doc)
{
    if (!doc)
        return;
    FDoc.reset(doc, DocDeleter());
    xmlNode *root = xmlDocGetRootElement(doc);
    for (xmlNode *node = root ? root->children : nullptr; node; node = node->next) {
        if (isElement(node, "head")) {
            FHead = node;
            break;
        }
    }
}

TBookXmlHead TBookXmlHead::ParseStrict(const QByteArray &bytes)
{
    TBookXmlHead head;
    head.adopt(readXml(bytes, nullptr));
    return head;
}

TBookXmlHead TBookXmlHead::ParseLenient(const QByteArray &bytes)
{
    TBookXmlHead head;
    bool clean = false;
    xmlDoc *doc = readXml(bytes, &clean);
    if (doc && !clean) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    head.adopt(doc ? doc : readHtml(bytes));
    return head;
}

QString TBookXmlHead::nodeValue(const QString &key) const
{
    if (!FHead)
        return {};
    const xmlNode *meta = findMeta(FHead, key);
    if (!meta)
        return {};
    return attribute(meta, "content").value_or(QString());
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
