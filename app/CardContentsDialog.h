// The window that shows what is on one card: its books in the order the
// player shows them (title, author, narrator and the room each takes, the
// folder's name for a book that cannot be read) and the card's free space,
// with "Ta bort" for the current book. The removal asks first, runs off the
// main thread through the card layer, and is announced when it has ended.
#pragma once

#include "CardContents.h"

#include <QDialog>
#include <QPointer>
#include <QThread>

class IQuestions;
class QLabel;
class QPushButton;
class QTreeWidget;
class TAnnouncer;

class TCardContentsDialog : public QDialog
{
    Q_OBJECT

public:
    static QString Title();            // "%1" the card's name
    static QString SpaceText();        // "%1" the number of books, "%2" free, "%3" the size of the card
    static QString UnknownSpaceText(); // "%1" the number of books

    // Reads the card at ARoot (raises as ReadCardContents does).
    TCardContentsDialog(const QString &ARoot, const QString &ACardName, IQuestions &AQuestions, TAnnouncer &AAnnouncer,
                        QWidget *AParent);
    ~TCardContentsDialog() override;

    QTreeWidget *lvBooks = nullptr;
    QLabel *lblSpace = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClose = nullptr;

    const TCardContents &Contents() const { return FContents; }
    // Whether a removal is running.
    bool IsBusy() const { return FRemoval != nullptr; }

    // Asks, then removes the current book; RemovalFinished tells the end.
    void doRemoveCurrent();

signals:
    // A removal has ended; AError is empty when it succeeded.
    void RemovalFinished(const QString &AError);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void doShowContents(int ACurrent);
    void doUpdateButtons();

    QString FRoot;
    IQuestions &FQuestions;
    TAnnouncer &FAnnouncer;
    TCardContents FContents;
    QPointer<QThread> FRemoval;
    bool FSpaceTold = false;
};
