// What the destination tests on Linux share: the copy-run world over a
// fake mount table.
#pragma once

#include "CopyWorld.h"
#include "FakeMounts.h"

struct TCopyWorld : TCopyWorldOf<TFakeMounts>
{
    using TCopyWorldOf<TFakeMounts>::BookFolders;
    static QStringList BookFolders(const TFakeMount &ACard) { return BookFolders(ACard.root); }
};
