/*
 * Shows a panel in a popup next to a control and keeps a checkable action in step with it.
 * Triggering the action runs actHelpExecute, which fills and places the callout or closes it.
 * Every hiding of the callout emits Hidden, which coHelpHide answers by unchecking the action.
 */
#include "HelpCallout.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

THelpCallout::THelpCallout(QWidget *AParent)
    : QFrame(AParent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("coHelp"));
    setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(this);
    // One pixel on each side keeps the content off the frame's line.
    layout->setContentsMargins(1, 1, 1, 1);
}

void THelpCallout::resizeEvent(QResizeEvent *AEvent)
{
    QFrame::resizeEvent(AEvent);
    // Rounded corners.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    // A mask does not follow the widget's size, so it is rebuilt at every resize.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void THelpCallout::setContent(QWidget *AContent)
{
    if (FContent == AContent)
        return;
    if (FContent) {
        // The old panel is hidden, not deleted. It stays a child of the callout and can be set
        // again later.
        layout()->removeWidget(FContent);
        FContent->hide();
    }
    FContent = AContent;
    if (AContent) {
        AContent->setParent(this);
        layout()->addWidget(AContent);
        AContent->show();
    }
}

void THelpCallout::Popup(QWidget *AControl, const QRect &ARect)
{
    FControl = AControl;
    // The size must be settled before the position, which is limited by width and height.
    adjustSize();
    QPoint topLeft = AControl->mapToGlobal(ARect.bottomLeft() + QPoint(0, 1));
    if (const QScreen *screen = AControl->screen()) {
        const QRect area = screen->availableGeometry();
        // On a screen from 0 to 1919 a callout 440 wide starts at 1480 at most. If it is wider
        // than the screen, qMax keeps the limits in order and the left edge stays visible.
        topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() + 1 - width())));
        topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() + 1 - height())));
    }
    move(topLeft);
    show();
}

void THelpCallout::hideEvent(QHideEvent *AEvent)
{
    QFrame::hideEvent(AEvent);
    emit Hidden();
}

void THelpCallout::mousePressEvent(QMouseEvent *AEvent)
{
    // A click on the control that opened the callout only closes it; handed
    // on, it would toggle the callout open again.
    if (FControl && !rect().contains(AEvent->position().toPoint())) {
        const QPoint onControl = FControl->mapFromGlobal(AEvent->globalPosition().toPoint());
        if (FControl->rect().contains(onControl))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    // The attribute has to be set before this call, which closes the popup on a press outside it.
    QFrame::mousePressEvent(AEvent);
}

THelpToggle::THelpToggle(QAction *AActHelp, QWidget *APnlHelpButton, std::function<QWidget *()> AGetHelpFrame,
                         QObject *AParent)
    : QObject(AParent)
    , FActHelp(AActHelp)
    , FPnlHelpButton(APnlHelpButton)
    , FGetHelpFrame(std::move(AGetHelpFrame))
    , FCallout(new THelpCallout(APnlHelpButton->window()))
{
    FActHelp->setCheckable(true);
    connect(FActHelp, &QAction::triggered, this, &THelpToggle::actHelpExecute);
    connect(FCallout, &THelpCallout::Hidden, this, &THelpToggle::coHelpHide);
}

void THelpToggle::actHelpExecute()
{
    if (FActHelp->isChecked() && FPnlHelpButton) {
        FCallout->setContent(FGetHelpFrame());
        QRect area = FPnlHelpButton->rect();
        // The panel's rectangle starts at 0, so its left edge becomes -290 and the callout opens
        // that far to the left.
        area.setLeft(area.left() - ReachLeft);
        FCallout->Popup(FPnlHelpButton, area);
    } else {
        FCallout->close();
    }
}

void THelpToggle::coHelpHide()
{
    // setChecked does not emit triggered, so this cannot lead back into actHelpExecute.
    FActHelp->setChecked(false);
}
