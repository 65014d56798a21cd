/*
 * Answers place lookups from the gazetteer table, sharing one instance per language across the
 * process.
 */
#include "eventtext/VXPlaceTable.h"

#include <map>
#include <mutex>

std::shared_ptr<const VXPlaceTable> VXPlaceTable::forLanguage(const QString& language)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const VXPlaceTable>> tables;
    // Held while the table is made, so two threads asking for a new language can't both build it.
    std::lock_guard lock(mutex);
    auto& table = tables[language];
    if (!table) {
        table = std::make_shared<const VXPlaceTable>(VXGazetteerTable::forLanguage(language));
    }
    return table;
}

VXPlaceTable::VXPlaceTable(std::shared_ptr<const VXGazetteerTable> table)
    : table_(std::move(table))
{
}

std::optional<VXResolvedPlace> VXPlaceTable::resolve(const QString& phrase) const
{
    return table_->resolve(phrase);
}
