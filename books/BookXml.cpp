#include "BookXml.h"

#include "XmlEncodings.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

// No network, no DTD loading, no entity substitution (so no external entity
// is ever read), and no error text on the console.
namespace {
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kHtmlOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;

QString fromXml(const xmlChar *AText)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(AText));
}

// Names of the document compared with our ASCII names, case ignored.
bool sameName(const xmlChar *AName, const char *AExpected)
{
    return AName && xmlStrcasecmp(AName, reinterpret_cast<const xmlChar *>(AExpected)) == 0;
}

} // namespace

// An attribute's value with its entity references resolved: those the
// document declares by their text, and undeclared ones (the DTD a book
// names is never loaded) by the HTML entity of that name.
static QString attributeText(xmlDoc *ADoc, const xmlNode *AChildren)
{
    QString text;
    for (const xmlNode *n = AChildren; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && n->content) {
            text += fromXml(n->content);
        } else if (n->type == XML_ENTITY_REF_NODE) {
            const xmlEntity *declared = xmlGetDocEntity(ADoc, n->name);
            if (declared && declared->etype == XML_INTERNAL_GENERAL_ENTITY && declared->content)
                text += fromXml(declared->content);
            else if (const htmlEntityDesc *html = htmlEntityLookup(n->name))
                text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&html->value), 1);
        }
    }
    return text;
}

// Fills a head from the parsers' element events.
struct TBookXmlHeadBuilder
{
    static void found(TBookXmlHead &AHead) { AHead.FHasHead = true; }

    // A meta element of the XML reading: its attributes as the push parser
    // gives them (localname, prefix, URI, value, value end; five per
    // attribute), entity references in the values resolved.
    static bool meta(TBookXmlHead &AHead, xmlDoc *ADoc, int ACount, const xmlChar **AAttributes)
    {
        TBookXmlHead::TMeta meta;
        for (int i = 0; i < ACount; ++i) {
            const xmlChar **a = AAttributes + 5 * i;
            const bool isName = sameName(a[0], "name");
            if ((isName && meta.name) || (!isName && (meta.content || !sameName(a[0], "content"))))
                continue;
            xmlNode *nodes = xmlStringLenGetNodeList(ADoc, a[3], int(a[4] - a[3]));
            (isName ? meta.name : meta.content) = attributeText(ADoc, nodes);
            xmlFreeNodeList(nodes);
        }
        return AHead.add(std::move(meta));
    }

    // A meta element of the HTML reading, its attributes as the parser
    // gives them (entities resolved): name, value, name, value, ..., null.
    static bool meta(TBookXmlHead &AHead, const xmlChar **AAttributes)
    {
        TBookXmlHead::TMeta meta;
        for (const xmlChar **a = AAttributes; a && a[0]; a += 2) {
            const bool isName = sameName(a[0], "name");
            if ((isName && meta.name) || (!isName && (meta.content || !sameName(a[0], "content"))))
                continue;
            (isName ? meta.name : meta.content) = a[1] ? fromXml(a[1]) : QString();
        }
        return AHead.add(std::move(meta));
    }
};

