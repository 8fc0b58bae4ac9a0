// Questions to the user as message boxes: the question icon, centred over
// the window, Yes and No (and Cancel where a run can erase).
#pragma once

#include "Questions.h"

class QWidget;

class TMessageBoxQuestions : public IQuestions
{
public:
    static const QString Title;

    explicit TMessageBoxQuestions(QWidget *AParent)
        : FParent(AParent)
    {
    }

    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons AButtons) override;

private:
    QWidget *FParent;
};
