#ifndef SCRIPTEDPLUGIN_H
#define SCRIPTEDPLUGIN_H

#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"

#include <QStringList>

#include <functional>

// A page whose answer to prepare the test sets; every prepare call is noted
// in a trace shared by the pages of one action.
class ScriptedPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    enum Answer {
        Accept,
        Refuse,
        // Refuses and hands its own next pages on, as setup pages do.
        HandOn
    };

    ScriptedPage(
        TUlkPluginAction *action, const QString &name, const char *nextPages, QStringList *trace)
        : TUlkPluginPage(action, name, QStringLiteral("Title of %1").arg(name), nextPages)
        , m_trace(trace)
    { }

    bool prepare() override
    {
        m_trace->append(objectName());
        if (answer == HandOn)
            requestPages();
        return answer == Accept;
    }

    void relax() override
    {
        ++relaxed;
    }

    void commit() override
    {
        ++commits;
    }

    Answer answer = Accept;
    int relaxed = 0;
    int commits = 0;
    int worked = 0;
    std::function<void()> onWork;

public slots:
    void work()
    {
        ++worked;
        if (onWork)
            onWork();
    }

private:
    QStringList *m_trace;
};

// An action of scripted pages that adds itself to its plugin, with a relax
// answer, a priority and a jump log the test sets or reads.
class ScriptedAction : public TUlkPluginAction
{
public:
    ScriptedAction(TUlkPlugin *plugin, const QString &name)
        : TUlkPluginAction(plugin, name)
    {
        plugin->addAction(this);
    }

    ~ScriptedAction() override
    {
        if (onDestroy)
            onDestroy();
    }

    ScriptedPage *addScriptedPage(const QString &name, const char *nextPages,
        ScriptedPage::Answer answer = ScriptedPage::Accept)
    {
        auto *page = new ScriptedPage(this, name, nextPages, &trace);
        page->answer = answer;
        addPage(page);
        return page;
    }

    ScriptedPage *scriptedPage(const QString &name) const
    {
        return static_cast<ScriptedPage *>(findPage(name));
    }

    bool relax() override
    {
        return relaxAnswer && TUlkPluginAction::relax();
    }

    void updatePriority() override
    {
        m_priority = nextPriority;
    }

    bool jump(const QString &path) override
    {
        jumps.append(path);
        return TUlkPluginAction::jump(path);
    }

    QStringList trace;
    QStringList jumps;
    bool relaxAnswer = true;
    int nextPriority = 0;
    std::function<void()> onDestroy;
};

// A manager holding the plugin "P" with the action "A".
struct ScriptedWizard
{
    TUlkPluginManager manager;
    TUlkPlugin *plugin = new TUlkPlugin(&manager, nullptr, "P");
    ScriptedAction *action = new ScriptedAction(plugin, QStringLiteral("A"));
};

// Requests as "pages>servedBy" texts, the pages joined with ";".
inline QStringList requestTexts(const QList<const SUlkPluginPageRequest *> &requests)
{
    QStringList texts;
    for (const SUlkPluginPageRequest *request : requests) {
        const QString servedBy = request->servedBy ? request->servedBy->objectName() : QString();
        texts.append(request->pages.join(QLatin1Char(';')) + QLatin1Char('>') + servedBy);
    }
    return texts;
}

#endif
