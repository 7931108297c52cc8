/*
 * A file record holding a path, a type, a comment, an icon, a description, an enabled state and
 * two extra flags. The enabled state and the comment are also stored as global settings under keys
 * made from the absolute path. Their setters write these settings, and loadSettings reads them
 * back; setFileName calls loadSettings after changing the path.
 */
#include "ulkfile.h"

#include "ulkglobal.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Stored settings depend on this scheme, so it stays as it is even though
// paths differing only in these characters share their entries.
QString settingsName(const TUlkFile &file, const char *suffix)
{
    static const QRegularExpression separators(QStringLiteral("[/.;:]"));
    // For /opt/a.b/run.sh the disable key is _opt_a_b_run_sh_disable.
    return file.absFilePath().replace(separators, QStringLiteral("_")) + QLatin1String(suffix);
}

} // namespace

TUlkFile::TUlkFile(const QString &path, int type, bool enabled)
    : m_path(path)
    , m_type(type)
    , m_enabled(enabled)
{ }

// Copies the path, type, comment, enabled state and second extra flag; the icon, description and
// first extra flag are not copied.
TUlkFile::TUlkFile(const TUlkFile &other)
    : m_path(other.m_path)
    , m_type(other.m_type)
    , m_comment(other.m_comment)
    , m_enabled(other.m_enabled)
    , m_secondExtraFlag(other.m_secondExtraFlag)
{ }

TUlkFile &TUlkFile::operator=(const TUlkFile &other)
{
    m_path = other.m_path;
    m_type = other.m_type;
    m_comment = other.m_comment;
    m_enabled = other.m_enabled;
    return *this;
}

TUlkFile::~TUlkFile() = default;

// The description, unless a subclass such as TUlkExecutable answers something else.
QString TUlkFile::details() const
{
    return m_description;
}

bool TUlkFile::queryA() const
{
    return false;
}

bool TUlkFile::queryB() const
{
    return false;
}

int TUlkFile::type() const
{
    return m_type;
}

void TUlkFile::setType(int type)
{
    m_type = type;
}

QString TUlkFile::path() const
{
    return m_path;
}

QString TUlkFile::comment() const
{
    return m_comment;
}

QString TUlkFile::icon() const
{
    return m_icon;
}

void TUlkFile::setIcon(const QString &icon)
{
    m_icon = icon;
}

QString TUlkFile::description() const
{
    return m_description;
}

void TUlkFile::setDescription(const QString &description)
{
    m_description = description;
}

bool TUlkFile::isEnabled() const
{
    return m_enabled;
}

bool TUlkFile::firstExtraFlag() const
{
    return m_firstExtraFlag;
}

void TUlkFile::setFirstExtraFlag(bool flag)
{
    m_firstExtraFlag = flag;
}

bool TUlkFile::secondExtraFlag() const
{
    return m_secondExtraFlag;
}

void TUlkFile::setSecondExtraFlag(bool flag)
{
    m_secondExtraFlag = flag;
}

QString TUlkFile::absFilePath() const
{
    return QFileInfo(m_path).absoluteFilePath();
}

QString TUlkFile::extension() const
{
    // completeSuffix takes everything after the first dot: "run.tar.gz" gives "tar.gz", and
    // baseName below gives "run".
    return QFileInfo(m_path).completeSuffix();
}

QString TUlkFile::baseName() const
{
    return QFileInfo(m_path).baseName();
}

void TUlkFile::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Stored as 1 for disabled and 0 for enabled. The key is built from the current path, so a
    // record whose path changes reads a different entry.
    ulkSetGlobalInt(settingsName(*this, "_disable"), enabled ? 0 : 1, true);
}

void TUlkFile::setComment(const QString &comment)
{
    m_comment = comment;
    ulkSetGlobalString(settingsName(*this, "_comment"), comment, true);
}

void TUlkFile::setFileName(const QString &path)
{
    m_path = path;
    loadSettings();
}

void TUlkFile::loadSettings()
{
    const int disabled = ulkGlobalInt(settingsName(*this, "_disable"));
    // A comment already set is kept. An enabled record becomes disabled when the stored value is
    // non-zero, but a stored 0 never re-enables a disabled one.
    if (m_comment.isEmpty())
        m_comment = ulkGlobalString(settingsName(*this, "_comment"));
    if (disabled != 0)
        m_enabled = false;
}
