/*
 * Asks through a modal message box and turns the button pressed into a TQuestionAnswer. Ask builds
 * a new box for each question and blocks in its own event loop until the user has answered.
 */
#include "MessageBoxQuestions.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

const QString TMessageBoxQuestions::Title = QStringLiteral("Tellmo Vuzoruzize");

TQuestionAnswer TMessageBoxQuestions::Ask(const QString &AQuestion, TQuestionButtons AButtons)
{
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (AButtons == TQuestionButtons::YesNoCancel)
        shown |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, Title, AQuestion, shown, FParent);
    box.setObjectName(QStringLiteral("questionBox"));
    // Qt's own texts of its standard buttons may not be installed.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("Questions", "Ja"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("Questions", "Nej"));
    // button() gives null for a button that isn't shown, as Cancel is in a YesNo question.
    if (QAbstractButton *cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QCoreApplication::translate("Questions", "Avbryt"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as this button, so a YesNo question ends in No and never in
    // Cancel.
    box.setEscapeButton(AButtons == TQuestionButtons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TQuestionAnswer::Yes;
    case QMessageBox::No:
        return TQuestionAnswer::No;
    default:
        return TQuestionAnswer::Cancel;
    }
}
