#ifndef ULKCATEGORY_H
#define ULKCATEGORY_H

#include <QString>

// What the home page knows of a task category, keyed by its "/"-separated path.
struct SUlkCategory
{
    int order = 0;
    bool flag = false;
    QString title;
};

// The process-wide registry of categories. An absent key gets a fresh entry.
// The registry lives while actions do: it is emptied when the last one goes.
SUlkCategory &ulkCategoryRecord(const QString &key);
QString ulkCategoryTitle(const QString &key);
void ulkSetCategoryTitle(const QString &key, const QString &title);
int ulkCategoryOrder(const QString &key);
void ulkSetCategoryOrder(const QString &key, int order);
bool ulkCategoryFlag(const QString &key);
void ulkSetCategoryFlag(const QString &key, bool flag);

#endif
