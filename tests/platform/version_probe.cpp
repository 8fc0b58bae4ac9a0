// A tiny executable with a known file version (see CMakeLists.txt): prints the
// version that the general library reads from the running executable, in full
// and cut to its first number.
#include "rIOUtils.h"

#include <cstdio>

int main()
{
    std::printf("%s\n%s\n", qPrintable(FileVersion(false)), qPrintable(FileVersion(true)));
    return 0;
}
