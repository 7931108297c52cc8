#ifndef ULKFILE_H
#define ULKFILE_H

#include <QString>

// A file found on disk. Its enabled flag and comment are kept per absolute
// path in the persistent settings.
class TUlkFile
{
public:
    TUlkFile(const QString &path, int type, bool enabled);
    // Takes the path, type, comment, enabled flag and second extra flag.
    TUlkFile(const TUlkFile &other);
    // Takes the path, type, comment and enabled flag; the rest stays.
    TUlkFile &operator=(const TUlkFile &other);
    virtual ~TUlkFile();

    // The description here; subclasses answer what suits them.
    virtual QString details() const;
    virtual bool queryA() const;
    virtual bool queryB() const;

    int type() const;
    void setType(int type);
    QString path() const;
    QString comment() const;
    QString icon() const;
    void setIcon(const QString &icon);
    QString description() const;
    void setDescription(const QString &description);
    bool isEnabled() const;
    bool firstExtraFlag() const;
    void setFirstExtraFlag(bool flag);
    bool secondExtraFlag() const;
    void setSecondExtraFlag(bool flag);

    QString absFilePath() const;
    // After the first "." of the file name.
    QString extension() const;
    // The file name up to its first ".".
    QString baseName() const;

    // Both store the value persistently.
    void setEnabled(bool enabled);
    void setComment(const QString &comment);

    // Replaces the path and reads the stored settings of the new one.
    void setFileName(const QString &path);
    // A stored disable flag disables the record, a stored comment fills an
    // empty one; neither enables or clears anything.
    void loadSettings();

private:
    QString m_path;
    int m_type;
    QString m_comment;
    QString m_icon;
    bool m_enabled;
    bool m_firstExtraFlag = false;
    bool m_secondExtraFlag = false;
    QString m_description;
};

#endif
