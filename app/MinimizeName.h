// Shortens a file path to fit a width by replacing its leading folders with
// "...": "/media/KORT/$VRDTB/Boken/a.mp3" becomes "/.../$VRDTB/Boken/a.mp3",
// then "/.../Boken/a.mp3", and so on down to the file name alone.
#pragma once

#include <QFontMetrics>
#include <QString>

QString MinimizeName(const QString &AFileName, const QFontMetrics &AMetrics, int AMaxWidth);
