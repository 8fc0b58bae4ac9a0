/*
 * Defines the window's commands in one table and builds the actions from it. Create() walks
 * MainActionTable() row by row, translates and configures an action for each, then hands them to
 * the members of TMainActions by position, not by name. The order of the table, of the slot lists
 * in Create() and of All() is therefore one shared contract: a new command needs its place in each
 * of them. Afterwards ByName() finds an action through the object name that Create() took from its
 * row.
 */
#include "MainActions.h"

#include "rActions.h"

#include <QAction>
#include <QCoreApplication>

namespace {

// The texts that name the system's file manager: Windows names its own; a
// Linux desktop has one of many.
#ifdef Q_OS_WIN
const char *const kOpenDownloadFolderHint = QT_TRANSLATE_NOOP("MainActions",
                                                              "Öppna nedladdningsmappen i Windows Explorer");
// Only the wording depends on the platform; the row that uses it is named actOpenInExplorer on
// both, so a lookup by name works the same everywhere.
const char *const kOpenInFileManager = QT_TRANSLATE_NOOP("MainActions", "Visa i Windows Explorer");
const char *const kOpenInFileManagerHint = QT_TRANSLATE_NOOP("MainActions",
                                                             "Visa minneskortets innehåll i Windows Explorer");
#else
// The names match those of the Windows branch, so the table below needs no condition of its own. A
// text added to one branch must be added to the other.
const char *const kOpenDownloadFolderHint = QT_TRANSLATE_NOOP("MainActions",
                                                              "Öppna nedladdningsmappen i filhanteraren");
const char *const kOpenInFileManager = QT_TRANSLATE_NOOP("MainActions", "Visa i filhanteraren");
const char *const kOpenInFileManagerHint = QT_TRANSLATE_NOOP("MainActions",
                                                             "Visa minneskortets innehåll i filhanteraren");
#endif

} // namespace

