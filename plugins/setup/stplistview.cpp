/*
 * A tree widget that takes an object name and reports a fixed 10 by 10 size hint, leaving its size
 * to its size policy.
 */
#include "stplistview.h"

TStpListView::TStpListView(QWidget *parent, const QString &name)
    : QTreeWidget(parent)
{
    setObjectName(name);
}

QSize TStpListView::sizeHint() const
{
    return QSize(10, 10);
}
