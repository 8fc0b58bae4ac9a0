/*
 * Gives a tool button two ways in: opening its menu and receiving drops. setDropDownMenu stores a
 * reference to the button in the menu, and PopupComponent reads it back to tell which button a
 * menu belongs to. Drag events ask OnDragOver through accepts, and an accepted drop goes to
 * OnDragDrop.
 */
#include "DestinationButton.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <cmath>

namespace {

const char *const PopupComponentProperty = "PopupComponent";

} // namespace

TDestinationButton::TDestinationButton(QWidget *AParent, const QString &AName, const QIcon &AIcon)
    : QToolButton(AParent)
{
    setObjectName(AName);
    setIcon(AIcon);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Sizes are designed for 120 DPI: at 96 DPI the factor is 0.8, so the 48 pixel icon becomes
    // 38.
    const double scale = logicalDpiX() / 120.0;
    setMinimumWidth(int(std::lround(DESTINATION_ICON_WIDTH * scale)));
    setIconSize(QSize(int(std::lround(48 * scale)), int(std::lround(48 * scale))));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

void TDestinationButton::setDropDownMenu(QMenu *AMenu)
{
    setMenu(AMenu);
    setPopupMode(QToolButton::InstantPopup);
    if (!AMenu)
        return;
    // QPointer turns null when the button is destroyed, so a menu that outlives it yields null.
    AMenu->setProperty(PopupComponentProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

TDestinationButton *TDestinationButton::PopupComponent(const QMenu *AMenu)
{
    if (!AMenu)
        return nullptr;
    const auto component = AMenu->property(PopupComponentProperty).value<QPointer<QObject>>();
    return qobject_cast<TDestinationButton *>(component.data());
}

void TDestinationButton::contextMenuEvent(QContextMenuEvent *event)
{
    if (!menu()) {
        QToolButton::contextMenuEvent(event);
        return;
    }
    event->accept();
    showMenu();
}

void TDestinationButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the keypad carries KeypadModifier, so that one is let through.
    if (!enter || event->modifiers() & ~Qt::KeypadModifier) {
        QToolButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key is swallowed here, so it presses the button once.
    if (event->isAutoRepeat())
        return;
    if (menu())
        showMenu();
    else
        click();
}

bool TDestinationButton::accepts(QObject *ASource)
{
    return OnDragOver && OnDragOver(this, ASource);
}

void TDestinationButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDestinationButton::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDestinationButton::dropEvent(QDropEvent *event)
{
    // Asked again, as the answer may have changed since the last move.
    if (!accepts(event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDragDrop)
        OnDragDrop(this, event->source());
}
