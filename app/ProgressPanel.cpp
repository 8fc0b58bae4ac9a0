/*
 * Builds and updates the panel that shows how far a copy run has come. The caller sets a step,
 * then file names, and feeds byte counts through setMaximum and setPosition, which both end in
 * updateBar, so they may come in either order. The static functions only word messages and touch
 * no panel.
 */
#include "ProgressPanel.h"

#include "DesignFont.h"
#include "MinimizeName.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QString TProgressPanel::ErasingText()
{
    return tr("Tömmer minneskort");
}

QString TProgressPanel::AccessibleName()
{
    return tr("Kopiering");
}

QString TProgressPanel::StartText(int ABooks)
{
    return ABooks == 1 ? tr("Kopierar 1 bok till minneskortet")
                       : tr("Kopierar %1 böcker till minneskortet").arg(ABooks);
}

QString TProgressPanel::BookDoneText(int ANumber, int ACount)
{
    return tr("Bok %1 av %2 klar").arg(ANumber).arg(ACount);
}

QString TProgressPanel::FailedText(const QString &AError)
{
    return tr("Kopieringen avbröts: %1").arg(AError);
}

namespace {

// QProgressBar counts in int, which byte totals held as qint64 can exceed, so the bar shows a
// share of this range instead.
constexpr int BarSteps = 10000;

int Scaled(const QWidget *AWidget, int ADesignPixels)
{
    // Design sizes are for 120 dots per inch: 379 becomes 303 at 96.
    return int(std::lround(ADesignPixels * AWidget->logicalDpiX() / 120.0));
}

} // namespace

TProgressPanel::TProgressPanel(QWidget *AParent)
    : QFrame(AParent)
{
    setObjectName(QStringLiteral("pnlProgress"));
    setAccessibleName(AccessibleName());
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // At least the design's size, larger when a large font needs it.
    setMinimumSize(Scaled(this, 379), Scaled(this, 139));

    lblZipFile = new QLabel(this);
    lblZipFile->setObjectName(QStringLiteral("lblZipFile"));
    QFont bold = lblZipFile->font();
    bold.setBold(true);
    lblZipFile->setFont(bold);

    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    // The width must not follow the text, since setFileName shortens each name to the label's
    // current width.
    lblFileName->setFixedWidth(Scaled(this, 323));
    lblFileName->setFont(DesignFont(lblFileName->font(), 14));

    pbarExtraction = new QProgressBar(this);
    pbarExtraction->setObjectName(QStringLiteral("pbarExtraction"));
    pbarExtraction->setFixedWidth(Scaled(this, 323));
    pbarExtraction->setRange(0, BarSteps);
    pbarExtraction->setValue(0);
    pbarExtraction->setAccessibleName(tr("Förlopp"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(this, 28), Scaled(this, 16), Scaled(this, 28), Scaled(this, 16));
    layout->addWidget(lblZipFile);
    layout->addWidget(lblFileName);
    layout->addWidget(pbarExtraction);
    // An explicit hide keeps the panel out of sight when its parent is shown, until it is shown
    // itself.
    hide();
}

void TProgressPanel::setStep(const QString &AText)
{
    lblZipFile->setText(AText);
    lblZipFile->setAccessibleName(AText);
    setFileName(QString());
}

void TProgressPanel::setFileName(const QString &AFileName)
{
    // The full name is kept for FileName(); the label holds only the shortened one.
    FFileName = AFileName;
    lblFileName->setText(MinimizeName(AFileName, lblFileName->fontMetrics(), lblFileName->width()));
}

void TProgressPanel::setMaximum(qint64 AMaximum)
{
    FMaximum = AMaximum;
    updateBar();
}

void TProgressPanel::setPosition(qint64 APosition)
{
    FPosition = APosition;
    updateBar();
}

void TProgressPanel::updateBar()
{
    // A maximum of zero or less gives an empty bar rather than a division by zero, and a position
    // beyond the maximum stays at full. One byte of three gives 3333 steps.
    const double fraction = FMaximum > 0 ? std::clamp(double(FPosition) / double(FMaximum), 0.0, 1.0) : 0.0;
    pbarExtraction->setValue(int(std::lround(fraction * BarSteps)));
}

void TProgressPanel::doPlace()
{
    // The size must be settled first, as the centring below uses it.
    adjustSize();
    if (QWidget *host = parentWidget())
        move((host->width() - width()) / 2, (host->height() - height()) / 2);
    raise();
}
