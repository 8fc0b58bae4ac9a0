// Questions to the user: the window answers them with message boxes, tests
// and the command line answer them themselves.
#pragma once

#include <QString>

enum class TQuestionButtons { YesNo, YesNoCancel };
enum class TQuestionAnswer { Yes, No, Cancel };

class IQuestions
{
public:
    virtual ~IQuestions() = default;
    // Asks a confirmation question (question icon, centred); anything but
    // Yes leaves things as they were.
    virtual TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons AButtons) = 0;
};
