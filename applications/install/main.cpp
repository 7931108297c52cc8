#include "stpchecksuperuser.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Refusing to install is a failure that calling scripts must see.
    if (!stpCheckSuperUser())
        return 1;

    return 0;
}
