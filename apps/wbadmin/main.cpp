// wbadmin: the image tool the drive-image jobs run (src/tools/wbadmin).
#include "tools/wbadmin/wbadmin.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunWbadmin(args);
}