const QList<TActionInfo> &MainActionTable()
{
    // Categories are plain labels that Create() stores on the action. They do not decide its
    // class: that is the last field of a row, isURL.
    const QString sources = QStringLiteral("Sources");
    const QString destinations = QStringLiteral("Destinations");
    const QString urls = QStringLiteral("URLs");
    // A row holds name, category, caption, hint, image index, shortcut and isURL. Captions and
    // hints are stored untranslated, since QT_TRANSLATE_NOOP only marks them for extraction; this
    // lets the table be built once, on the first call, whatever the language. A null hint and an
    // empty key sequence mean that Create() sets none. Names are read as Latin-1 and serve as
    // object names, so renaming one breaks lookups by the old name.
    static const QList<TActionInfo> table = {
        {"actGo", sources, QT_TRANSLATE_NOOP("MainActions", "Starta"),
         QT_TRANSLATE_NOOP("MainActions", "Flytta och packa upp alla markerade böcker till minneskortet. (Endast om "
                                          "det bara hittats ett minneskort)"),
         0, QKeySequence(Qt::CTRL | Qt::Key_G), false},
        {"actSelectAll", sources, QT_TRANSLATE_NOOP("MainActions", "Markera alla böcker"),
         QT_TRANSLATE_NOOP("MainActions", "Markera alla nedladdade böcker"), 1, QKeySequence(Qt::CTRL | Qt::Key_A),
         false},
        {"actUnselectAll", sources, QT_TRANSLATE_NOOP("MainActions", "Avmarkera alla böcker"),
         QT_TRANSLATE_NOOP("MainActions", "Avmarkera alla nedladdade böcker"), 2, QKeySequence(), false},
        {"actOpenDownloadFolder", sources, QT_TRANSLATE_NOOP("MainActions", "Öppna nedladdningsmappen"),
         kOpenDownloadFolderHint, 3, QKeySequence(), false},
        {"actDeleteBook", sources, QT_TRANSLATE_NOOP("MainActions", "Radera markerade böcker"),
         QT_TRANSLATE_NOOP("MainActions", "Radera boken från nedladdningsmappen"), 4,
         QKeySequence(Qt::CTRL | Qt::Key_Delete), false},
        {"actCopyHere", destinations, QT_TRANSLATE_NOOP("MainActions", "Kopiera böcker hit"),
         QT_TRANSLATE_NOOP("MainActions", "Vill du packa upp alla böcker till minneskortet? (Bokfilen raderas inte)"),
         9, QKeySequence(), false},
        {"actDeleteAll", destinations, QT_TRANSLATE_NOOP("MainActions", "Töm minneskortet"),
         QT_TRANSLATE_NOOP("MainActions", "Radera alla filer och mappar på minneskortet"), 10, QKeySequence(), false},
        {"actOpenInExplorer", destinations, kOpenInFileManager, kOpenInFileManagerHint, 11, QKeySequence(), false},
        {"actRestore", QString(), QT_TRANSLATE_NOOP("MainActions", "Visa applikationen"), nullptr, -1, QKeySequence(),
         false},
        {"actQuit", QString(), QT_TRANSLATE_NOOP("MainActions", "Avsluta Tellmo Vuzoruzize"), nullptr, -1,
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q), false},
        {"actHelp", QString(), QT_TRANSLATE_NOOP("MainActions", "Hjälp"),
         QT_TRANSLATE_NOOP("MainActions", "Visa hjälp och instruktioner"), 5, QKeySequence(), false},
        {"actSettings", QString(), QT_TRANSLATE_NOOP("MainActions", "Inställningar"),
         QT_TRANSLATE_NOOP("MainActions", "Anpassa programmers inställningar"), 6, QKeySequence(), false},
        {"actEject", destinations, QT_TRANSLATE_NOOP("MainActions", "Mata ut"), nullptr, 12, QKeySequence(), false},
        {"actLegimus", urls, QT_TRANSLATE_NOOP("MainActions", "Öppna Legimus webbplats"), nullptr, -1, QKeySequence(),
         true},
        {"actMTM", urls, QT_TRANSLATE_NOOP("MainActions", "Öppna MTMs webbplats"), nullptr, -1, QKeySequence(), true},
        {"actTellmo", urls, QT_TRANSLATE_NOOP("MainActions", "Öppna Ridariz webbplats"), nullptr, 13, QKeySequence(),
         true},
        {"actCopyToClipboard", sources, QT_TRANSLATE_NOOP("MainActions", "Kopiera bokinfo till klippbordet"), nullptr,
         -1, QKeySequence(Qt::CTRL | Qt::Key_C), false},
        {"actTogglePreview", sources, QT_TRANSLATE_NOOP("MainActions", "Visa/dölj resumé"), nullptr, -1, QKeySequence(),
         false},
        {"actCopyToBucket", sources, QT_TRANSLATE_NOOP("MainActions", "Kopiera bokinfo till hink"), nullptr, -1,
         QKeySequence(), false},
        // Keyboard equivalents of reordering by drag and drop.
        {"actMoveUp", sources, QT_TRANSLATE_NOOP("MainActions", "Flytta upp"),
         QT_TRANSLATE_NOOP("MainActions", "Flytta den valda boken ett steg upp"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Up), false},
        {"actMoveDown", sources, QT_TRANSLATE_NOOP("MainActions", "Flytta ned"),
         QT_TRANSLATE_NOOP("MainActions", "Flytta den valda boken ett steg ned"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_Down), false},
        // The zoom of the book list's text.
        {"actZoomIn", sources, QT_TRANSLATE_NOOP("MainActions", "Större text"),
         QT_TRANSLATE_NOOP("MainActions", "Visa boklistans text större"), -1, QKeySequence(Qt::CTRL | Qt::Key_Plus),
         false},
        {"actZoomOut", sources, QT_TRANSLATE_NOOP("MainActions", "Mindre text"),
         QT_TRANSLATE_NOOP("MainActions", "Visa boklistans text mindre"), -1, QKeySequence(Qt::CTRL | Qt::Key_Minus),
         false},
        {"actZoomReset", sources, QT_TRANSLATE_NOOP("MainActions", "Normal textstorlek"),
         QT_TRANSLATE_NOOP("MainActions", "Visa boklistans text i normal storlek"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_0), false},
        // What is on a card, book by book.
        {"actShowCardContents", destinations, QT_TRANSLATE_NOOP("MainActions", "Visa innehållet"),
         QT_TRANSLATE_NOOP("MainActions", "Visa böckerna på minneskortet och ta bort en bok"), -1,
         QKeySequence(Qt::CTRL | Qt::Key_I), false},
    };
    // The reference stays valid until the program ends, as the table is a static local.
    return table;
}

