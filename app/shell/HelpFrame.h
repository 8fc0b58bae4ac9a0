// The help panel: what the program does, links to the manual and the
// instruction video, and the support e-mail address in its footer.
#pragma once

#include <QWidget>

class QLabel;
class QFrame;

class THelpFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinWidth = 438;
    static constexpr int MinHeight = 625;

    explicit THelpFrame(QWidget *AParent = nullptr);

    QLabel *lblTitle;
    QLabel *lblIntro;
    QLabel *lblHowTo;
    QLabel *lblLearnMore;
    QLabel *lblOpenManual;
    QLabel *lblInstructionVideo;
    QFrame *pnlFooter;
    QLabel *lblContact;
    QLabel *lblEmail;

    // Open the maker's online manual and instruction video.
    void lblOpenManualClick();
    void lblInstructionVideoClick();
};
