// A page of the program's own (HTML with its style sheet) in Qt's rich-text
// browser, looking as it does in a web browser: the elements and style rules
// the rich-text engine lacks (header and main sections, a gradient, padding
// outside tables) are put into forms it draws alike.
#pragma once

#include <QString>
#include <QTextBrowser>

#include <functional>

// The page's HTML with its linked style sheets inline (AStyleSheet gives the
// text of one by its address), its header section as a one-cell table and
// its main section as another, which the rich-text engine lays out as the
// style sheet means them.
QString RichTextHtml(const QString &AHtml, const std::function<QString(const QString &)> &AStyleSheet);

// The style rules added after the page's own sheet for that form of the page.
QString RichTextStyleRules();

class TRichTextPage : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TRichTextPage(QWidget *AParent = nullptr);

    QVariant loadResource(int AType, const QUrl &AName) override;
};
