// What the program tells a screen reader of its own accord: one short
// sentence per step (a run's start, each book on the card, the end, a card
// arriving), spoken once, after what the reader is saying, with the
// keyboard focus left where it is.
//
// From Qt 6.8 the toolkit sends it as an announcement (AT-SPI on Linux, UI
// Automation's notification event on Windows). Before 6.8 it has no such
// event, and a screen reader drops text changes of a label it is not on;
// so for each sentence an object of the notification role, named by it,
// becomes showing (Orca speaks that), and on Windows the system's own
// notification event is raised through platform/.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class TAnnouncer : public QObject
{
    Q_OBJECT

public:
    // AWindow: the window the sentences belong to.
    explicit TAnnouncer(QWidget *AWindow);

    void Announce(const QString &AText);

    // The sentence announced last; empty before the first.
    QString LastText() const { return FLastText; }

signals:
    void Announced(const QString &AText);

private:
    QWidget *FWindow;
    QString FLastText;
};
