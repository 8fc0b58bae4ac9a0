// The command table of the main window: every user command is one action,
// so its caption, hint, image, shortcut and enabled state are defined once
// and shared by the toolbar, the menus, the keyboard and the tray.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;
class TrURLAction;

// One row of the table.
struct TActionInfo
{
    const char *name;      // e.g. "actGo"
    QString category;      // "Sources", "Destinations", "URLs" or empty
    const char *caption;   // the Swedish source text, translated when the action is made
    const char *hint;      // likewise; nullptr for none
    int imageIndex;        // index into the tool images, -1 for none
    QKeySequence shortcut; // empty for none
    bool isURL;            // opens an address (TrURLAction)
};

// The actions of `alMain`, in the list's order, followed by the two
// keyboard commands that move the current book, the three of the text
// zoom and the card's contents.
const QList<TActionInfo> &MainActionTable();

// The actions, created from the table and owned by `owner`. Each action's
// objectName is its name; its category and image index are the dynamic
// properties "category" and "imageIndex".
struct TMainActions
{
    QAction *actGo = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actUnselectAll = nullptr;
    QAction *actOpenDownloadFolder = nullptr;
    QAction *actDeleteBook = nullptr;
    QAction *actCopyHere = nullptr;
    QAction *actDeleteAll = nullptr;
    QAction *actOpenInExplorer = nullptr;
    QAction *actRestore = nullptr;
    QAction *actQuit = nullptr;
    QAction *actHelp = nullptr;
    QAction *actSettings = nullptr;
    QAction *actEject = nullptr;
    TrURLAction *actLegimus = nullptr;
    TrURLAction *actMTM = nullptr;
    TrURLAction *actTellmo = nullptr;
    QAction *actCopyToClipboard = nullptr;
    QAction *actTogglePreview = nullptr;
    QAction *actCopyToBucket = nullptr;
    QAction *actMoveUp = nullptr;
    QAction *actMoveDown = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actZoomReset = nullptr;
    QAction *actShowCardContents = nullptr;

    // Every action in table order.
    QList<QAction *> All() const;
    // The action named `name`, or null.
    QAction *ByName(const QString &AName) const;

    static TMainActions Create(QObject *AOwner);
};
