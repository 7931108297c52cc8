#ifndef ULKPLUGINLIBRARY_H
#define ULKPLUGINLIBRARY_H

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class TUlkPluginManager;
class TUlkXmlElement;

// Every plugin library exports its entry function under this plain name. It
// creates the library's plugins on the manager; the element is the
// description's "plugin" element, null without a description. The answer
// only decides whether the registration is logged.
extern "C" bool ulk_plugin_init(TUlkPluginManager *manager, TUlkXmlElement *config);

// One plugin library, optionally described by a "plugin" XML file whose
// "driver" names the library to load instead.
class TUlkPluginLibrary : public QObject
{
    Q_OBJECT

public:
    // A plugin name, a library path or a description path.
    explicit TUlkPluginLibrary(const QString &name);
    // Unloads the library unless its entry function ran or auto-unload is off.
    ~TUlkPluginLibrary() override;

    virtual QFunctionPointer resolve(const char *symbol);
    // The first call looks for a description, then hands the library name to
    // the system's loader.
    virtual bool load();
    // Refused once the entry function has run: objects it made may still
    // point into the library's code.
    virtual bool unload();

    // A library whose entry function runs stays loaded, and this object with
    // it, for the rest of the run.
    bool init(TUlkPluginManager *manager);
    bool readConfig();
    bool parseConfig();
    QStringList translations() const;
    // "description::library".
    QString name() const;

    // The directories searched for a description; the toolkit's library
    // paths unless set.
    QStringList searchPaths() const;
    void setSearchPaths(const QStringList &paths);

    // On, a library or description that the name itself gives as a path is
    // opened once and used through that descriptor; running as root, only
    // when it passes the plugin file checks. Off, the name is the caller's
    // own choice.
    void setTrustRequired(bool required);

    TUlkXmlElement *configElement() const;
    QString configBaseName() const;
    QString fileName() const;
    void setAutoUnload(bool enable);
    bool autoUnload() const;
    bool isLoaded() const;
    bool entryCalled() const;

private:
    struct XmlTreeDeleter
    {
        void operator()(TUlkXmlElement *element) const;
    };

    QString openDescription(QFile &file) const;
    bool takeConfigElement(QFile &file);
    bool selectDriver(const QString &driver);
    QString checkedLoaderName();
    void closeDescriptor();

    std::unique_ptr<QLibrary> m_loader;
    std::unique_ptr<TUlkXmlElement, XmlTreeDeleter> m_configElement;
    QString m_libraryName;
    QString m_descriptionFile;
    QStringList m_searchPaths;
    bool m_searchPathsSet = false;
    bool m_trustRequired = false;
    int m_descriptor = -1;
    bool m_autoUnload = true;
    bool m_entryCalled = false;
};

#endif
