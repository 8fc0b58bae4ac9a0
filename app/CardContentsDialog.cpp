/*
 * Lists the books on a memory card and lets the user remove the current one. The card is read
 * while the dialog is being constructed, and doShowContents fills the list and the space line from
 * FContents. doRemoveCurrent asks, hands the deletion to a background thread, and then reads the
 * card again and refills the list. FRemoval is the state that ties this together: while it is set,
 * both buttons are disabled, closing is refused and a second removal does not start.
 */
#include "CardContentsDialog.h"

#include "Announcer.h"
#include "CopyRunGlue.h"
#include "Questions.h"

#include "rUtils.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The list of the card's books. The toolkit tells of the list's own focus
// after its focus handler, and a screen reader that hears of the list last
// says only its name: the current book is told again once that is out.
class TCardBookList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QTreeWidget::focusInEvent(event);
        // Queued, so it runs after the present focus event has been dealt with. The focus may have
        // moved on or the list been emptied by then, hence the check inside. Passing the current
        // index as both old and new repeats the notice without changing the current book.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && currentIndex().isValid())
                    currentChanged(currentIndex(), currentIndex());
            },
            Qt::QueuedConnection);
    }
};

} // namespace

QString TCardContentsDialog::Title()
{
    return tr("Innehållet på minneskortet %1");
}

QString TCardContentsDialog::SpaceText()
{
    return tr("Böcker på kortet: %1. Ledigt: %2 av %3.");
}

QString TCardContentsDialog::UnknownSpaceText()
{
    return tr("Böcker på kortet: %1. Kortet anger inte hur mycket som är ledigt.");
}

