/*
 * Runs a test of a memory card on a background thread and shows how far it has come. The worker
 * leaves its progress in FDone and FTotal, and a timer on the dialog's side turns them into the
 * bar and the time left, so the worker touches no widget. Cancelling sets FCancel, which the test
 * asks for through its events. When the worker ends, finish shows the result or the error, and the
 * cancel button becomes the close button.
 */
#include "CardTestDialog.h"

#include "Announcer.h"
#include "CopyRunGlue.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

QString TCardTestDialog::CommandText()
{
    return tr("Testa minneskortet");
}

QString TCardTestDialog::CancelText()
{
    return tr("Avbryt testet");
}

QString TCardTestDialog::CloseText()
{
    return tr("Stäng");
}

TCardTestDialog::TCardTestDialog(const QString &ARoot, const QString &ACard, TAnnouncer &AAnnouncer, QWidget *AParent)
    : QDialog(AParent)
    , FRoot(ARoot)
    , FCard(ACard)
    , FAnnouncer(AAnnouncer)
{
    setObjectName(QStringLiteral("dlgCardTest"));
    setWindowTitle(CommandText() + QStringLiteral(" – ") + ACard);
    setWindowModality(Qt::WindowModal);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblCardTestStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    pbarTest = new QProgressBar(this);
    pbarTest->setObjectName(QStringLiteral("pbarCardTest"));
    // The bar counts thousandths of the test, whatever the card's size.
    pbarTest->setRange(0, 1000);
    pbarTest->setValue(0);
    pbarTest->setAccessibleName(tr("Testets förlopp"));
    lblTimeLeft = new QLabel(this);
    lblTimeLeft->setObjectName(QStringLiteral("lblCardTestTimeLeft"));
    btnCancel = new QPushButton(CancelText(), this);
    btnCancel->setObjectName(QStringLiteral("btnCardTestCancel"));
    btnCancel->setAccessibleName(CancelText());
    btnCancel->setAutoDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &TCardTestDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(pbarTest);
    layout->addWidget(lblTimeLeft);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    FTimer = new QTimer(this);
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, &TCardTestDialog::showProgress);
}

// The worker uses members of this dialog, so it must have ended before they go. Cancelling first
// keeps the wait short, and disconnecting keeps the thread's signals from reaching a dialog that
// is being destroyed.
TCardTestDialog::~TCardTestDialog()
{
    if (FThread) {
        FCancel = true;
        FThread->disconnect(this);
        FThread->wait();
        delete FThread.data();
    }
}

void TCardTestDialog::Start()
{
    // FClock stays valid after the test has ended, so a dialog runs one test; another needs a new
    // dialog.
    if (FThread || FClock.isValid())
        return;
    const QString start = TCardTest::StartText().arg(FCard);
    lblStatus->setText(start);
    announce(start);
    btnCancel->setFocus();
    FClock.start();
    FTimer->start();
    const QString root = FRoot;
    FThread = RunInBackground(
        this,
        [this, root] {
            TCardTestEvents events;
            int quarter = 0;
            // Called during Run on the worker's thread. The reference to quarter holds because Run
            // is called from the same function that owns it.
            events.progress = [this, &quarter](std::int64_t ADone, std::int64_t ATotal) {
                FTotal = ATotal;
                FDone = ADone;
                // Each quarter is told once, however quickly the test passes it.
                const int now = ATotal > 0 ? int(ADone * 4 / ATotal) : 0;
                // A jump from 10 to 80 percent gives now = 3, and 25, 50 and 75 are told in turn.
                // The limit of 3 leaves the end to the result text.
                for (; quarter < now && quarter < 3 && !FCancel; ++quarter) {
                    const int percent = 25 * (quarter + 1);
                    QMetaObject::invokeMethod(
                        this, [this, percent] { announce(TCardTest::QuarterText(percent)); }, Qt::QueuedConnection);
                }
            };
            events.cancelled = [this] { return FCancel.load(); };
            FResult = TCardTest::Run(root, events);
        },
        [this](std::exception_ptr AError) {
            FThread = nullptr;
            FTimer->stop();
            QString text;
            try {
                if (AError)
                    std::rethrow_exception(AError);
                // The timer has stopped, so the last figures are shown here. FResult is read only
                // when the worker raised nothing.
                showProgress();
                text = TCardTest::ResultText(FResult, FCard);
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            }
            finish(text);
        });
}

// During a test this just asks for the end: the dialog stays open until the worker has stopped and
// finish enables the button again. The next press then closes it.
void TCardTestDialog::reject()
{
    if (!FThread) {
        QDialog::reject();
        return;
    }
    FCancel = true;
    btnCancel->setEnabled(false);
    lblStatus->setText(tr("Avbryter testet och tar bort testfilerna …"));
}

void TCardTestDialog::showProgress()
{
    const std::int64_t total = FTotal;
    const std::int64_t done = FDone;
    // No total has been reported yet; dividing by it would fail.
    if (total <= 0)
        return;
    // With 1,000 of 4,000 done the bar stands at 250.
    pbarTest->setValue(int(done * 1000 / total));
    lblTimeLeft->setText(TCardTest::TimeLeftText(CardTestSecondsLeft(done, total, FClock.elapsed())));
}

void TCardTestDialog::finish(const QString &AText)
{
    lblStatus->setText(AText);
    lblTimeLeft->clear();
    btnCancel->setText(CloseText());
    btnCancel->setAccessibleName(CloseText());
    // Enabled before it gets the focus, since a disabled button cannot take it.
    btnCancel->setEnabled(true);
    btnCancel->setFocus();
    announce(AText);
    emit Finished(AText);
}

void TCardTestDialog::announce(const QString &AText)
{
    // The description keeps the latest message on the dialog after it has been announced.
    setAccessibleDescription(AText);
    FAnnouncer.Announce(AText);
}