// Lists the actions in table order, so that All().at(5) and row 5 of MainActionTable() are both
// actCopyHere. ByName() searches this list, so an action left out here cannot be found by name.
QList<QAction *> TMainActions::All() const
{
    return {actGo,
            actSelectAll,
            actUnselectAll,
            actOpenDownloadFolder,
            actDeleteBook,
            actCopyHere,
            actDeleteAll,
            actOpenInExplorer,
            actRestore,
            actQuit,
            actHelp,
            actSettings,
            actEject,
            actLegimus,
            actMTM,
            actTellmo,
            actCopyToClipboard,
            actTogglePreview,
            actCopyToBucket,
            actMoveUp,
            actMoveDown,
            actZoomIn,
            actZoomOut,
            actZoomReset,
            actShowCardContents};
}

// Compares object names exactly, case included: "actGo" is found, "actgo" gives null. It reads
// through each pointer in All(), so it needs a set that Create() has filled.
QAction *TMainActions::ByName(const QString &AName) const
{
    for (QAction *action : All()) {
        if (action->objectName() == AName)
            return action;
    }
    return nullptr;
}

namespace {

// Ctrl and a key of the numeric keypad.
QKeySequence Keypad(Qt::Key AKey)
{
    // The keypad flag makes this a different key sequence from Ctrl with the same key on the main
    // part of the keyboard.
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, AKey));
}

} // namespace

// Makes a new set of actions at each call. The plain actions become children of AOwner and are
// deleted with it, so the returned pointers must not be used after AOwner is gone.
TMainActions TMainActions::Create(QObject *AOwner)
{
    QList<QAction *> created;
    for (const TActionInfo &info : MainActionTable()) {
        // The text is looked up now and stored in the action, so a translator has to be installed
        // before Create() runs. The context must be the "MainActions" the table's texts were
        // marked with, or no translation is found.
        const QString caption = QCoreApplication::translate("MainActions", info.caption);
        // The class chosen here must agree with the casts further down, which take three of these
        // actions for TrURLAction.
        QAction *action = info.isURL ? new TrURLAction(caption, AOwner) : new QAction(caption, AOwner);
        action->setObjectName(QString::fromLatin1(info.name));
        action->setProperty("category", info.category);
        // Stored as it stands, -1 included; whoever reads the property has to handle that value.
        action->setProperty("imageIndex", info.imageIndex);
        // Without a hint the tool tip is left alone, and Qt then falls back on the action's text.
        if (info.hint) {
            const QString hint = QCoreApplication::translate("MainActions", info.hint);
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        if (!info.shortcut.isEmpty())
            action->setShortcut(info.shortcut);
        created.append(action);
    }
    TMainActions a;
    int i = 0;
    // Each slot is the address of a member of a, filled with the next action created. These 13
    // take indexes 0 to 12, from actGo to actEject. Swapping two rows in the table alone would
    // compile and silently connect commands to the wrong members.
    for (QAction **slot :
         {&a.actGo, &a.actSelectAll, &a.actUnselectAll, &a.actOpenDownloadFolder, &a.actDeleteBook, &a.actCopyHere,
          &a.actDeleteAll, &a.actOpenInExplorer, &a.actRestore, &a.actQuit, &a.actHelp, &a.actSettings, &a.actEject}) {
        *slot = created.at(i++);
    }
    // Indexes 13 to 15. These members have the type TrURLAction, so they cannot join the lists of
    // QAction slots. The static casts check nothing at run time: they hold because exactly these
    // three rows have isURL set.
    a.actLegimus = static_cast<TrURLAction *>(created.at(i++));
    a.actMTM = static_cast<TrURLAction *>(created.at(i++));
    a.actTellmo = static_cast<TrURLAction *>(created.at(i++));
    // The remaining nine, indexes 16 to 24. A row appended to the table without a slot here would
    // still create an action, but no member would point to it.
    for (QAction **slot : {&a.actCopyToClipboard, &a.actTogglePreview, &a.actCopyToBucket, &a.actMoveUp, &a.actMoveDown,
                           &a.actZoomIn, &a.actZoomOut, &a.actZoomReset, &a.actShowCardContents}) {
        *slot = created.at(i++);
    }
    // Plus is a key of its own on a Swedish keyboard, shifted "=" on others,
    // and on the keypad; minus and zero likewise on the keypad.
    a.actZoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal), Keypad(Qt::Key_Plus)});
    // setShortcuts replaces the single shortcut set from the table. The first sequence is the
    // primary one, which menus show, so it repeats the table's and should change together with it.
    a.actZoomOut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus), Keypad(Qt::Key_Minus)});
    a.actZoomReset->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_0), Keypad(Qt::Key_0)});
    return a;
}
