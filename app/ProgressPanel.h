// The progress panel of a copy run (`pnlProgress`): the current step (the
// erase, or the book file being unpacked), the file being written shortened
// to fit, and a progress bar counting bytes. It also words what a screen
// reader is told of a run: its start, each book done, its end or failure.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class TProgressPanel : public QFrame
{
    Q_OBJECT

public:
    static QString ErasingText(); // "Tömmer minneskort"
    static QString AccessibleName();

    // "Kopierar 2 böcker till minneskortet"
    static QString StartText(int ABooks);
    // "Bok 2 av 5 klar"
    static QString BookDoneText(int ANumber, int ACount);
    // "Kopieringen avbröts: <the error's text>"
    static QString FailedText(const QString &AError);

    explicit TProgressPanel(QWidget *AParent = nullptr);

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
