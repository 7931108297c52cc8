/*
 * Sets the wait cursor when constructed and restores it when destroyed, but only under a
 * QGuiApplication.
 */
#include "ulkwaitcursor.h"

#include <QCursor>
#include <QGuiApplication>

TUlkWaitCursor::TUlkWaitCursor()
    : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TUlkWaitCursor::~TUlkWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
