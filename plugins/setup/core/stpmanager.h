#ifndef STPMANAGER_H
#define STPMANAGER_H

#include "stp.h"
#include "ulkpluginbase.h"
#include "ulksubstitute.h"

#include <QList>
#include <QString>
#include <QStringList>

class QFile;
class TStpBrowseValidator;
class TStpHandler;
class TStpInstallTask;
class TStpManager;
class TUlkPluginManager;
class TUlkXmlNode;

// Makes the handler for one component element; the manager becomes its parent.
using TStpHandlerFactory = TStpHandler *(*)(TStpManager *manager, TUlkXmlNode *element);

// Registers the factory for a handler kind, replacing an earlier one.
void stpRegisterHandlerFactory(const QString &name, TStpHandlerFactory factory);

// The "setup" element of a description file opened or tried (fileName names
// it in the log and in fault). A file that is not open, cannot be read or is
// not well formed is none: null, so a cut-off file never installs half a
// list; a document without a "setup" element answers the null node. Either
// way fault says why. The caller owns the element.
TUlkXmlNode *stpReadDescription(QFile &file, const QString &fileName, QString &fault);

// The same for the file of that name below a directory held open as the
// descriptor, opened there and never through a link at its end.
TUlkXmlNode *stpReadDescriptionAt(
    int directory, const QString &name, const QString &fileName, QString &fault);

// The description's "root", below which handlers look for their files:
// null without one, or without a description.
QString stpDescriptionRoot(TUlkXmlNode *description);

// Reads the installation description, makes one handler per component and
// runs them. Its symbols hold the description's top-level values, so that
// texts can name them in braces.
class TStpManager : public TUlkPluginBase
{
    Q_OBJECT

public:
    // What a run, or one handler's part in it, came to. Stopped short is a
    // failure with "fail" set to "short": no later handler runs. Cancelled
    // is a run asked to stop (cancel, a quit) in which a handler that was to
    // run did not start, and nothing failed.
    enum class RunResult { Failed, Installed, NothingToDo, StoppedShort, Cancelled };
    Q_ENUM(RunResult)

    TStpManager(const QString &rootPath, QObject *parent = nullptr, const char *name = nullptr);
    ~TStpManager() override;

    QString paramName() const override;
    // The setup manager belongs to no plugin manager.
    TUlkPluginManager *manager() const override;

    // Takes the element over as the description and builds its handlers.
    virtual void setConfigNode(TUlkXmlNode *root);
    virtual void clearHandlerList();

    // Null before a description was read, the null node when the file held
    // no "setup" element.
    TUlkXmlNode *configRoot() const;
    int handlerCount() const;
    // Null outside the list.
    TStpHandler *handlerAt(int index) const;
    TStpInstallTask *installTask() const;
    void setInstallTask(TStpInstallTask *task);
    bool isCancelled() const;
    bool isConfigured() const;
    int selectableCount() const;
    QString rootPath() const;
    QStringList translationList() const;
    void setTranslationList(const QStringList &list);
    bool hasConfigElement(const QString &name) const;
    QStringList pageNames() const;
    // Why the last read left the manager without a description; empty while
    // it has one.
    QString configFault() const;
    // The value below the description's first child of that name.
    QString componentValue(
        const QString &child, const QString &key, const QString &defaultValue = QString());
    // The element's child of that name, taken from its "locale" child for
    // the user's locale when that has one, with names in braces filled from
    // the element and the manager.
    QString configValue(
        TUlkXmlNode *element, const QString &key, const QString &defaultValue = QString());
    // The same without the locale's copy.
    QString configText(
        TUlkXmlNode *element, const QString &key, const QString &defaultValue = QString());
    // The child that configValue reads, or the null node.
    TUlkXmlNode *localizedChild(TUlkXmlNode *element, const QString &key) const;
    // Names in braces filled from the element and the manager's own values.
    QString substitute(const QString &text, TUlkXmlNode *element);
    // The component's "installer" as its handler runs it: configValue's
    // reading. For a component of a description not read yet (the
    // payload's, before the unpack), the top-level values it has are that
    // description's, as they will be once it is read; every other name is
    // the manager's.
    QString componentInstaller(TUlkXmlNode *component);
    // The component page has always known no inline picture and trusted its last place unchecked.
    enum class SidebarLookup { Checked, ComponentPage };
    // An inline "PNG:" picture or the path of the side-bar picture.
    QString sidebarPath(SidebarLookup lookup = SidebarLookup::Checked);
    QString browsePath() const;
    void setBrowsePath(const QString &path);
    void setBrowseValidator(TStpBrowseValidator *validator);
    // Nothing to do for a handler that need not run.
    RunResult runHandler(TStpHandler *handler);
    // Reads the description as setConfigPath(QString()) does, with the root
    // path set to the directory the payload was unpacked into, held open as
    // the descriptor: the copy there is read through it and, being the
    // payload's own, need not pass the checks for files others may place.
    void setUnpackedConfig(const QString &directory, int descriptor);

public slots:
    // Finds, reads and applies a description; an empty path means the
    // parameter "setup_config", else "setup.xml", beside the current
    // directory and then below the root path.
    void setConfigPath(const QString &path);
    // Runs the enabled handlers in order: nothing to do when nothing ran,
    // installed when every handler that ran installed, failed when one
    // failed, stopped short when such a failure ended the run. A call while
    // a run is going is refused and answers failed. Once a quit was
    // requested, or the run was cancelled, no further handler starts; the
    // run is cancelled when that left one out, unless something failed. A
    // failure a handler shows, by its state or by a message, becomes the
    // standing failure (stprunoutcome.h), which decides the run's outcome.
    virtual RunResult start();
    virtual void abort();
    void setNeedReboot();
    bool needReboot() const;
    virtual void background(bool on);
    void setRootPath(const QString &path);
    virtual void rebuildHandlerList();
    virtual void cancel();

signals:
    void aborting();
    void aborted();
    void progressUpdate(int done, int total);
    void progressMessage(const QString &text);
    void finished(STP::eStatus status);
    void sigBackground(bool on);
    void stateChange(STP::eStatus status, TStpHandler *handler);
    void exceptionMessage(STP::eMessageType type, TStpHandler *handler);
    void enableCancel(bool enable);

private:
    bool refusedWhileRunning(const char *what) const;
    RunResult runHandlers();
    void logFailure(TStpHandler *handler);
    bool startsNoFurtherHandler();
    void discardDescription();
    void readConfig(const QString &path, int rootDescriptor);
    void applyConfigSymbols(TUlkXmlNode *description);
    TStpHandler *createHandler(TUlkXmlNode *component);
    // The child configValue reads, with names in braces filled from the
    // element and then from the values.
    QString localizedValue(TUlkXmlNode *element, const QString &key, const TUlkValueLookup &values,
        const QString &defaultValue) const;

    TUlkXmlNode *m_configRoot = nullptr;
    QList<TStpHandler *> m_handlers;
    bool m_cancelled = false;
    bool m_needReboot = false;
    bool m_background = true;
    bool m_configured = false;
    bool m_running = false;
    QString m_rootPath;
    QString m_configFault;
    int m_selectableCount = 0;
    QStringList m_translationList;
    TStpInstallTask *m_installTask = nullptr;
};

#endif
