// A destination button of the destination panel: one card, or "Alla" for
// every card at once. It carries the destination's path, whether a book has
// been unpacked onto its card, accepts books dragged from the book grid and
// opens its drop-down menu (a card's commands) when pressed.
#pragma once

#include <QStringList>
#include <QToolButton>

#include <functional>

class QMenu;

class TDestinationButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString Path READ getPath WRITE setPath)
    Q_PROPERTY(bool NeedToEjectCard READ NeedToEjectCard WRITE setNeedToEjectCard)

public:
    static constexpr int DESTINATION_ICON_WIDTH = 100;
    static constexpr int DESTINATION_ICON_INDEX = 8;

    // A button named AName in AParent, with the destination image.
    TDestinationButton(QWidget *AParent, const QString &AName, const QIcon &AIcon);

    // A card's root, or for "Alla" every root joined by ", ".
    QString getPath() const { return FPath; }
    void setPath(const QString &AValue) { FPath = AValue; }
    // The roots the button stands for (one, or every card for "Alla").
    QStringList Roots() const { return FRoots; }
    void setRoots(const QStringList &AValue) { FRoots = AValue; }
    bool NeedToEjectCard() const { return FNeedToEjectCard; }
    void setNeedToEjectCard(bool AValue) { FNeedToEjectCard = AValue; }
    bool IsAllDrives() const { return FAllDrives; }
    void setAllDrives(bool AValue) { FAllDrives = AValue; }

    // The menu shown when the button is pressed; the button is its popup
    // component while it shows.
    void setDropDownMenu(QMenu *AMenu);

    // Whether a drag from ASource may be dropped here, and the drop itself.
    std::function<bool(TDestinationButton *ASender, QObject *ASource)> OnDragOver;
    std::function<void(TDestinationButton *ASender, QObject *ASource)> OnDragDrop;

    // The button whose drop-down menu is (or was last) shown from AMenu.
    static TDestinationButton *PopupComponent(const QMenu *AMenu);

protected:
    // The menu key opens the drop-down menu, as a press does.
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Enter presses the button as Space does (a tool button ignores it).
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(QObject *ASource);

    QString FPath;
    QStringList FRoots;
    bool FNeedToEjectCard = false;
    bool FAllDrives = false;
};
