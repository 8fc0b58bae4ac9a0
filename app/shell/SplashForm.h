// The splash window: the program's picture and name, on top of everything,
// closing itself after 5 seconds or when clicked.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ShutIntervalMs = 5000;

    // Registers itself as SplashForm; tmrShut runs from here on.
    explicit TSplashForm(QWidget *AParent = nullptr);
    ~TSplashForm() override;

    QLabel *cxImage1;
    QLabel *lblTitle;
    QLabel *lblSlogan;
    QLabel *lblMaker;
    QTimer *tmrShut;

    void cxImage1Click();
    void tmrShutTimer();

protected:
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
};

// The splash window while it exists.
extern QPointer<TSplashForm> SplashForm;

// Closes and releases the splash window if it exists.
void CloseSplashForm();
