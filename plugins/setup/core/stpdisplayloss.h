#ifndef STPDISPLAYLOSS_H
#define STPDISPLAYLOSS_H

// While it lives, an exit() from within the wizard, which is how Qt's X11
// platform ends the process when its connection to the display breaks,
// first removes the work directories still held, and a run that has not
// recorded its outcome ends with TStpExitCode::DisplayLost instead of the
// code given (which would read as a refused start). Made around the event
// loop.
class TStpDisplayLoss
{
public:
    TStpDisplayLoss();
    ~TStpDisplayLoss();
    TStpDisplayLoss(const TStpDisplayLoss &) = delete;
    TStpDisplayLoss &operator=(const TStpDisplayLoss &) = delete;
};

#endif
