// The start of a suite whose cases read the process-wide log: before the
// first case the default locale is Swedish, as the users' texts are, and the
// capturing sink is on the global logger (GlobalLog); each case starts with
// no lines in it. A suite derives from it in place of QObject. Qt Test finds
// initTestCase and init by name, also in a base class: a suite that needs
// more there declares its own, which calls this class's last (a skip or a
// failure there ends the slot).
#pragma once

#include "LogCapture.h"

#include <QLocale>
#include <QObject>

class TLoggedTestCase : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        GlobalLog();
    }
    void init() { GlobalLog().ClearLines(); }
};
