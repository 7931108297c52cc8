#ifndef STPAGREEMENTPAGE_H
#define STPAGREEMENTPAGE_H

#include "stppage.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;
class QTextEdit;
class QWidget;
class TPayload;
class TStpManager;
class TStpInstallAction;

// One entry of an agreement index file.
struct SStpAgreementEntry
{
    QString licence;
    QString country;
    QString lcid;
    QString iso;
};

// Shows the end-user agreement that the description names and lets the
// wizard go on only while "accept" is chosen. The texts come from a payload
// group that is unpacked, read and removed again while the page prepares:
// one text per locale, or an index file with one text per country.
class TStpAgreementPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpAgreementPage(TStpInstallAction *action);
    ~TStpAgreementPage() override;

    bool loadAgreementText(const QString &code, const QString &path, const QString &directory);
    // Adds the file's entries to those already held.
    bool loadIniFile(const QString &path, const QString &directory);
    // The entry for the process locale, else the built-in one, else the
    // index's first.
    SStpAgreementEntry localeEntry() const;
    bool loadCountryAgreement(const QString &group, const QString &directory);
    QStringList countryNames(const QMap<QString, SStpAgreementEntry> &entries) const;

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void decision(int id);
    virtual void textMoving(int x, int y);
    virtual void countryChanged(const QString &country);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SText
    {
        QString text;
        QString context;
        bool loaded = false;
    };

    TPayload *payload() const;
    // The action's private work directory; null when it cannot be made.
    QString unpackDirectory() const;
    TUlkXmlNode *descriptionAndDirectory(QString &directory);
    bool loadAgreement(TUlkXmlNode *agreement, QString directory);
    void logNothingLoaded() const;
    bool loadText(const QString &file, const QString &untrustedName);
    SStpAgreementEntry defaultEntry(const QString &group, const QString &directory);
    QString countryFile(const QString &group, const QString &directory, const QString &licence);
    void keepCountryTexts(const QString &group, const QString &directory);
    SText readText(const QString &file, const QString &untrustedName) const;
    bool takeText(const SText &text);
    void showText(const SText &text);
    void checkTextEnd();
    bool mayAccept() const;
    void updateButtons();

    QPointer<QLabel> m_headingLabel;
    QPointer<QTextEdit> m_textView;
    // Compared only: its events still come while it is destroyed.
    QPointer<QWidget> m_viewport;
    QPointer<QButtonGroup> m_buttonGroup;
    QPointer<QRadioButton> m_acceptButton;
    QPointer<QRadioButton> m_rejectButton;
    TStpInstallAction *m_installAction;
    QString m_agreementText;
    QString m_textContext;
    QString m_acceptLabel;
    QString m_rejectLabel;
    bool m_mustScroll = true;
    bool m_scrolled = false;
    // The shown text is no longer the one prepared for the page.
    bool m_countryChosen = false;
    QPointer<QComboBox> m_countryCombo;
    QMap<QString, SStpAgreementEntry> m_entries;
    bool m_countryMode = false;
    // What a locale that no entry names gets.
    SStpAgreementEntry m_defaultEntry;
    // Every file read for the agreement, in order, for the log.
    QStringList m_triedFiles;
    // The shown text is the failure text: nothing to accept.
    bool m_loadFailed = false;
    // Read while the group's files were there, by country.
    QMap<QString, SText> m_countryTexts;
    // Texts and the index are read only below it.
    QString m_textDirectory;
};

#endif