namespace {

constexpr std::int64_t kChunk = 64 * 1024;

// Fills `chunk` with the next kChunk bytes (fewer only at the end), however
// the source hands them over: the parsers convert and look ahead a piece at
// a time, so the same pieces give the same outcome.
void fill(QByteArray &AChunk, const TBookXmlHead::TReader &ARead)
{
    AChunk.resize(qsizetype(kChunk));
    qsizetype have = 0;
    while (have < kChunk) {
        const std::int64_t n = ARead(AChunk.data() + have, kChunk - have);
        if (n <= 0)
            break;
        have += qsizetype(n);
    }
    AChunk.truncate(have);
}

// The XML reading: a push parser fed piece by piece whose element events
// collect the head's meta elements and stop the parse at the end of the
// head. Nothing after the head is parsed, so what follows it (an HTML
// entity, a stray control character in the body) never decides the
// outcome, however the document is cut into pieces.
struct TXmlHeadState
{
    TBookXmlHead *head = nullptr;
    int depth = 0; // of the next element: the root is 0
    bool inHead = false;
    bool done = false;     // the head ended, or every wanted key has a value
    bool failed = false;   // not well-formed (or an undeclared entity) before that
    bool toTheEnd = false; // the whole document is parsed (strict reading)
};

TXmlHeadState *xmlState(void *AContext)
{
    return static_cast<TXmlHeadState *>(static_cast<xmlParserCtxtPtr>(AContext)->_private);
}

void xmlStart(void *AContext, const xmlChar *ALocalname, const xmlChar *, const xmlChar *, int, const xmlChar **,
              int AAttributeCount, int, const xmlChar **AAttributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(AContext);
    TXmlHeadState *state = xmlState(AContext);
    const int level = state->depth++;
    if (state->done || state->failed)
        return;
    if (!state->inHead) {
        if (level == 1 && sameName(ALocalname, "head")) {
            TBookXmlHeadBuilder::found(*state->head);
            state->inHead = true;
        }
    } else if (sameName(ALocalname, "meta")) {
        if (TBookXmlHeadBuilder::meta(*state->head, ctxt->myDoc, AAttributeCount, AAttributes)) {
            state->done = true;
            if (!state->toTheEnd)
                xmlStopParser(ctxt);
        }
    }
}

void xmlEnd(void *AContext, const xmlChar *, const xmlChar *, const xmlChar *)
{
    TXmlHeadState *state = xmlState(AContext);
    const int level = --state->depth;
    if (state->inHead && !state->done && !state->failed && level == 1) {
        state->done = true;
        if (!state->toTheEnd)
            xmlStopParser(static_cast<xmlParserCtxtPtr>(AContext));
    }
}

void xmlIgnoreProblem(void *, xmlErrorPtr) {}

// XML leaves an entity its DTD would declare out of the text; an HTML
// reading of the same document resolves it.
void xmlProblem(void *AContext, xmlErrorPtr AError)
{
    TXmlHeadState *state = xmlState(AContext);
    if (!AError || state->done)
        return;
    if (AError->level == XML_ERR_FATAL || AError->code == XML_WAR_UNDECLARED_ENTITY
        || AError->code == XML_ERR_UNDECLARED_ENTITY) {
        state->failed = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(AContext));
    }
}

// Leaves only the element events of a SAX handler, with AProblem for the
// errors: nothing else builds a tree or text, and the default handlers
// that stay keep the document's own entity declarations.
void keepOnlyElementEvents(xmlSAXHandler &ASax, xmlStructuredErrorFunc AProblem)
{
    ASax.startElementNs = xmlStart;
    ASax.endElementNs = xmlEnd;
    ASax.characters = nullptr;
    ASax.ignorableWhitespace = nullptr;
    ASax.cdataBlock = nullptr;
    ASax.comment = nullptr;
    ASax.processingInstruction = nullptr;
    ASax.reference = nullptr;
    ASax.warning = nullptr;
    ASax.error = nullptr;
    ASax.fatalError = nullptr;
    ASax.serror = AProblem;
}

// Frees an XML parser's context with any document it built.
struct TXmlParserCtxtFree
{
    void operator()(xmlParserCtxtPtr ACtxt) const
    {
        if (ACtxt->myDoc)
            xmlFreeDoc(ACtxt->myDoc);
        xmlFreeParserCtxt(ACtxt);
    }
};
using TXmlParserCtxtOwner = std::unique_ptr<xmlParserCtxt, TXmlParserCtxtFree>;

// Parses XML up to the end of the root's `head`; false when the document is
// not well-formed (or names an undeclared entity) before that point.
bool streamXml(TBookXmlHead &AHead, const TBookXmlHead::TReader &ARead)
{
    QByteArray chunk;
    try {
        fill(chunk, ARead);
    } catch (...) {
        return false;
    }

    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    keepOnlyElementEvents(sax, xmlProblem);

    TXmlHeadState state;
    state.head = &AHead;
    const TXmlParserCtxtOwner ctxt(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
    if (!ctxt)
        return false;
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), kXmlOptions);
    try {
        while (!state.done && !state.failed && !chunk.isEmpty()) {
            xmlParseChunk(ctxt.get(), chunk.constData(), int(chunk.size()), 0);
            if (state.done || state.failed)
                break;
            fill(chunk, ARead);
        }
    } catch (...) {
        return false;
    }
    if (!state.done && !state.failed)
        xmlParseChunk(ctxt.get(), nullptr, 0, 1);
    return !state.failed && (state.done || ctxt->wellFormed);
}

