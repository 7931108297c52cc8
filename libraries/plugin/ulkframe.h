#ifndef ULKFRAME_H
#define ULKFRAME_H

#include <QFrame>
#include <QPointer>

class TUlkPluginPage;

// The frame a page builds its widgets into; the plugin widget stacks one for
// every page it has shown.
class TUlkFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TUlkFrame(QWidget *parent = nullptr, TUlkPluginPage *page = nullptr,
        const char *name = nullptr, Qt::WindowFlags flags = {});

    TUlkPluginPage *page() const;

    using QWidget::setFocus;

public slots:
    void setPage(TUlkPluginPage *page);
    // The hosted page decides which of its widgets takes the focus; the frame
    // never takes it itself. Not virtual in Qt: call it through a TUlkFrame.
    void setFocus();

private:
    QPointer<TUlkPluginPage> m_page;
};

#endif
