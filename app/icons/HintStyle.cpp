#include "HintStyle.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QWidget>

THintStyleController::THintStyleController(QObject *AParent)
    : QObject(AParent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

THintStyleController::~THintStyleController()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool THintStyleController::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::ToolTip:
        // A widget's own hint goes away after a fixed time instead of one
        // that grows with the length of the text.
        if (auto *widget = qobject_cast<QWidget *>(AWatched); widget && widget->toolTipDuration() < 0)
            widget->setToolTipDuration(HintHideMSecs);
        break;
    case QEvent::Show:
    case QEvent::Resize:
        // The hint window itself: the toolkit shows every hint in a label of
        // its own with the tool-tip window type, and sizes it (again, when the
        // text changes) before it shows or resizes it.
        if (auto *label = qobject_cast<QLabel *>(AWatched); label && label->windowType() == Qt::ToolTip)
            doLimitWidth(label);
        break;
    default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void THintStyleController::doLimitWidth(QLabel *AHint)
{
    if (AHint->maximumWidth() != MaxHintWidth)
        AHint->setMaximumWidth(MaxHintWidth);
    if (!AHint->wordWrap() && AHint->sizeHint().width() > MaxHintWidth)
        AHint->setWordWrap(true);
    if (!AHint->wordWrap())
        return;
    // A wrapped label asks for a width within its maximum and the height its
    // lines need at that width.
    const QSize wanted = AHint->sizeHint();
    if (AHint->size() == wanted)
        return;
    AHint->resize(wanted);
    // A hint that grew downwards stays on its screen.
    if (const QScreen *screen = AHint->screen()) {
        QRect frame = AHint->geometry();
        const QRect room = screen->geometry();
        if (frame.bottom() > room.bottom())
            frame.moveBottom(room.bottom());
        if (frame.right() > room.right())
            frame.moveRight(room.right());
        if (frame.topLeft() != AHint->pos())
            AHint->move(frame.topLeft());
    }
}
