/*
 * Gives the component and install list pages a tree list that asks for almost no size.
 */
#include "stplistview.h"

TStpListView::TStpListView(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QTreeWidget(parent)
{
    if (flags)
        setWindowFlags(flags);
    if (name)
        setObjectName(QString::fromUtf8(name));
}

QSize TStpListView::sizeHint() const
{
    return QSize(10, 10);
}
