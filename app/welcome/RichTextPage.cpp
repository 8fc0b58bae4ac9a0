/*
 * Turns an HTML page into markup that Qt's rich-text engine can lay out, at the moment the browser
 * asks for it. loadResource fetches the raw page through the base class and hands it to
 * RichTextHtml, which calls back for the text of each linked style sheet and then swaps the
 * section tags for tables. The class names given to the table cells are the ones
 * RichTextStyleRules selects, so the two functions must change together.
 */
#include "RichTextPage.h"

#include <QRegularExpression>
#include <QTextDocument>

QString RichTextHtml(const QString &AHtml, const std::function<QString(const QString &)> &AStyleSheet)
{
    QString html = AHtml;
    // The page's style sheets go inline, with the rules for this form after
    // them.
    static const QRegularExpression link(QStringLiteral("<link\\s[^>]*rel=\"stylesheet\"[^>]*href=\"([^\"]+)\"[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Each replacement shifts the offsets, so the search starts again from the top. A link tag
    // counts only with rel before href, both in double quotes; a page without such a tag gets none
    // of RichTextStyleRules.
    for (QRegularExpressionMatch found = link.match(html); found.hasMatch(); found = link.match(html)) {
        const QString style = QStringLiteral("<style>") + AStyleSheet(found.captured(1)) + RichTextStyleRules()
                              + QStringLiteral("</style>");
        html.replace(found.capturedStart(), found.capturedLength(), style);
    }
    // After the name comes either white space or the closing bracket, so header id="a" matches and
    // headers does not. Attributes of the original tag are dropped.
    static const QRegularExpression headerOpen(QStringLiteral("<header(\\s[^>]*)?>"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headerClose(QStringLiteral("</header\\s*>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mainOpen(QStringLiteral("<main(\\s[^>]*)?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mainClose(QStringLiteral("</main\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // The rich-text engine pads table cells only, and paints no gradient:
    // the header's colour is the middle of its gradient.
    html.replace(headerOpen, QStringLiteral("<table class=\"header\" width=\"100%\" cellspacing=\"0\" "
                                            "bgcolor=\"#2c72b0\"><tr><td class=\"header\" bgcolor=\"#2c72b0\">"));
    html.replace(headerClose, QStringLiteral("</td></tr></table>"));
    html.replace(mainOpen, QStringLiteral("<table class=\"main\" cellspacing=\"0\"><tr>"
                                          "<td class=\"main\">"));
    html.replace(mainClose, QStringLiteral("</td></tr></table>"));
    return html;
}

QString RichTextStyleRules()
{
    return QStringLiteral("\n"
                          "td.header { padding: 32px 48px 28px 48px; color: #ffffff; }\n"
                          "td.header h1 { margin: 0px 0px 6px 0px; font-size: 32px; color: #ffffff; }\n"
                          "td.header p { margin: 0px; font-size: 19px; color: #ffffff; }\n"
                          "td.main { padding: 16px 48px 40px 48px; }\n"
                          "p, li { line-height: 150%; }\n"
                          "kbd { font-family: \"Segoe UI\", \"DejaVu Sans\", sans-serif; background-color: #f3f6f9; }\n"
                          ".note { background-color: #f3f6f9; border-left: 4px solid #e0a526; }\n");
}

TRichTextPage::TRichTextPage(QWidget *AParent)
    : QTextBrowser(AParent)
{
    // The header's band reaches the edges, as the page's body has no margin.
    document()->setDocumentMargin(0);
}

QVariant TRichTextPage::loadResource(int AType, const QUrl &AName)
{
    const QVariant resource = QTextBrowser::loadResource(AType, AName);
    if (AType != QTextDocument::HtmlResource)
        return resource;
    // A relative href is taken from the page's own address: style.css linked from pages/start.html
    // gives pages/style.css. Naming the base class keeps the sheet's request out of this override.
    return RichTextHtml(QString::fromUtf8(resource.toByteArray()), [this, &AName](const QString &AHref) {
        return QString::fromUtf8(
            QTextBrowser::loadResource(QTextDocument::StyleSheetResource, AName.resolved(QUrl(AHref))).toByteArray());
    });
}
