/*
 * The base validator accepts every path and just stores the message text; a subclass overrides
 * validate() to check the path.
 */
#include "stpbrowsevalidator.h"

TStpBrowseValidator::TStpBrowseValidator() = default;

TStpBrowseValidator::~TStpBrowseValidator() = default;

bool TStpBrowseValidator::validate(const QString &)
{
    return true;
}

QString TStpBrowseValidator::message() const
{
    return m_message;
}

void TStpBrowseValidator::setMessage(const QString &text)
{
    m_message = text;
}

void TStpBrowseValidator::clearMessage()
{
    m_message = QStringLiteral("");
}
