// Answers the program's message boxes in a test: while it lives, every
// message box that opens is recorded (text, icon, buttons) and answered with the
// next button of the list (No when the list is used up).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class TMessageBoxAnswerer : public QObject
{
public:
    explicit TMessageBoxAnswerer(QList<QMessageBox::StandardButton> AAnswers = {})
        : FAnswers(std::move(AAnswers))
    {
        connect(&FTimer, &QTimer::timeout, this, &TMessageBoxAnswerer::poll);
        FTimer.start(10);
    }

    QStringList Texts;
    QList<QMessageBox::Icon> Icons;
    QList<QMessageBox::StandardButtons> Buttons;
    QList<QStringList> ButtonTexts;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == FLast)
            return;
        FLast = box;
        Texts.append(box->text());
        Icons.append(box->icon());
        Buttons.append(box->standardButtons());
        QStringList texts;
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
        ButtonTexts.append(texts);
        const QMessageBox::StandardButton answer = FAnswers.isEmpty() ? QMessageBox::No : FAnswers.takeFirst();
        QAbstractButton *button = box->button(answer);
        if (!button)
            button = box->escapeButton();
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }

    QList<QMessageBox::StandardButton> FAnswers;
    QPointer<QMessageBox> FLast;
    QTimer FTimer;
};
