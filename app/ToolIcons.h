// The tool images by index (`ilTools`): 0 Starta, 1 mark all, 2 unmark all,
// 3 download folder, 4 delete, 5 help, 6 settings, 7 links, 8 destination,
// 9 copy here, 10 erase card, 11 show card, 12 eject, 13 maker's site.
// Plain images from the desktop's icon theme with a fallback from the style;
// the program's own icon sets take their place.
#pragma once

#include <QIcon>

QIcon ToolIcon(int imageIndex);
