#ifndef STPLISTVIEW_H
#define STPLISTVIEW_H

#include <QTreeWidget>

// The list of the component and install list pages. It asks for no size of
// its own, so that its size policy alone decides how it grows.
class TStpListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TStpListView(
        QWidget *parent = nullptr, const char *name = nullptr, Qt::WindowFlags flags = {});

    QSize sizeHint() const override;
};

#endif
