// The window's status line (`lblStatus`): one line saying what a run is
// doing and how it ended. A screen reader is told each new text with the
// text itself (as text replaced in the line), not only that the line's name
// changed, so it has every announcement however soon the next one follows;
// and the line can be read again, word by word, at any time.
#pragma once

#include <QLabel>

class TStatusLine : public QLabel
{
    Q_OBJECT

public:
    explicit TStatusLine(QWidget *AParent = nullptr);

    // Shows AText and tells the accessibility bus what it replaced.
    void Announce(const QString &AText);
};
