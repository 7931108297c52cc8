#ifndef STPGRAVELLEDOCSHANDLER_H
#define STPGRAVELLEDOCSHANDLER_H

#include "stphandler.h"

#include <QString>

#include <optional>

#include <sys/types.h>

class QFile;

// Installs documentation by copying a directory tree shipped with the setup
// to a directory the user picks on the handler's own pages. Symbolic links
// are copied as links and never followed, so nothing outside the tree is
// read; special files are left out. Both trees are walked by descriptors,
// and every entry is made anew and renamed into place, so nothing that was
// at its place is written through; a directory of the destination is used
// only when it passes the file rule's test of a directory. Whatever the
// umask, what the copy makes is writable by its owner alone: directories
// get mode 0755, files their source's mode less the write of group and
// others and the set-id bits. Running as root, a tree found outside the
// payload's work directory is copied only when no entry of it belongs to
// another user or can be written by group or others.
class TStpGravelleDocsHandler : public TStpHandler
{
    Q_OBJECT

public:
    TStpGravelleDocsHandler(TUlkXmlNode *element, TStpManager *manager);
    ~TStpGravelleDocsHandler() override;

    void addPages(TStpInstallTask *task) override;

    // The tree to copy; null when it was found nowhere.
    virtual QString getSrcDir();
    virtual QString getDestPath();
    virtual void finishCopy();
    // Megabytes the documentation needs.
    virtual int getSrcSize();
    virtual int getSrcFileCount();

    QString errorText() const;
    void setErrorText(const QString &text);

public slots:
    bool setup() override;
    bool remove() override;
    void abort() override;
    virtual bool copyDir(const QString &source, const QString &target);
    virtual bool copyFile(const QString &source, const QString &target);

private:
    struct CopyDirectory;

    // The directory named by the description, as written.
    QString sourceName() const;
    // The reason the tree cannot go to the destination, or a null string.
    QString refusal() const;
    void logCopyEnd(const QString &outcome, const QString &reason = QString()) const;
    int configNumber(const char *element, const char *function, int defaultValue);
    // Invalid, with the error text, when it cannot be opened or is refused.
    CopyDirectory openSource(const QString &path);
    // None, with the error text, when the path is refused.
    std::optional<CopyDirectory> openTarget(const QString &path);
    bool copyTree(const CopyDirectory &source, const CopyDirectory &target);
    bool copyEntry(const CopyDirectory &source, const QString &name, const CopyDirectory &target,
        const QString &targetName);
    bool copySubdirectory(const CopyDirectory &source, const QString &name,
        const CopyDirectory &target, const QString &targetName);
    // None, with the error text, when the directory is refused.
    std::optional<CopyDirectory> subdirectory(const CopyDirectory &target, const QString &name);
    bool copyLink(const CopyDirectory &source, const QString &name, const CopyDirectory &target,
        const QString &targetName);
    bool copyContents(const CopyDirectory &source, const QString &name, mode_t mode,
        const CopyDirectory &target, const QString &targetName);
    bool copyBlocks(QFile &input, const QString &source, QFile &output, const QString &target);
    // Lets the user's Cancel through; true, with the error text, once it came.
    bool cancelled();
    void countCopied();
    // The file or directory named, with what went wrong with it.
    bool failOn(const QString &path, const QString &reason);

    QString m_sourceDirectory;
    QString m_destination;
    int m_filesCopied = 0;
    int m_expectedFiles = 0;
    QString m_errorText;
    // What the copy is at, for the log should an exit() cut it off there.
    QString m_copying;
};

TStpHandler *stpNewDocsHandler(TStpManager *manager, TUlkXmlNode *element);
void stpRegisterDocsHandler();

#endif
