// Source for tst_Complete: one text the committed translation has, one that
// nobody translated.
#include <QCoreApplication>

QString known()
{
    return QCoreApplication::translate("Cli", "Nedladdningsmappen finns inte: %1");
}

QString added()
{
    return QCoreApplication::translate("Cli", "En ny text som ingen har översatt");
}
