#ifndef ULKPROCESS_H
#define ULKPROCESS_H

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

// A child process whose arguments come from a template with variables in
// braces, such as "-i {file}". Its own run state goes 0 idle, 1 started,
// 2 running, 3 finished; a child that ends before any update saw it running
// stays at 1.
class TUlkProcess : public QProcess
{
    Q_OBJECT

public:
    TUlkProcess(const QString &program, QObject *parent = nullptr, const QString &name = QString());
    ~TUlkProcess() override;

    QString argumentTemplate() const;
    void setArgumentTemplate(const QString &argumentTemplate);

    // Without an environment list the child inherits ours; a list of
    // NAME=VALUE entries replaces it. The state becomes 1 on success, 0
    // otherwise.
    virtual bool start(const QStringList *environment = nullptr);
    // As start, then hands the buffer to the child's standard input and
    // closes it.
    virtual bool launch(const QString &buffer, const QStringList *environment = nullptr);
    virtual bool launch(const QByteArray &buffer, const QStringList *environment = nullptr);

    virtual int state();
    virtual void startPolling(int milliseconds, bool singleShot);
    virtual void stopPolling();
    virtual void setVariable(const QString &name, const QString &value);
    virtual void removeVariable(const QString &name);
    // A null string for a variable that is not set.
    virtual QString variable(const QString &name) const;
    // Called before each substitution, for subclasses that derive their
    // variables from current data.
    virtual void updateVariables();
    virtual void substituteArguments();

signals:
    void stateChanged();

protected slots:
    void checkState();

private:
    bool run(const QStringList *environment, const QByteArray *input);
    QString substitute(const QString &text, QStringList &expanding) const;

    int m_state = 0;
    std::unique_ptr<QTimer> m_pollingTimer;
    QMap<QString, QString> m_variables;
    QString m_argumentTemplate;
};

#endif
