#ifndef SCRIPTEDHANDLER_H
#define SCRIPTEDHANDLER_H

#include "stphandler.h"
#include "stpmanager.h"
#include "ulkquitrequest.h"
#include "ulkxmlnode.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QStringList>

#include <optional>

// A handler of the kind "scripted" whose component says how it behaves:
// <start> the status before the run, <succeeds/> an install that works,
// <disabled/> left out by the user, <chatty/> sends every signal while it
// installs, <says>N</says> reports the warnings "line 1" to "line N",
// <complains/> reports an error, <meddles/> calls back into the
// manager while it installs, <quits/> asks the program to quit and
// <cancels/> cancels the manager's run while it installs. The names of the
// handlers that ran, in order, go to runs().
class ScriptedHandler : public TStpHandler
{
    Q_OBJECT

public:
    ScriptedHandler(TStpManager *manager, TUlkXmlNode *element)
        : TStpHandler(element, manager, "scripted")
    {
        const QString start = element->child(QStringLiteral("start"))->text();
        if (!start.isEmpty())
            setStatus(statusNamed(start));
        enable(!has("disabled"));
    }

    static QStringList &runs()
    {
        static QStringList names;
        return names;
    }

    // What start() answered when the handler called it during its run.
    static std::optional<TStpManager::RunResult> &nestedResult()
    {
        static std::optional<TStpManager::RunResult> result;
        return result;
    }

    bool setup() override
    {
        runs().append(name());
        if (has("chatty"))
            chat();
        say(configNode()->child(QStringLiteral("says"))->text().toInt());
        if (has("meddles"))
            meddle();
        if (has("complains"))
            reportMessage(STP::eMessageTypeError, QStringLiteral("went wrong"));
        if (has("quits"))
            ulkRequestQuit(TUlkQuitRequest::AfterRunningWork);
        if (has("cancels"))
            setupManager()->cancel();
        if (!has("succeeds"))
            return false;
        setStatus(STP::eStatusOk);
        return true;
    }

private:
    bool has(const char *child) const
    {
        return ulkIsNotNullXmlNode(configNode()->child(QLatin1String(child)));
    }

    static STP::eStatus statusNamed(const QString &name)
    {
        const QMetaEnum statuses = QMetaEnum::fromType<STP::eStatus>();
        return STP::eStatus(statuses.keyToValue(("eStatus" + name).toLatin1().constData()));
    }

    void chat()
    {
        emit progressUpdate(1, 2);
        emit progressMessage(QStringLiteral("half way"));
        emit enableCancel(true);
        emit background(false);
        reportMessage(STP::eMessageTypeWarning, QStringLiteral("careful"));
    }

    void say(int lines)
    {
        for (int line = 1; line <= lines; ++line)
            reportMessage(STP::eMessageTypeWarning, QStringLiteral("line %1").arg(line));
    }

    void meddle()
    {
        TStpManager *manager = setupManager();
        nestedResult() = manager->start();
        manager->setConfigPath(QString());
        manager->rebuildHandlerList();
    }
};

inline TStpHandler *newScriptedHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new ScriptedHandler(manager, element);
}

#endif
