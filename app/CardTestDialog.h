// The window of a card test ("Testa minneskortet"): runs the test on a
// worker thread, shows its progress with the time left and a cancel button,
// and tells a screen reader its start, each quarter done and its result.
// The window stays responsive throughout; Escape and the button cancel the
// test, which then removes its files, and close the window once it ended.
#pragma once

#include "CardTest.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TAnnouncer;

class TCardTestDialog : public QDialog
{
    Q_OBJECT

public:
    static QString CommandText(); // "Testa minneskortet"
    static QString CancelText();  // "Avbryt testet"
    static QString CloseText();   // "Stäng"

    // ARoot: the card's root; ACard: its name as the window shows it.
    TCardTestDialog(const QString &ARoot, const QString &ACard, TAnnouncer &AAnnouncer, QWidget *AParent);
    // Cancels a test still running and waits for it to remove its files.
    ~TCardTestDialog() override;

    bool IsRunning() const { return FThread != nullptr; }

    QLabel *lblStatus = nullptr;
    QLabel *lblTimeLeft = nullptr;
    QProgressBar *pbarTest = nullptr;
    QPushButton *btnCancel = nullptr;

    // Starts the test; called once, after the window shows.
    void Start();

signals:
    // The test ended (AText what the reader heard), or could not run.
    void Finished(const QString &AText);

public slots:
    // While the test runs: cancels it; afterwards: closes.
    void reject() override;

private:
    void showProgress();
    void finish(const QString &AText);
    void announce(const QString &AText);

    QString FRoot;
    QString FCard;
    TAnnouncer &FAnnouncer;
    QTimer *FTimer = nullptr;
    QPointer<QThread> FThread;
    QElapsedTimer FClock;
    std::atomic<std::int64_t> FDone{0};
    std::atomic<std::int64_t> FTotal{0};
    std::atomic<bool> FCancel{false};
    TCardTestResult FResult;
};
