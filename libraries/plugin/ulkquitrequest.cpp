/*
 * Keeps one quit level for the whole process; it only rises, in the enum's order, until it is
 * reset.
 */
#include "ulkquitrequest.h"

namespace {
TUlkQuitRequest requested = TUlkQuitRequest::None;
}

void ulkRequestQuit(TUlkQuitRequest request)
{
    if (request > requested)
        requested = request;
}

TUlkQuitRequest ulkQuitRequest()
{
    return requested;
}

bool ulkQuitRequested()
{
    return requested != TUlkQuitRequest::None;
}

void ulkResetQuitRequest()
{
    requested = TUlkQuitRequest::None;
}
