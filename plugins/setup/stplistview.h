#ifndef STPLISTVIEW_H
#define STPLISTVIEW_H

#include <QString>
#include <QTreeWidget>

// The list of the setup pages that show components. It asks for no size of
// its own, so that its size policy alone decides how it grows.
class TStpListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TStpListView(QWidget *parent = nullptr, const QString &name = QString());

    QSize sizeHint() const override;
};

#endif
