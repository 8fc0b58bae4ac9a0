#include "MessageBoxQuestions.h"

#include <QMessageBox>

const QString TMessageBoxQuestions::Title = QStringLiteral("Tellmo Vuzoruzize");

TQuestionAnswer TMessageBoxQuestions::Ask(const QString &question, TQuestionButtons buttons)
{
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TQuestionButtons::YesNoCancel)
        shown |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, Title, question, shown, FParent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(buttons == TQuestionButtons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TQuestionAnswer::Yes;
    case QMessageBox::No:
        return TQuestionAnswer::No;
    default:
        return TQuestionAnswer::Cancel;
    }
}
