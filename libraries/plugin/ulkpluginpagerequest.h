#ifndef ULKPLUGINPAGEREQUEST_H
#define ULKPLUGINPAGEREQUEST_H

#include <QStringList>

class TUlkPluginPage;

// Candidate pages left for a later next-page search, owned by the action that
// holds it.
struct SUlkPluginPageRequest
{
    // In order of preference; each may be a dotted path.
    QStringList pages;
    TUlkPluginPage *requester = nullptr;
    // Null while the request is pending.
    TUlkPluginPage *servedBy = nullptr;
};

#endif
