#ifndef TESTPLUGIN_H
#define TESTPLUGIN_H

#include "ulklog.h"
#include "ulkxmlelement.h"

#include <QString>

// Every test library notes each call of its entry function in the log, with
// the name its configuration gives, so tests can count the calls.
inline void noteInit(const TUlkXmlElement *config)
{
    const QString configuration = config
        ? QStringLiteral("configured as %1").arg(config->attribute(QStringLiteral("name")))
        : QStringLiteral("without configuration");
    ulkLog(QStringLiteral(ULK_TEST_PLUGIN " initialised %1").arg(configuration));
}

// An object whose destructor is the library's own code: it runs only as
// long as the library stays loaded.
template <typename Base> class LibraryObject : public Base
{
public:
    using Base::Base;

    ~LibraryObject() override
    {
        ulkLog(QStringLiteral(ULK_TEST_PLUGIN " object destroyed"));
    }
};

#endif
