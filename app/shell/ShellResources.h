// The pictures the shell draws: the application icon and the splash picture,
// built into the program.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

QIcon ApplicationIcon();
// The splash picture drawn at ASize (device-independent pixels) for a screen
// of ADevicePixelRatio.
QPixmap SplashPicture(const QSize &ASize, qreal ADevicePixelRatio = 1.0);