bool isUtf8(const QByteArray &ABytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(ABytes);
    return !decoder.hasError();
}

int bomLength(const QByteArray &ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (ABytes.startsWith("\xFF\xFE") || ABytes.startsWith("\xFE\xFF"))
        return 2;
    return 0;
}

// The HTML reading: a push parser fed piece by piece, whose element events
// collect the head's meta elements and stop the parse at the end of the
// head (or the start of the body), so the body is never read.
struct THtmlHeadState
{
    TBookXmlHead *head = nullptr;
    htmlParserCtxtPtr ctxt = nullptr;
    bool done = false;
};

void htmlStart(void *AContext, const xmlChar *AName, const xmlChar **AAttributes)
{
    auto *ctxt = static_cast<htmlParserCtxtPtr>(AContext);
    auto *state = static_cast<THtmlHeadState *>(ctxt->_private);
    if (state->done)
        return;
    if (sameName(AName, "head")) {
        TBookXmlHeadBuilder::found(*state->head);
    } else if (sameName(AName, "body")) {
        state->done = true;
    } else if (sameName(AName, "meta")) {
        if (TBookXmlHeadBuilder::meta(*state->head, AAttributes))
            state->done = true;
    }
    if (state->done)
        xmlStopParser(ctxt);
}

void htmlEnd(void *AContext, const xmlChar *AName)
{
    auto *ctxt = static_cast<htmlParserCtxtPtr>(AContext);
    auto *state = static_cast<THtmlHeadState *>(ctxt->_private);
    if (!state->done && sameName(AName, "head")) {
        state->done = true;
        xmlStopParser(ctxt);
    }
}

// Whether the text reads as UTF-8, allowing a character cut at its end.
bool isUtf8Prefix(const QByteArray &ABytes)
{
    for (int cut = 0; cut < 4 && cut <= ABytes.size(); ++cut) {
        if (isUtf8(ABytes.left(ABytes.size() - cut)))
            return true;
    }
    return false;
}

void readHtmlHead(TBookXmlHead &AHead, const TBookXmlHead::TReader &ARead)
{
    QByteArray chunk;
    fill(chunk, ARead);

    QByteArray encoding = DeclaredEncoding(chunk);
    // Undeclared text is UTF-8 when it reads as UTF-8; otherwise the parser
    // goes by the document's own charset meta, or Latin-1.
    if (encoding.isEmpty() && isUtf8Prefix(chunk))
        encoding = "UTF-8";
    // The encoding is handed over explicitly, so the mark itself must go:
    // the HTML parser would otherwise take it for text before <html>.
    chunk.remove(0, bomLength(chunk));

    htmlSAXHandler sax{};
    sax.startElement = htmlStart;
    sax.endElement = htmlEnd;
    THtmlHeadState state;
    state.head = &AHead;
    const std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> ctxt(
        htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE), htmlFreeParserCtxt);
    if (!ctxt)
        return;
    state.ctxt = ctxt.get();
    ctxt->_private = &state;
    htmlCtxtUseOptions(ctxt.get(), kHtmlOptions);
    if (!encoding.isEmpty()) {
        if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.constData()))
            xmlSwitchToEncoding(ctxt.get(), handler);
    }
    while (!state.done && !chunk.isEmpty()) {
        htmlParseChunk(ctxt.get(), chunk.constData(), int(chunk.size()), 0);
        fill(chunk, ARead);
    }
    if (!state.done)
        htmlParseChunk(ctxt.get(), nullptr, 0, 1);
}

} // namespace

bool TBookXmlHead::add(TMeta AMeta)
{
    if (FKeys.isEmpty()) {
        FMetas.push_back(std::move(AMeta));
        return false;
    }
    if (!AMeta.name || !FKeys.contains(*AMeta.name, Qt::CaseInsensitive)
        || std::any_of(FMetas.begin(), FMetas.end(), [&](const TMeta &AKept) {
               return QString::compare(*AKept.name, *AMeta.name, Qt::CaseInsensitive) == 0;
           }))
        return false;
    FMetas.push_back(std::move(AMeta));
    return FMetas.size() == size_t(FKeys.size());
}

