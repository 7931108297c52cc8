#ifndef ULKLABEL_H
#define ULKLABEL_H

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

// A label that clicks its buddy button when the mouse is released on it, so
// that the text beside a check box toggles the box.
class TUlkLabel : public QLabel
{
public:
    TUlkLabel(QAbstractButton *buddy, const QString &text, QWidget *parent = nullptr,
        const char *name = nullptr, Qt::WindowFlags flags = {});
    explicit TUlkLabel(QAbstractButton *buddy, QWidget *parent = nullptr,
        const char *name = nullptr, Qt::WindowFlags flags = {});

protected:
    // Any mouse button, wherever the release lands.
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QAbstractButton> m_buddy;
};

#endif
