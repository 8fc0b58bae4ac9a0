// What the destination tests on Linux share: the copy-run world over a
// fake mount table.
#pragma once

#include "CopyWorld.h"
#include "FakeMounts.h"

struct TCopyWorld : TCopyWorldOf<FakeMounts>
{
    using TCopyWorldOf<FakeMounts>::BookFolders;
    static QStringList BookFolders(const FakeMount &ACard) { return BookFolders(ACard.root); }
};
