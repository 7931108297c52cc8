/*
 * A borderless frame that holds a guarded pointer to the page built into it and passes focus
 * requests on to that page.
 */
#include "ulkframe.h"

#include "ulkpluginpage.h"

TUlkFrame::TUlkFrame(QWidget *parent, TUlkPluginPage *page, const char *name, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_page(page)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
}

TUlkPluginPage *TUlkFrame::page() const
{
    return m_page;
}

void TUlkFrame::setPage(TUlkPluginPage *page)
{
    m_page = page;
}

void TUlkFrame::setFocus()
{
    if (m_page)
        m_page->setFocus();
}
