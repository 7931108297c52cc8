#ifndef WIZARDFIXTURE_H
#define WIZARDFIXTURE_H

#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"

#include <QLabel>
#include <QPointer>

#include <functional>

// A page that counts what the wizard does to it; tests hook into showing,
// shown, commit and the deferred slot "work()".
class CountingPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    CountingPage(TUlkPluginAction *action, const QString &name, const char *nextPages)
        : TUlkPluginPage(action, name, QStringLiteral("Title of %1").arg(name), nextPages)
    { }

    bool build(TUlkFrame *frame) override
    {
        ++builds;
        TUlkPluginPage::build(frame);
        new QLabel(objectName(), frame);
        frame->setMinimumSize(contentSize);
        return true;
    }
    bool showing() override
    {
        ++showings;
        if (onShowing)
            onShowing();
        return true;
    }
    bool shown() override
    {
        if (onShown)
            onShown();
        return true;
    }
    bool hiding() override
    {
        ++hidings;
        return true;
    }
    void commit() override
    {
        ++commits;
        if (onCommit)
            onCommit();
    }
    void cancel() override
    {
        ++cancels;
        TUlkPluginPage::cancel();
    }

    // The least size of what the page builds.
    QSize contentSize;
    int builds = 0;
    int showings = 0;
    int hidings = 0;
    int commits = 0;
    int cancels = 0;
    int worked = 0;
    std::function<void()> onShowing;
    std::function<void()> onShown;
    std::function<void()> onCommit;
    std::function<void()> onWork;

public slots:
    void work()
    {
        ++worked;
        if (onWork)
            onWork();
    }
};

// A task of three pages "One", "Two" and the last page "Three".
class CountingAction : public TUlkPluginAction
{
public:
    CountingAction(TUlkPlugin *plugin, const QString &name, int priority)
        : TUlkPluginAction(plugin, name)
        , nextPriority(priority)
    {
        m_priority = priority;
        m_title = QStringLiteral("Task %1").arg(name);
        m_heading = QStringLiteral("Heading of %1").arg(name);
        m_description = QStringLiteral("Description of %1").arg(name);
        plugin->addAction(this);
        one = addCountingPage(QStringLiteral("One"), "Two");
        two = addCountingPage(QStringLiteral("Two"), "Three");
        three = addCountingPage(QStringLiteral("Three"), nullptr);
        three->setLastPage(true);
    }

    void updatePriority() override
    {
        m_priority = nextPriority;
    }

    CountingPage *addCountingPage(const QString &name, const char *nextPages)
    {
        auto *page = new CountingPage(this, name, nextPages);
        addPage(page);
        return page;
    }

    int nextPriority;
    CountingPage *one;
    CountingPage *two;
    CountingPage *three;
};

// A plugin whose status message the test sets.
class FixturePlugin : public TUlkPlugin
{
public:
    FixturePlugin(TUlkPluginManager *manager, const char *name)
        : TUlkPlugin(manager, nullptr, name)
    { }

    QString statusMessage() const override
    {
        return status;
    }

    QString status;
};

// Tells, once a page is gone, whether the frame it was built into was still
// there when it went.
struct PageEndWatch
{
    explicit PageEndWatch(TUlkPluginPage *watched)
        : page(watched)
        , frame(watched->frame())
    {
        QObject::connect(
            watched, &QObject::destroyed, [this] { frameOutlivedPage = !frame.isNull(); });
    }

    QPointer<TUlkPluginPage> page;
    QPointer<TUlkFrame> frame;
    bool frameOutlivedPage = false;
};

#endif
