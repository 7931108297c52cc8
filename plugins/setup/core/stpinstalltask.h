#ifndef STPINSTALLTASK_H
#define STPINSTALLTASK_H

class TUlkPluginAction;

// What the setup manager and its handlers need of the task that runs them,
// without knowing its pages: the action that shows the task, to which a
// handler adds its own pages and whose values it reads and sets.
class TStpInstallTask
{
public:
    virtual TUlkPluginAction *taskAction() = 0;

protected:
    ~TStpInstallTask() = default;
};

#endif
