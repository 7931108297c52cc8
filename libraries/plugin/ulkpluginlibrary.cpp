#include "ulkpluginlibrary.h"

#include "ulklog.h"
#include "ulkpluginfiletrust.h"
#include "ulkxmlelement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Libraries whose entry function ran. Their code stays in use until the
// process ends, so the list is never freed.
QList<TUlkPluginLibrary *> &keptLibraries()
{
    static auto *const kept = new QList<TUlkPluginLibrary *>;
    return *kept;
}

// A checked file is read through the descriptor that passed; one opened as
// named is the caller's choice.
bool openTrusted(QFile &file, const QString &fileName, bool checked)
{
    file.setFileName(fileName);
    if (!checked)
        return file.open(QIODevice::ReadOnly);
    return TUlkFileDescriptor(ulkOpenTrustedPluginFile(fileName))
        .openFile(file, QIODevice::ReadOnly);
}

bool isMapped(const QString &loaderName)
{
    void *handle = dlopen(QFile::encodeName(loaderName).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

void TUlkPluginLibrary::XmlTreeDeleter::operator()(TUlkXmlElement *element) const
{
    ulkDeleteXmlTree(element);
}

TUlkPluginLibrary::TUlkPluginLibrary(const QString &name)
    : m_libraryName(name)
{
    ulkLog(QStringLiteral("New Library: %1").arg(name));
}

TUlkPluginLibrary::~TUlkPluginLibrary()
{
    keptLibraries().removeOne(this);
    if (m_loader && m_autoUnload && !m_entryCalled)
        m_loader->unload();
    closeDescriptor();
}

QFunctionPointer TUlkPluginLibrary::resolve(const char *symbol)
{
    return m_loader ? m_loader->resolve(symbol) : nullptr;
}

bool TUlkPluginLibrary::load()
{
    if (!m_loader) {
        if (!readConfig()) {
            ulkLog(QStringLiteral(" reformating: %1 with %2")
                       .arg(m_libraryName, QStringLiteral("%1")));
            ulkLog(QStringLiteral(" to get: %1").arg(m_libraryName));
        }
        m_loader = std::make_unique<QLibrary>();
        const QString loaderName = checkedLoaderName();
        ulkLog(QStringLiteral("loading lib:%1").arg(m_libraryName));
        if (loaderName.isNull())
            return false;
        m_loader->setFileName(loaderName);
    }
    return m_loader->load();
}

// A library path that must pass the checks is loaded through the descriptor
// that passed them, so no later change at the path is what runs. Null when
// refused.
QString TUlkPluginLibrary::checkedLoaderName()
{
    if (!m_trustRequired || !m_libraryName.contains(QLatin1Char('/')))
        return m_libraryName;
    m_descriptor = ulkOpenTrustedPluginFile(m_libraryName);
    return m_descriptor < 0 ? QString() : ulkDescriptorPath(m_descriptor);
}

// The system's loader knows a library by the name it was opened under and
// answers that name with it for as long as it is mapped; the descriptor then
// stays open, so that its number never names another file.
void TUlkPluginLibrary::closeDescriptor()
{
    if (m_descriptor >= 0 && !isMapped(ulkDescriptorPath(m_descriptor)))
        ::close(m_descriptor);
}

bool TUlkPluginLibrary::unload()
{
    if (!m_loader || m_entryCalled)
        return false;
    return m_loader->unload();
}

bool TUlkPluginLibrary::init(TUlkPluginManager *manager)
{
    const auto entry = reinterpret_cast<decltype(&ulk_plugin_init)>(resolve("ulk_plugin_init"));
    if (!entry)
        return false;
    m_entryCalled = true;
    keptLibraries().append(this);
    return entry(manager, m_configElement.get());
}

bool TUlkPluginLibrary::readConfig()
{
    const QString suffix = QFileInfo(m_libraryName).suffix();
    if (!suffix.isEmpty()) {
        if (suffix != QLatin1String("xml"))
            return false;
        m_descriptionFile = m_libraryName;
        return parseConfig();
    }
    m_descriptionFile = QStringLiteral("kvw_%1.xml").arg(m_libraryName);
    ulkLog(QStringLiteral("setting config name %1").arg(m_descriptionFile));
    return parseConfig();
}

bool TUlkPluginLibrary::parseConfig()
{
    m_configElement.reset();
    QFile file;
    const QString found = openDescription(file);
    if (found.isNull() || !takeConfigElement(file))
        return false;
    const QString driver = m_configElement->attribute(QStringLiteral("driver"));
    if (driver.isEmpty())
        return true;
    if (!ulkIsTrustedPluginDriver(found, driver)) {
        m_configElement.reset();
        return false;
    }
    return selectDriver(driver);
}

// A description looked for under a plugin's name is checked wherever it is
// found; one named as the library is checked along the search paths, and as
// named only when the name must be trusted. Answers the file opened, or null.
QString TUlkPluginLibrary::openDescription(QFile &file) const
{
    const bool named = m_descriptionFile == m_libraryName;
    if (openTrusted(file, m_descriptionFile, !named || m_trustRequired)) {
        ulkLog(QStringLiteral("  There is a configuration at: %1").arg(m_descriptionFile));
        return m_descriptionFile;
    }
    for (const QString &path : searchPaths()) {
        const QString candidate = QDir(path).absoluteFilePath(m_descriptionFile);
        ulkLog(QStringLiteral("  looking for a configuration at: %1").arg(candidate));
        if (openTrusted(file, candidate, true)) {
            ulkLog(QStringLiteral("  Found a configuration at: %1").arg(candidate));
            return candidate;
        }
    }
    return QString();
}

// A document that does not read to its end is not handed on in part.
bool TUlkPluginLibrary::takeConfigElement(QFile &file)
{
    const std::unique_ptr<TUlkXmlElement, XmlTreeDeleter> document(
        new TUlkXmlElement(nullptr, QString()));
    if (!document->read(&file))
        return false;
    TUlkXmlNode *node = document->takeChild(QStringLiteral("plugin"));
    if (ulkIsNullXmlNode(node))
        return false;
    auto *element = dynamic_cast<TUlkXmlElement *>(node);
    if (!element) {
        ulkDeleteXmlTree(node);
        return false;
    }
    m_configElement.reset(element);
    return true;
}

// The driver is handed to the loader whether or not it lies in the working
// directory; the answer only tells whether it does.
bool TUlkPluginLibrary::selectDriver(const QString &driver)
{
    ulkLog(QStringLiteral("Search Path:%1").arg(searchPaths().join(QLatin1Char(';'))));
    m_libraryName = QStringLiteral("kvw_%1").arg(driver);
    ulkLog(QStringLiteral("Looking for : %1").arg(m_libraryName));
    if (!QFileInfo::exists(m_libraryName))
        return false;
    ulkLog(QStringLiteral("Found driver :%1 at %2").arg(driver, m_libraryName));
    return true;
}

QStringList TUlkPluginLibrary::translations() const
{
    const QString driver
        = m_configElement ? m_configElement->attribute(QStringLiteral("driver")) : QString();
    if (!driver.isEmpty())
        return { configBaseName(), QStringLiteral("kvw_%1").arg(driver) };
    return { QFileInfo(m_libraryName).baseName() };
}

QString TUlkPluginLibrary::name() const
{
    return QStringLiteral("%1::%2").arg(m_descriptionFile, m_libraryName);
}

QStringList TUlkPluginLibrary::searchPaths() const
{
    return m_searchPathsSet ? m_searchPaths : QCoreApplication::libraryPaths();
}

void TUlkPluginLibrary::setSearchPaths(const QStringList &paths)
{
    m_searchPaths = paths;
    m_searchPathsSet = true;
}

TUlkXmlElement *TUlkPluginLibrary::configElement() const
{
    return m_configElement.get();
}

QString TUlkPluginLibrary::configBaseName() const
{
    return QFileInfo(m_descriptionFile).baseName();
}

QString TUlkPluginLibrary::fileName() const
{
    return m_loader ? m_loader->fileName() : QString();
}

void TUlkPluginLibrary::setTrustRequired(bool required)
{
    m_trustRequired = required;
}

void TUlkPluginLibrary::setAutoUnload(bool enable)
{
    m_autoUnload = enable;
}

bool TUlkPluginLibrary::autoUnload() const
{
    return m_loader && m_autoUnload;
}

bool TUlkPluginLibrary::isLoaded() const
{
    return m_loader && m_loader->isLoaded();
}

bool TUlkPluginLibrary::entryCalled() const
{
    return m_entryCalled;
}
