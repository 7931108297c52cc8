/*
 * Keeps one lazily created, process-wide map from category path to its record. Every getter and
 * setter goes through ulkCategoryRecord, and ulkDiscardCategories deletes the map outright.
 */
#include "ulkcategory.h"
#include "ulkcategory_p.h"

#include <QMap>

#include <memory>

namespace {

std::unique_ptr<QMap<QString, SUlkCategory>> &registry()
{
    static std::unique_ptr<QMap<QString, SUlkCategory>> categories;
    return categories;
}

} // namespace

SUlkCategory &ulkCategoryRecord(const QString &key)
{
    auto &categories = registry();
    if (!categories)
        categories = std::make_unique<QMap<QString, SUlkCategory>>();
    // An absent key gets a default record that stays in the map, so reading it gives 0, false or
    // an empty title.
    return (*categories)[key];
}

QString ulkCategoryTitle(const QString &key)
{
    return ulkCategoryRecord(key).title;
}

void ulkSetCategoryTitle(const QString &key, const QString &title)
{
    ulkCategoryRecord(key).title = title;
}

int ulkCategoryOrder(const QString &key)
{
    return ulkCategoryRecord(key).order;
}

void ulkSetCategoryOrder(const QString &key, int order)
{
    ulkCategoryRecord(key).order = order;
}

bool ulkCategoryFlag(const QString &key)
{
    return ulkCategoryRecord(key).flag;
}

void ulkSetCategoryFlag(const QString &key, bool flag)
{
    ulkCategoryRecord(key).flag = flag;
}

void ulkDiscardCategories()
{
    registry().reset();
}
