#ifndef STPBROWSEVALIDATOR_H
#define STPBROWSEVALIDATOR_H

#include <QString>

// Decides whether the path chosen on the browse page will do. A component
// may register its own as the manager's "browsevalidator"; this one takes
// every path. The message, when not null, is shown under the path.
class TStpBrowseValidator
{
public:
    TStpBrowseValidator();
    virtual ~TStpBrowseValidator();

    virtual bool validate(const QString &path);

    QString message() const;
    void setMessage(const QString &text);
    // Leaves the empty text, which still replaces an earlier message.
    void clearMessage();

private:
    QString m_message;
};

#endif
