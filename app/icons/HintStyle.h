// THintStyleController: how every hint (tool tip) of the program is shown:
// at most 450 pixels wide, long texts wrapped onto more lines, and gone
// after 5 seconds.
#pragma once

#include <QObject>

class QLabel;

class THintStyleController : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxHintWidth = 450;
    static constexpr int HintHideMSecs = 5000;

    // Watches the whole application from its creation on; one is enough.
    explicit THintStyleController(QObject *AParent = nullptr);
    ~THintStyleController() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Narrows a hint that is being shown to the maximum width, wrapping its
    // text so that none of it is cut off.
    static void doLimitWidth(QLabel *AHint);
};