namespace {

// The parser drops a reference to an entity that nothing declares (the DTD
// a book names is never loaded), so before parsing each such reference to a
// named HTML entity becomes a character reference: "&auml;" reads "ä".
QByteArray withHtmlEntitiesAsCharacters(const QByteArray &ABytes)
{
    static const char *const xmlOwn[] = {"amp", "lt", "gt", "quot", "apos"};
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype at = ABytes.indexOf('&'); at >= 0; at = ABytes.indexOf('&', at + 1)) {
        qsizetype end = at + 1;
        while (end < ABytes.size() && end - at <= 32 && std::isalnum(static_cast<unsigned char>(ABytes.at(end))))
            ++end;
        if (end == at + 1 || end >= ABytes.size() || ABytes.at(end) != ';')
            continue;
        const QByteArray name = ABytes.mid(at + 1, end - at - 1);
        if (std::any_of(std::begin(xmlOwn), std::end(xmlOwn), [&](const char *AOwn) { return name == AOwn; }))
            continue;
        const htmlEntityDesc *html = htmlEntityLookup(reinterpret_cast<const xmlChar *>(name.constData()));
        if (!html || ABytes.contains("<!ENTITY " + name))
            continue;
        out += ABytes.mid(copied, at - copied) + "&#" + QByteArray::number(html->value) + ';';
        copied = end + 1;
    }
    if (copied == 0)
        return ABytes;
    return out + ABytes.mid(copied);
}

} // namespace

TBookXmlHead TBookXmlHead::ParseStrict(const QByteArray &ASource, const QStringList &AKeys)
{
    EnsureXmlEncodings();
    const QByteArray bytes = withHtmlEntitiesAsCharacters(ASource);
    TBookXmlHead head;
    head.FKeys = AKeys;
    // The whole document is parsed, for its well-formedness, but no tree is
    // built: the element events collect the meta elements of the root's
    // first head, in document order, as a walk of the tree would; the
    // default handlers keep the document's own entity declarations.
    const TXmlParserCtxtOwner ctxt(xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size())));
    if (!ctxt)
        return head;
    keepOnlyElementEvents(*ctxt->sax, xmlIgnoreProblem);
    TXmlHeadState state;
    state.head = &head;
    state.toTheEnd = true;
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), kXmlOptions);
    xmlParseDocument(ctxt.get());
    if (!ctxt->wellFormed) {
        TBookXmlHead none;
        none.FKeys = AKeys;
        return none;
    }
    return head;
}

TBookXmlHead TBookXmlHead::ParseLenient(const TReader &ARead, const TReopen &AReopen, const QStringList &AKeys)
{
    EnsureXmlEncodings();
    TBookXmlHead head;
    head.FKeys = AKeys;
    if (streamXml(head, ARead))
        return head;
    head = TBookXmlHead();
    head.FKeys = AKeys;
    readHtmlHead(head, AReopen());
    return head;
}

TBookXmlHead TBookXmlHead::ParseLenient(const QByteArray &ABytes, const QStringList &AKeys)
{
    const TReopen reopen = [&ABytes] {
        auto at = std::make_shared<std::int64_t>(0);
        return TReader([&ABytes, at](char *ABuffer, std::int64_t ASize) {
            const std::int64_t n = std::min<std::int64_t>(ASize, ABytes.size() - *at);
            std::memcpy(ABuffer, ABytes.constData() + *at, size_t(n));
            *at += n;
            return n;
        });
    };
    return ParseLenient(reopen(), reopen, AKeys);
}

QString TBookXmlHead::nodeValue(const QString &AKey) const
{
    for (const TMeta &meta : FMetas) {
        if (meta.name && QString::compare(*meta.name, AKey, Qt::CaseInsensitive) == 0)
            return meta.content.value_or(QString());
    }
    return {};
}

QByteArray DeclaredEncoding(const QByteArray &ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (ABytes.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (ABytes.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    if (ABytes.startsWith(QByteArray("<\0?\0", 4)))
        return "UTF-16LE";
    if (ABytes.startsWith(QByteArray("\0<\0?", 4)))
        return "UTF-16BE";
    if (!ABytes.startsWith("<?xml"))
        return {};
    const qsizetype end = ABytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression encodingAttribute(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = encodingAttribute.match(QString::fromLatin1(ABytes.left(end)));
    return match.hasMatch() ? match.captured(2).toLatin1() : QByteArray();
}
