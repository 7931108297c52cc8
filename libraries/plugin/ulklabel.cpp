/*
 * Makes a label that turns a mouse release on it into an animated click on its buddy button, so
 * clicking the text works like clicking the button.
 */
#include "ulklabel.h"

TUlkLabel::TUlkLabel(QAbstractButton *buddy, const QString &text, QWidget *parent, const char *name,
    Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
    , m_buddy(buddy)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}

TUlkLabel::TUlkLabel(
    QAbstractButton *buddy, QWidget *parent, const char *name, Qt::WindowFlags flags)
    : TUlkLabel(buddy, QString(), parent, name, flags)
{ }

void TUlkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The label's own release handling runs first, then the buddy is clicked.
    QLabel::mouseReleaseEvent(event);
    // A buddy deleted before the label is simply no longer clicked.
    if (m_buddy)
        m_buddy->animateClick();
}
