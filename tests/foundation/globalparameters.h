#ifndef GLOBALPARAMETERS_H
#define GLOBALPARAMETERS_H

#include "ulkglobal.h"

#include <QList>
#include <QPair>
#include <QString>

// Sets global parameters for one test and puts back what they answered
// before when it goes out of scope.
class GlobalParameters
{
public:
    GlobalParameters() = default;
    GlobalParameters(const GlobalParameters &) = delete;
    GlobalParameters &operator=(const GlobalParameters &) = delete;

    ~GlobalParameters()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
            ulkSetGlobalString(it->first, it->second, false);
    }

    void set(const QString &name, const QString &value)
    {
        m_saved.append({ name, ulkGlobalString(name) });
        ulkSetGlobalString(name, value, false);
    }

private:
    QList<QPair<QString, QString>> m_saved;
};

#endif
