#ifndef ULKQUITREQUEST_H
#define ULKQUITREQUEST_H

// How far the program has been asked to end. Work that runs nested in the
// event loop (the installation run, the wait for an installer) reads it
// here: the event loop itself does not say reliably that the program ends.
enum class TUlkQuitRequest {
    None,
    // The running work ends by itself, and then the program; nothing new starts.
    AfterRunningWork,
    // The program is going away; the running work is cut off as well.
    Now
};

// A milder request never replaces a stricter one.
void ulkRequestQuit(TUlkQuitRequest request);
TUlkQuitRequest ulkQuitRequest();
bool ulkQuitRequested();

// Forgets every request, for a process that runs the work again (tests).
void ulkResetQuitRequest();

#endif
