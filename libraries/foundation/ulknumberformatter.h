#ifndef ULKNUMBERFORMATTER_H
#define ULKNUMBERFORMATTER_H

#include <QObject>
#include <QString>
#include <QStringList>

// Byte counts as short texts for the user, such as "3 gigabytes": a unit in
// steps of 1024, the number truncated to a whole one and placed into the
// unit's text, a singular text for values below 2.
class TUlkNumberFormatter : public QObject
{
    Q_OBJECT

public:
    enum Flag { ShortUnits = 1, LongUnits = 2, ThousandsSeparator = 4 };

    // A unit of -1 is chosen for each value; 0 to 4 fix bytes to terabytes.
    TUlkNumberFormatter(int flags, int unit);

    // Short units win over long ones; without either the texts stay. The
    // long texts are taken in the language of the translations installed now.
    void setFlags(int flags);
    int flags() const;

    // One text per unit, "%1" standing for the number; the singular list may
    // be empty. Lists equal to a built-in table set its flag.
    void setUnits(const QStringList &plural, const QStringList &singular);

    // A null string when the unit has no text, or for a value that is no
    // finite number.
    QString format(double value) const;
    QString format(qint64 value) const;
    QString format(int value) const;
    QString format(const QString &text) const;

private:
    int unitFor(double value) const;
    QString numberText(qint64 number) const;

    int m_flags = 0;
    int m_unit;
    QStringList m_plural;
    QStringList m_singular;
};

#endif
