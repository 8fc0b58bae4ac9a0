/*
 * Shows a line of text and lets assistive tools read it by character, word or sentence. The first
 * TStatusLine registers Factory with Qt, which then asks it for an accessible interface when one
 * is needed. That interface keeps no copy of the text but reads the label each time, so it follows
 * whatever Announce has set. Announce changes the label first and then sends the update event.
 */
#include "StatusLine.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

namespace {

// The line's text for a screen reader: read-only, without a caret or a
// selection.
class TStatusLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TStatusLineAccessible(TStatusLine *ALine)
        : QAccessibleWidget(ALine, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text AText) const override
    {
        // A name set on the widget wins; otherwise the shown text serves as the name.
        if (AText == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? Line() : name;
        }
        return QAccessibleWidget::text(AText);
    }

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        // The cast matters: with two base classes the text interface lies at another address than
        // this, and the caller gets only a bare pointer.
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    // QAccessibleTextInterface
    void selection(int, int *AStart, int *AEnd) const override { *AStart = *AEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int AStart, int AEnd) const override { return Line().mid(AStart, AEnd - AStart); }
    int characterCount() const override { return int(Line().size()); }
    QRect characterRect(int AOffset) const override
    {
        const QFontMetrics metrics = widget()->fontMetrics();
        const QString line = Line();
        if (AOffset < 0 || AOffset >= line.size())
            return QRect();
        const QRect contents = widget()->contentsRect();
        // The character's place is the width of the text before it, counted from the left edge of
        // the contents and given in screen coordinates.
        const QPoint topLeft = widget()->mapToGlobal(
            QPoint(contents.left() + metrics.horizontalAdvance(line.left(AOffset)), contents.top()));
        return QRect(topLeft, QSize(metrics.horizontalAdvance(line.at(AOffset)), metrics.height()));
    }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *AStart, int *AEnd) const override
    {
        *AStart = 0;
        *AEnd = characterCount();
        return QString();
    }
    QString textAtOffset(int AOffset, QAccessible::TextBoundaryType AType, int *AStart, int *AEnd) const override
    {
        return Piece(AOffset, AType, AStart, AEnd);
    }
    QString textBeforeOffset(int AOffset, QAccessible::TextBoundaryType AType, int *AStart, int *AEnd) const override
    {
        int start = 0;
        int end = 0;
        Piece(AOffset, AType, &start, &end);
        // The piece before is the one holding the character just left of the current piece. A
        // piece that starts the line has none, nor has an offset outside the text, where Piece
        // sets start to -1.
        return start > 0 ? Piece(start - 1, AType, AStart, AEnd) : Nothing(AStart, AEnd);
    }
    QString textAfterOffset(int AOffset, QAccessible::TextBoundaryType AType, int *AStart, int *AEnd) const override
    {
        int start = 0;
        int end = 0;
        Piece(AOffset, AType, &start, &end);
        // The end of a piece is exclusive, so it is also the offset of the next piece's first
        // character. For an offset outside the text end is -1, which Piece turns down again.
        return end < characterCount() ? Piece(end, AType, AStart, AEnd) : Nothing(AStart, AEnd);
    }

private:
    QString Line() const { return static_cast<const QLabel *>(widget())->text(); }

    static QString Nothing(int *AStart, int *AEnd)
    {
        *AStart = *AEnd = -1;
        return QString();
    }

    // The character, word or sentence around AOffset; the whole line for
    // a line, paragraph or no boundary.
    QString Piece(int AOffset, QAccessible::TextBoundaryType AType, int *AStart, int *AEnd) const
    {
        const QString line = Line();
        if (AOffset < 0 || AOffset >= line.size())
            return Nothing(AStart, AEnd);
        QTextBoundaryFinder::BoundaryType type;
        switch (AType) {
        case QAccessible::CharBoundary:
            type = QTextBoundaryFinder::Grapheme;
            break;
        case QAccessible::WordBoundary:
            type = QTextBoundaryFinder::Word;
            break;
        case QAccessible::SentenceBoundary:
            type = QTextBoundaryFinder::Sentence;
            break;
        default:
            *AStart = 0;
            *AEnd = int(line.size());
            return line;
        }
        QTextBoundaryFinder finder(type, line);
        // Both searches skip the position they start from. Starting one further on lets a boundary
        // at AOffset itself count as the start, while the end must lie after it. In "ab cd" offset
        // 3 gives start 3 and end 5, the word "cd"; offset 2 gives the space alone.
        finder.setPosition(AOffset + 1);
        const qsizetype start = finder.toPreviousBoundary();
        finder.setPosition(AOffset);
        const qsizetype end = finder.toNextBoundary();
        *AStart = int(std::max<qsizetype>(0, start));
        *AEnd = int(end < 0 ? line.size() : end);
        return line.mid(*AStart, *AEnd - *AStart);
    }
};

QAccessibleInterface *Factory(const QString &AClassName, QObject *AObject)
{
    // The name must match the class name in the meta-object, so renaming the class means changing
    // it here too. Null for other classes leaves them to Qt's other factories.
    if (AClassName == QLatin1String("TStatusLine"))
        if (auto *line = qobject_cast<TStatusLine *>(AObject))
            return new TStatusLineAccessible(line);
    return nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget *AParent)
    : QLabel(AParent)
{
    // The static's initializer runs once, with the first line made, however many follow.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
    // Plain text keeps markup characters as they are, so what is read out matches what is drawn.
    setTextFormat(Qt::PlainText);
}

void TStatusLine::Announce(const QString &AText)
{
    // Taken before setText replaces it, because the event carries both the old and the new text.
    // An unchanged text is not announced again.
    const QString before = text();
    if (before == AText)
        return;
    setText(AText);
    QAccessibleTextUpdateEvent event(this, 0, before, AText);
    QAccessible::updateAccessibility(&event);
}
