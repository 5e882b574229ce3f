#include <cstdio>

#include "foundation/build_version.h"

int main()
{
    std::printf("%s %s\n", ardela::foundation::build::kProductName, ardela::foundation::build::kFileVersion);
    return 0;
}
