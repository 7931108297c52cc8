#ifndef ULKPLUGINACTION_H
#define ULKPLUGINACTION_H

#include "ulkpluginbase.h"
#include "ulkpluginpagerequest.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class TUlkFrame;
class TUlkPlugin;
class TUlkPluginPage;

// One task of a plugin: a chain of pages, with the texts, picture, priority
// and category under which the home page lists it. It owns its pages and
// computes which page comes next; the manager does the moving.
class TUlkPluginAction : public TUlkPluginBase
{
    Q_OBJECT

public:
    // The action does not add itself to the plugin.
    TUlkPluginAction(TUlkPlugin *plugin, const QString &name);
    ~TUlkPluginAction() override;

    QString paramName() const override;
    TUlkPluginManager *manager() const override;

    virtual QPixmap pixmap() const;
    virtual QString title() const;
    virtual QString heading() const;
    virtual QString description() const;
    virtual int pageCount() const;
    // In the order they were added.
    const QList<TUlkPluginPage *> &pages() const;
    // Null when no page agrees to be shown.
    virtual TUlkPluginPage *findNextPage();
    virtual QString sideBarImageName() const;
    virtual int priority() const;
    virtual bool hasMorePages() const;
    virtual bool isLastPage() const;
    // A dotted name goes to the manager, which throws TUlkException for a
    // plugin or action that does not exist.
    virtual TUlkPluginPage *findPage(const QString &name) const;

    TUlkPlugin *plugin() const;
    TUlkPluginPage *currentPage() const;
    QString category() const;
    void setCategory(const QString &key);
    bool shutdownOnFinish() const;
    void setShutdownOnFinish(bool shutdown);

    // An index of -1 appends.
    bool addPage(TUlkPluginPage *page, int index = -1);
    bool removePage(TUlkPluginPage *page);

    void addRequest(const QStringList &pages, TUlkPluginPage *requester);
    // Served requests that led to the page become pending again.
    bool reopenRequests(TUlkPluginPage *page);
    // Destroys the pending requests the page made.
    void dropRequests(TUlkPluginPage *page);
    // Newest first.
    QList<const SUlkPluginPageRequest *> pendingRequests() const;
    QList<const SUlkPluginPageRequest *> servedRequests() const;

public slots:
    virtual bool initialize();
    virtual bool pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward);
    virtual bool buildPage(TUlkFrame *frame);
    virtual void pageChanged(TUlkPluginPage *page);
    virtual void cancel();
    virtual bool relax();
    virtual void updatePriority();
    virtual void enableNext(bool enable);
    virtual void enableBack(bool enable);
    virtual bool finish();
    // Moves straight to the first page of a dotted list of page names.
    virtual bool jump(const QString &path);
    // A page of another action is ignored.
    virtual bool setPage(TUlkPluginPage *page);

signals:
    void completed();
    void failed();
    void changeCurrentPage(TUlkPluginPage *page);

protected:
    int m_priority = 0;
    QPixmap m_pixmap;
    QString m_title;
    QString m_description;
    QString m_help;
    QString m_heading;
    QString m_sideBarImage;

private:
    using RequestList = std::deque<std::unique_ptr<SUlkPluginPageRequest>>;
    class Search;

    TUlkPlugin *m_plugin;
    QString m_category;
    QList<TUlkPluginPage *> m_pages;
    QMap<QString, TUlkPluginPage *> m_pageNames;
    QPointer<TUlkPluginPage> m_currentPage;
    RequestList m_pending;
    RequestList m_served;
    bool m_shutdownOnFinish = false;
};

#endif
