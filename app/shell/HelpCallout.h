// The help callout and the help toggle: the help panel pops up beside the
// help button while the toggle is down; the toggle comes up whenever the
// popup closes, for whatever reason.
#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QAction;

// A popup with rounded corners holding one panel; it closes on a click
// outside it and reports every closing.
class THelpCallout : public QFrame
{
    Q_OBJECT

public:
    static constexpr int CornerRadius = 10;

    explicit THelpCallout(QWidget *AParent = nullptr);

    // The panel shown; the callout takes it over.
    void setContent(QWidget *AContent);
    QWidget *content() const { return FContent; }

    // Pops up under ARect (in AControl's coordinates), its left edge at the
    // rectangle's left edge, kept on AControl's screen.
    void Popup(QWidget *AControl, const QRect &ARect);

signals:
    void Hidden();

protected:
    void hideEvent(QHideEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    QPointer<QWidget> FContent;
    QPointer<QWidget> FControl;
};

class THelpToggle : public QObject
{
    Q_OBJECT

public:
    // How far the callout reaches to the left of the button's panel.
    static constexpr int ReachLeft = 290;

    // AActHelp is made checkable; triggering it opens or closes the callout
    // beside APnlHelpButton. AGetHelpFrame gives the panel to show (created
    // on first use by its owner).
    THelpToggle(QAction *AActHelp, QWidget *APnlHelpButton, std::function<QWidget *()> AGetHelpFrame,
                QObject *AParent = nullptr);

    THelpCallout *coHelp() const { return FCallout; }

    // After the action's checked state was inverted by triggering it: opens
    // the callout when checked, closes it otherwise.
    void actHelpExecute();
    // The callout closed: the toggle comes up.
    void coHelpHide();

private:
    QAction *FActHelp;
    QPointer<QWidget> FPnlHelpButton;
    std::function<QWidget *()> FGetHelpFrame;
    THelpCallout *FCallout;
};
