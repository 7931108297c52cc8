#ifndef ULKPLUGINPAGE_H
#define ULKPLUGINPAGE_H

#include "ulkpluginbase.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class TUlkFrame;
class TUlkPlugin;
class TUlkPluginAction;

// One wizard page of an action. The action, the manager and the plugin widget
// drive it through its virtual slots; its signals steer the wizard's buttons
// while it is the page on screen.
class TUlkPluginPage : public TUlkPluginBase
{
    Q_OBJECT

public:
    // The next pages are names separated by ";"; a null text names none. The
    // page does not add itself to the action.
    TUlkPluginPage(TUlkPluginAction *action, const QString &objectName, const QString &title,
        const char *nextPages);
    ~TUlkPluginPage() override;

    // Without an action the page keeps the default path and has no manager.
    QString paramName() const override;
    TUlkPluginManager *manager() const override;

    virtual QString imageName() const;
    virtual QString title() const;
    virtual QString text() const;
    virtual TUlkPluginAction *action() const;
    virtual TUlkPlugin *plugin() const;
    virtual TUlkFrame *frame() const;
    virtual void requestPages();
    virtual QStringList nextPages() const;
    virtual void setNextPages(const QStringList &pages);
    virtual bool hasNextPages() const;
    virtual bool isLastPage() const;
    virtual bool isImplicit() const;
    virtual QString sideBarImageName() const;

    void requestPages(const QStringList &pages);
    void dropRequests();

    void setText(const QString &text);
    void setTitle(const QString &title);
    void setImageName(const QString &name);

    // The page's id in the widget stack, handed out on first use.
    int id();
    void setId(int id);

public slots:
    virtual bool prepare();
    virtual bool build(TUlkFrame *frame);
    virtual bool showing();
    virtual bool shown();
    virtual void visible();
    virtual bool hiding();
    virtual void relax();
    virtual void commit();
    virtual void setLastPage(bool last);
    virtual void setFocus();
    virtual void setImplicit(bool implicit);
    virtual void cancel();
    // The member, a slot in SLOT() form, is called 1 ms later.
    virtual void progressBegin(const char *member = nullptr);
    virtual void progressEnd(const char *member = nullptr);
    virtual void progressMessage(const QString &message);
    virtual void progressRange(int minimum, int maximum);
    virtual void progressUpdate(int value);

signals:
    void enableNext(bool enable);
    void enableBack(bool enable);
    void enableCancel(bool enable);
    void background(bool hide);
    void moveNext();
    void moveBack();

private:
    TUlkPluginAction *m_action;
    QString m_imageName;
    QString m_title;
    QString m_text;
    int m_id = 0;
    QStringList m_nextPages;
    // The plugin widget may destroy the frame while the page lives on.
    QPointer<TUlkFrame> m_frame;
    bool m_lastPage = false;
    bool m_implicit = false;
};

#endif
