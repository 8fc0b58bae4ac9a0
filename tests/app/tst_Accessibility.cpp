// What a screen reader and a keyboard user meet in the main window: every
// control that can take the focus has a name, the tab order runs from the
// toolbar through the book list (or the welcome page) to the cards, every
// menu entry has a text (the book grid itself: tst_BookGridAccessible).
#include "BookGridView.h"
#include "BookRecords.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "WelcomeView.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>

namespace {

TBookRecord Book(const QString &AId, const QString &ATitle, int AOrder, TFileState AState)
{
    TBookRecord row = testsupport::BookRecord(AId, ATitle, QStringLiteral("Anna"), AOrder, AState);
    row.description = QStringLiteral("Om %1.").arg(ATitle);
    return row;
}

QString AccessibleName(QObject *AObject)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(AObject);
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls a Tab reaches, in tab order, starting after `start`.
QList<QWidget *> TabChain(QWidget *AStart)
{
    QList<QWidget *> chain;
    for (QWidget *w = AStart->nextInFocusChain(); w && w != AStart; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    return chain;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    TFakeMounts FMounts;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        FMounts.addCard(TFakeMounts::TDisk::RemovableUsb, QStringLiteral("K1"));
        FMounts.addCard(TFakeMounts::TDisk::SdCard, QStringLiteral("K2"));
    }

    void everyFocusableControlHasAName()
    {
        TMainForm form;
        form.BookTable().Append(Book(QStringLiteral("CA1"), QStringLiteral("A"), 1, TFileState::Available));
        form.show();
        form.doCheckForCard();
        form.alMainUpdate();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList unnamed;
        for (QWidget *widget : form.findChildren<QWidget *>()) {
            if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)
                && AccessibleName(widget).trimmed().isEmpty())
                unnamed << widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        // Every entry of every menu has a text.
        for (QMenu *menu : form.findChildren<QMenu *>()) {
            for (QAction *action : menu->actions())
                QVERIFY2(action->isSeparator() || !action->text().isEmpty(), qPrintable(menu->objectName()));
        }
    }

    void tabOrderRunsTopToBottom()
    {
        TMainForm form;
        auto *pnlTop = form.findChild<QWidget *>(QStringLiteral("pnlTop"));
        QVERIFY(pnlTop);
        auto *pnlDestination = form.findChild<QWidget *>(QStringLiteral("pnlDestination"));
        QVERIFY(pnlDestination);
        form.BookTable().Append(Book(QStringLiteral("CA1"), QStringLiteral("A"), 1, TFileState::Available));
        form.show();
        form.doCheckForCard();
        form.alMainUpdate();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QWidget *> chain = TabChain(&form);
        QVERIFY(chain.size() >= 6);
        // Toolbar buttons (left to right), then the grid, then the cards
        // (left to right, "Alla" last).
        const int grid = int(chain.indexOf(form.Grid()));
        QVERIFY(grid > 0);
        for (int i = 0; i < int(chain.size()); ++i) {
            QWidget *w = chain.at(i);
            const bool inToolbar = pnlTop->isAncestorOf(w);
            const bool inCards = pnlDestination->isAncestorOf(w);
            QVERIFY2(i < grid ? inToolbar : i > grid ? inCards : true, qPrintable(w->objectName()));
            if (i > 0 && (inToolbar || inCards) && chain.at(i - 1)->parentWidget() == w->parentWidget())
                QVERIFY2(chain.at(i - 1)->x() < w->x(), qPrintable(w->objectName()));
        }
        QVERIFY(qobject_cast<TDestinationButton *>(chain.back())->IsAllDrives());
    }

    void welcomePageSitsWhereTheGridWould()
    {
        // The page is created anew whenever the view shows, long after the
        // cards' buttons: here when the window comes back from the tray.
        TMainForm form;
        auto *pnlTop = form.findChild<QWidget *>(QStringLiteral("pnlTop"));
        QVERIFY(pnlTop);
        auto *pnlDestination = form.findChild<QWidget *>(QStringLiteral("pnlDestination"));
        QVERIFY(pnlDestination);
        auto *welcome = new TWelcomeView(nullptr, QStringLiteral("about:blank"));
        welcome->setWebEngineAllowed(false);
        form.doSetWelcomeView(welcome);
        form.show();
        form.doCheckForCard();
        form.alMainUpdate();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(welcome->PlainPage());
        form.hide();
        QTRY_VERIFY(!welcome->PlainPage());
        form.show();
        QTRY_VERIFY(welcome->PlainPage() && welcome->PlainPage()->isVisible());
        QCOMPARE(AccessibleName(welcome->PlainPage()), TWelcomeView::AccessibleName());
        const QList<QWidget *> chain = TabChain(&form);
        const int page = int(chain.indexOf(welcome->PlainPage()));
        QVERIFY(page > 0);
        for (int i = 0; i < int(chain.size()); ++i) {
            QWidget *w = chain.at(i);
            QVERIFY2(i < page   ? pnlTop->isAncestorOf(w)
                     : i > page ? pnlDestination->isAncestorOf(w)
                                : true,
                     qPrintable(w->objectName()));
        }
        QVERIFY(qobject_cast<TDestinationButton *>(chain.back())->IsAllDrives());
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