// FContents is read in the initialiser list, so a card that cannot be read raises before any
// widget exists.
TCardContentsDialog::TCardContentsDialog(const QString &ARoot, const QString &ACardName, IQuestions &AQuestions,
                                         TAnnouncer &AAnnouncer, QWidget *AParent)
    : QDialog(AParent)
    , FRoot(ARoot)
    , FQuestions(AQuestions)
    , FAnnouncer(AAnnouncer)
    , FContents(ReadCardContents(ARoot))
{
    setObjectName(QStringLiteral("frmCardContents"));
    setWindowTitle(Title().arg(ACardName));

    lblSpace = new QLabel(this);
    lblSpace->setObjectName(QStringLiteral("lblSpace"));
    lblSpace->setWordWrap(true);

    lvBooks = new TCardBookList(this);
    lvBooks->setObjectName(QStringLiteral("lvBooks"));
    lvBooks->setAccessibleName(tr("Böcker på minneskortet"));
    lvBooks->setRootIsDecorated(false);
    lvBooks->setUniformRowHeights(true);
    lvBooks->setAllColumnsShowFocus(true);
    lvBooks->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBooks->setHeaderLabels({tr("Titel"), tr("Författare"), tr("Uppläsare"), tr("Storlek")});
    lvBooks->header()->setStretchLastSection(false);
    lvBooks->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lblSpace->setBuddy(lvBooks);

    btnRemove = new QPushButton(tr("Ta bort"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setToolTip(tr("Ta bort den valda boken från minneskortet (Delete)"));
    // With auto-default off on both buttons, Enter in the list does not press either of them.
    btnRemove->setAutoDefault(false);
    btnClose = new QPushButton(tr("Stäng"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btnRemove, QDialogButtonBox::ActionRole);
    buttons->addButton(btnClose, QDialogButtonBox::RejectRole);
    connect(btnRemove, &QPushButton::clicked, this, &TCardContentsDialog::doRemoveCurrent);
    connect(btnClose, &QPushButton::clicked, this, &TCardContentsDialog::reject);
    connect(lvBooks, &QTreeWidget::currentItemChanged, this, &TCardContentsDialog::doUpdateButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSpace);
    layout->addWidget(lvBooks, 1);
    layout->addWidget(buttons);
    resize(760, 420);

    doShowContents(0);
    lvBooks->setFocus(Qt::OtherFocusReason);
}

TCardContentsDialog::~TCardContentsDialog() = default;

// Refills the list from FContents and makes the row ACurrent current, or the nearest one that
// exists. It does not read the card itself.
void TCardContentsDialog::doShowContents(int ACurrent)
{
    lvBooks->clear();
    for (const TCardBook &book : FContents.books) {
        auto *item = new QTreeWidgetItem(lvBooks,
                                         {book.shownTitle(), book.author, book.narrator, TrUtils::NiceSize(book.size)});
        // The folder identifies the book when it is removed; the shown title would not do, as two
        // books can share one.
        item->setData(0, Qt::UserRole, book.folder);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (!book.readable())
            item->setToolTip(0, tr("Boken går inte att läsa; mappens namn visas"));
    }
    // Column 0 stretches over what is left, so the other three are fitted to their texts after
    // each refill.
    for (int column = 1; column <= 3; ++column)
        lvBooks->resizeColumnToContents(column);
    const int count = int(FContents.books.size());
    // Zero free bytes is a known value and is shown as such; a negative free size or a total of
    // zero or less gives the text without sizes. The first arg fills %1 with the count, the second
    // fills %2 and %3 together.
    const QString space = FContents.freeSize >= 0 && FContents.totalSize > 0
                              ? SpaceText().arg(count).arg(TrUtils::NiceSize(FContents.freeSize),
                                                           TrUtils::NiceSize(FContents.totalSize))
                              : UnknownSpaceText().arg(count);
    lblSpace->setText(space);
    // Heard on arriving at the list, before its first row.
    lvBooks->setAccessibleDescription(space);
    // After removing the last of five books, ACurrent is 4 and count is 4, so row 3 becomes
    // current. An empty list has to be skipped, as the upper bound would be -1.
    if (count > 0)
        lvBooks->setCurrentItem(lvBooks->topLevelItem(std::clamp(ACurrent, 0, count - 1)));
    // Called directly as well, because the buttons also depend on FRemoval, whose change sends no
    // signal from the list.
    doUpdateButtons();
}

void TCardContentsDialog::doUpdateButtons()
{
    btnRemove->setEnabled(!FRemoval && lvBooks->currentItem() != nullptr);
    btnClose->setEnabled(!FRemoval);
}

void TCardContentsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A screen reader arriving at the list says its name and the current
    // book, not its description: the card's space is told once, after them.
    if (!FSpaceTold) {
        FSpaceTold = true;
        QTimer::singleShot(0, this, [this] { FAnnouncer.Announce(lblSpace->text()); });
    }
}

// Delete works wherever the focus is in the dialog, as long as the focused widget leaves the key
// unhandled. With a modifier held it goes on to QDialog.
void TCardContentsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        doRemoveCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape, the close button and the window's own close control all end up here, so this one check
// keeps the dialog open during a removal.
void TCardContentsDialog::reject()
{
    // The removal's end still shows here; the window closes after it.
    if (!FRemoval)
        QDialog::reject();
}

void TCardContentsDialog::doRemoveCurrent()
{
    QTreeWidgetItem *item = lvBooks->currentItem();
    if (!item || FRemoval)
        return;
    // Row, folder and name are copied out now, since the refill at the end deletes the item.
    const int row = lvBooks->indexOfTopLevelItem(item);
    const QString folder = item->data(0, Qt::UserRole).toString();
    const QString name = item->text(0);
    if (FQuestions.Ask(TCardContentsTexts::RemoveQuestion().arg(name), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return;
    // The background work gets copies of root and folder and does not touch the dialog.
    const QString root = FRoot;
    FAnnouncer.Announce(tr("Tar bort boken %1").arg(name));
    FRemoval = RunInBackground(
        this, [root, folder] { RemoveCardBook(root, folder); },
        [this, row, name](std::exception_ptr AError) {
            // Cleared before doShowContents, which sets the buttons by it; otherwise they would
            // stay disabled.
            FRemoval = nullptr;
            QString error;
            try {
                if (AError)
                    std::rethrow_exception(AError);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            try {
                // The card is read again after a failed removal too, so that the list shows what
                // is there now. If reading raises, the assignment does not happen and FContents
                // keeps its old books.
                FContents = ReadCardContents(FRoot);
            } catch (const std::exception &) {
                // A card gone meanwhile: what was shown stays, the error says why.
            }
            doShowContents(row);
            // Disabling the buttons moved the focus away from a pressed "Ta bort", so it is put
            // back on the list.
            lvBooks->setFocus(Qt::OtherFocusReason);
            if (error.isEmpty()) {
                FAnnouncer.Announce(TCardContentsTexts::RemovedMessage().arg(name));
            } else {
                FAnnouncer.Announce(error);
                // The message box blocks until it is dismissed, so RemovalFinished comes after
                // that when the removal failed.
                QMessageBox::critical(this, windowTitle(), error);
            }
            emit RemovalFinished(error);
        });
    // FRemoval is set by now, so this disables both buttons until the end handler runs.
    doUpdateButtons();
}
