#ifndef STPGRAVELLEDOCSHANDLER_H
#define STPGRAVELLEDOCSHANDLER_H

#include "stphandler.h"

#include <QString>

class QFile;

// Installs documentation by copying a directory tree shipped with the setup
// to a directory the user picks on the handler's own pages. Symbolic links
// are copied as links and never followed, so nothing outside the tree is
// read; special files are left out. Every entry is made anew and renamed
// into place, so nothing that was at its place is written through.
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
    // The directory named by the description, as written.
    QString sourceName() const;
    // The reason the tree cannot go to the destination, or a null string.
    QString refusal() const;
    int configNumber(const char *element, const char *function, int defaultValue);
    bool copyLink(const QString &source, const QString &target);
    bool copyContents(const QString &source, const QString &target);
    bool copyBlocks(QFile &input, QFile &output, const QString &target);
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
};

TStpHandler *stpNewDocsHandler(TStpManager *manager, TUlkXmlNode *element);
void stpRegisterDocsHandler();

#endif
