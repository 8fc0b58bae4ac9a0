#include "MainActions.h"

#include "rActions.h"

#include <QAction>

const QList<TActionInfo> &MainActionTable()
{
    const QString sources = QStringLiteral("Sources");
    const QString destinations = QStringLiteral("Destinations");
    const QString urls = QStringLiteral("URLs");
    static const QList<TActionInfo> table = {
        {"actGo", sources, QStringLiteral("Starta"),
         QStringLiteral("Flytta och packa upp alla markerade böcker till minneskortet. (Endast om det bara hittats ett "
                        "minneskort)"),
         0, QKeySequence(Qt::CTRL | Qt::Key_G), false},
        {"actSelectAll", sources, QStringLiteral("Markera alla böcker"), QStringLiteral("Markera alla nedladdade böcker"),
         1, QKeySequence(Qt::CTRL | Qt::Key_A), false},
        {"actUnselectAll", sources, QStringLiteral("Avmarkera alla böcker"),
         QStringLiteral("Avmarkera alla nedladdade böcker"), 2, QKeySequence(), false},
        {"actOpenDownloadFolder", sources, QStringLiteral("Öppna nedladdningsmappen"),
         QStringLiteral("Öppna nedladdningsmappen i Windows Explorer"), 3, QKeySequence(), false},
        {"actDeleteBook", sources, QStringLiteral("Radera markerade böcker"),
         QStringLiteral("Radera boken från nedladdningsmappen"), 4, QKeySequence(Qt::CTRL | Qt::Key_Delete), false},
        {"actCopyHere", destinations, QStringLiteral("Kopiera böcker hit"),
         QStringLiteral("Vill du packa upp alla böcker till minneskortet? (Bokfilen raderas inte)"), 9, QKeySequence(),
         false},
        {"actDeleteAll", destinations, QStringLiteral("Töm minneskortet"),
         QStringLiteral("Radera alla filer och mappar på minneskortet"), 10, QKeySequence(), false},
        {"actOpenInExplorer", destinations, QStringLiteral("Visa i Windows Explorer"),
         QStringLiteral("Visa minneskortets innehåll i Windows Explorer"), 11, QKeySequence(), false},
        {"actRestore", QString(), QStringLiteral("Visa applikationen"), QString(), -1, QKeySequence(), false},
        {"actQuit", QString(), QStringLiteral("Avsluta Tellmo Vuzoruzize"), QString(), -1,
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q), false},
        {"actHelp", QString(), QStringLiteral("Hjälp"), QStringLiteral("Visa hjälp och instruktioner"), 5,
         QKeySequence(), false},
        {"actSettings", QString(), QStringLiteral("Inställningar"), QStringLiteral("Anpassa programmers inställningar"),
         6, QKeySequence(), false},
        {"actEject", destinations, QStringLiteral("Mata ut"), QString(), 12, QKeySequence(), false},
        {"actLegimus", urls, QStringLiteral("Öppna Legimus webbplats"), QString(), -1, QKeySequence(), true},
        {"actMTM", urls, QStringLiteral("Öppna MTMs webbplats"), QString(), -1, QKeySequence(), true},
        {"actTellmo", urls, QStringLiteral("Öppna Ridariz webbplats"), QString(), 13, QKeySequence(), true},
        {"actCopyToClipboard", sources, QStringLiteral("Kopiera bokinfo till klippbordet"), QString(), -1,
         QKeySequence(Qt::CTRL | Qt::Key_C), false},
        {"actTogglePreview", sources, QStringLiteral("Visa/dölj resumé"), QString(), -1, QKeySequence(), false},
        {"actCopyToBucket", sources, QStringLiteral("Kopiera bokinfo till hink"), QString(), -1, QKeySequence(), false},
        // Keyboard equivalents of reordering by drag and drop.
        {"actMoveUp", sources, QStringLiteral("Flytta upp"), QStringLiteral("Flytta den valda boken ett steg upp"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Up), false},
        {"actMoveDown", sources, QStringLiteral("Flytta ned"), QStringLiteral("Flytta den valda boken ett steg ned"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Down), false},
        // The zoom of the book list's text.
        {"actZoomIn", sources, QStringLiteral("Större text"), QStringLiteral("Visa boklistans text större"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Plus), false},
        {"actZoomOut", sources, QStringLiteral("Mindre text"), QStringLiteral("Visa boklistans text mindre"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Minus), false},
        {"actZoomReset", sources, QStringLiteral("Normal textstorlek"),
         QStringLiteral("Visa boklistans text i normal storlek"), -1, QKeySequence(Qt::CTRL | Qt::Key_0), false},
    };
    return table;
}

QList<QAction *> TMainActions::All() const
{
    return {actGo,        actSelectAll, actUnselectAll, actOpenDownloadFolder, actDeleteBook,      actCopyHere,
            actDeleteAll, actOpenInExplorer, actRestore, actQuit,            actHelp,            actSettings,
            actEject,     actLegimus,   actMTM,         actTellmo,             actCopyToClipboard, actTogglePreview,
            actCopyToBucket, actMoveUp, actMoveDown, actZoomIn, actZoomOut, actZoomReset};
}

QAction *TMainActions::ByName(const QString &name) const
{
    for (QAction *action : All()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

namespace {

// Ctrl and a key of the numeric keypad.
QKeySequence Keypad(Qt::Key AKey)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, AKey));
}

} // namespace

TMainActions TMainActions::Create(QObject *owner)
{
    QList<QAction *> created;
    for (const TActionInfo &info : MainActionTable()) {
        QAction *action = info.isURL ? new TrURLAction(info.caption, owner) : new QAction(info.caption, owner);
        action->setObjectName(QString::fromLatin1(info.name));
        action->setProperty("category", info.category);
        action->setProperty("imageIndex", info.imageIndex);
        if (!info.hint.isEmpty()) {
            action->setToolTip(info.hint);
            action->setStatusTip(info.hint);
        }
        if (!info.shortcut.isEmpty())
            action->setShortcut(info.shortcut);
        created.append(action);
    }
    TMainActions a;
    int i = 0;
    for (QAction **slot : {&a.actGo, &a.actSelectAll, &a.actUnselectAll, &a.actOpenDownloadFolder, &a.actDeleteBook,
                           &a.actCopyHere, &a.actDeleteAll, &a.actOpenInExplorer, &a.actRestore, &a.actQuit,
                           &a.actHelp, &a.actSettings, &a.actEject}) {
        *slot = created.at(i++);
    }
    a.actLegimus = static_cast<TrURLAction *>(created.at(i++));
    a.actMTM = static_cast<TrURLAction *>(created.at(i++));
    a.actTellmo = static_cast<TrURLAction *>(created.at(i++));
    for (QAction **slot : {&a.actCopyToClipboard, &a.actTogglePreview, &a.actCopyToBucket, &a.actMoveUp,
                           &a.actMoveDown, &a.actZoomIn, &a.actZoomOut, &a.actZoomReset}) {
        *slot = created.at(i++);
    }
    // Plus is a key of its own on a Swedish keyboard, shifted "=" on others,
    // and on the keypad; minus and zero likewise on the keypad.
    a.actZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                               Keypad(Qt::Key_Plus)});
    a.actZoomOut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), Keypad(Qt::Key_Minus)});
    a.actZoomReset->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_0), Keypad(Qt::Key_0)});
    return a;
}
