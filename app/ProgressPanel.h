// The progress panel of a copy run (`pnlProgress`): the current step (the
// erase, or the book file being unpacked), the file being written shortened
// to fit, and a progress bar counting bytes.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class TProgressPanel : public QFrame
{
    Q_OBJECT

public:
    static const QString ErasingText; // "Tömmer minneskort"

    explicit TProgressPanel(QWidget *parent = nullptr);

    QLabel *lblZipFile = nullptr;
    QLabel *lblFileName = nullptr;
    QProgressBar *pbarExtraction = nullptr;

    // The step shown in bold; the file line is emptied.
    void setStep(const QString &AText);
    // The file being written, shortened with "..." in front to fit.
    void setFileName(const QString &AFileName);
    QString FileName() const { return FFileName; }

    // Position and maximum in bytes (the bar itself counts in steps that
    // fit its range).
    void setMaximum(qint64 AMaximum);
    void setPosition(qint64 APosition);
    qint64 Maximum() const { return FMaximum; }
    qint64 Position() const { return FPosition; }

    // Centres the panel over its parent and raises it.
    void doPlace();

private:
    void updateBar();

    QString FFileName;
    qint64 FMaximum = 0;
    qint64 FPosition = 0;
};
