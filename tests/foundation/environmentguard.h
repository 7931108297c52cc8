/*
 * Saves each variable's previous value and whether it was set before changing it, and restores
 * them in reverse order on destruction.
 */
#ifndef ENVIRONMENTGUARD_H
#define ENVIRONMENTGUARD_H

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Sets or unsets environment variables for one test and puts back what was
// there before when it goes out of scope.
class EnvironmentGuard
{
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

    ~EnvironmentGuard()
    {
        // Reverse order lets a variable changed twice end at its first state: set("A","1") then
        // set("A","2") saves unset and then "1", so A ends unset.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }

    void set(const QByteArray &name, const QByteArray &value)
    {
        save(name);
        qputenv(name.constData(), value);
    }

    void unset(const QByteArray &name)
    {
        save(name);
        qunsetenv(name.constData());
    }

private:
    struct Saved
    {
        QByteArray name;
        QByteArray value;
        // Tells an unset variable from one set to empty, which qgetenv returns alike.
        bool wasSet;
    };

    void save(const QByteArray &name)
    {
        // Saved before the change, so the entry holds what was there at first.
        m_saved.append(
            { name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name.constData()) });
    }

    QList<Saved> m_saved;
};

#endif
