#ifndef STPHANDLER_H
#define STPHANDLER_H

#include "stp.h"
#include "ulkpluginbase.h"

#include <QList>
#include <QString>
#include <QStringList>

class TStpInstallTask;
class TStpManager;
class TUlkPluginAction;
class TUlkPluginPage;
class TUlkXmlNode;

// One entry of a table of coded error texts; a code of 0 ends the table.
struct SStpErrorText
{
    int code;
    const char *text;
};

// Installs one component of the installation description. By itself it is
// the kind "default", which installs nothing; subclasses run an installer.
// The manager that made it is its parent and owns the component element.
class TStpHandler : public TUlkPluginBase
{
    Q_OBJECT

public:
    enum UiStyle { UiNone = 1, UiFull = 2, UiQuiet = 3, UiSilent = 4 };
    enum Role { RoleNone = 1, RoleSystem = 2, RoleSupport = 3, RoleProduct = 4 };

    // The name is the handler kind.
    TStpHandler(TUlkXmlNode *element, TStpManager *manager, const char *name);
    ~TStpHandler() override;

    virtual bool isInteractive();
    // Unavailable or ready: nothing has been tried yet.
    virtual bool isIdle();
    virtual STP::eStatus status();
    virtual void setStatus(STP::eStatus status);
    virtual TUlkXmlNode *configNode() const;
    // The component's attribute "name", not the object name.
    virtual QString name() const;
    virtual QString displayName();
    virtual QString group();
    virtual QString description();
    virtual int uiStyle();
    virtual void setUiStyle(int style);
    virtual int role();
    virtual bool failShort();
    virtual int progressWeight();
    virtual QString configValue(const QString &key, const QString &defaultValue = QString());
    virtual QString configText(const QString &key, const QString &defaultValue = QString());
    // The first existing file among the program's directory, the root path
    // and, with a "root" in the description, that directory, the root path
    // below it and the browse path. Without a match: null with a "root",
    // else the root path's candidate, so that a bare tool name can still be
    // looked up along PATH. Running as root, a candidate outside the work
    // directory counts only when it passes the file rule, and is answered as
    // checked; a refused one is logged and passed over.
    virtual QString findFile(const QString &path);
    // The same search for a directory, which itself must pass the rule.
    QString findDirectory(const QString &path);
    // The file found as it may be run now: as checked again, when it lies
    // outside the work directory; null when it is no file or is refused.
    QString runnableFile(const QString &path);
    virtual QString message(const QString &text);
    virtual void addPages(TStpInstallTask *task);
    virtual QString typeName() const;

    TStpManager *setupManager() const;
    QString lastMessage() const;
    // Why the last setup() failed, for the log; null when it did not say.
    QString failureReason() const;
    void setFailureReason(const QString &reason);
    // A fatal message also aborts the handler.
    void reportMessage(STP::eMessageType type, const QString &text);
    bool isEnabled() const;
    QStringList pageNames() const;
    void addPage(TUlkPluginAction *action, TUlkPluginPage *page);
    bool hasGroup() const;

    // What the directive under the key says: "install" is ready, "hold" is
    // done already, anything else fails with the message.
    STP::eStatus applyDirective(const QString &key, const QString &defaultValue,
        const QString &reason, const QString &text, const QString &context);
    // The table must outlive the handler.
    void addErrorTable(const SStpErrorText *table);
    QString errorText(int code);

    // The words of a value, split before names in braces are filled, so that
    // a filled-in value with blanks stays one word.
    QStringList configArguments(const QString &key);

    // The status, checked on first use: a handler whose installer was not
    // found is unavailable, with the fatal message, else ready.
    STP::eStatus checkedInstaller(const QString &installer, const QString &missing);

public slots:
    virtual bool setup();
    virtual bool remove();
    // Marks the handler failed without telling the listeners.
    virtual void abort();
    virtual void enable(bool on);

signals:
    void progressUpdate(int done, int total);
    void aborting();
    void aborted();
    void progressMessage(const QString &text);
    void exceptionMessage(STP::eMessageType type, TStpHandler *handler);
    void background(bool on);
    void enableCancel(bool enable);
    void stateChange(STP::eStatus status, TStpHandler *handler);

private:
    enum class EntryKind { File, Directory };
    QString findEntry(const QString &path, EntryKind kind);
    // The existing entry as it may be used; null, with an error line, when
    // it is refused.
    QString trustedEntry(const QString &path, EntryKind kind);
    QString joinedCandidate(const QString &directory, const QString &path) const;

    TUlkXmlNode *m_element;
    TStpManager *m_manager;
    STP::eStatus m_status = STP::eStatusUnchecked;
    QString m_lastMessage;
    QString m_failureReason;
    bool m_enabled = true;
    int m_uiStyle = 0;
    int m_role = 0;
    QStringList m_pageNames;
    QList<const SStpErrorText *> m_errorTables;
};

// The factory of the kind "default" and its registration.
TStpHandler *stpNewDefaultHandler(TStpManager *manager, TUlkXmlNode *element);
void stpRegisterDefaultHandler();

#endif
