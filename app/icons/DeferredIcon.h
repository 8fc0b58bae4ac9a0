// An icon whose one image is made the first time it is drawn or asked for:
// a window builds all its icons at once, but draws in its first frame only
// those it shows (a menu's or a card button's image waits until it is
// shown), and reading the desktop's icon theme and drawing each image is
// what costs.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <functional>

namespace DeferredIcon {

// An icon of the pixmap that AMake returns, made once, when first drawn or
// measured. It is not null until then; a null pixmap makes it null.
QIcon Make(std::function<QPixmap()> AMake);
// An icon that stands for the icon AMake returns (of several sizes, say),
// made once, when first drawn, measured or asked for its sizes.
QIcon MakeIcon(std::function<QIcon()> AMake);

} // namespace DeferredIcon
