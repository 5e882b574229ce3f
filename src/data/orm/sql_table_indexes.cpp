/*
 * Keeps the indexes and the ID-equal columns declared for table classes in two process-wide
 * registries. Declaring only appends; reading first runs the data layer's registration, so an
 * early lookup still finds that layer's declarations.
 */
#include "data/orm/sql_table_indexes.h"

#include "data/orm/class_registry.h"
#include "data/registration.h"

namespace ardela::data {

namespace {

TClassRegistry<TSQLIndexDeclaration>& Registry()
{
    static TClassRegistry<TSQLIndexDeclaration> registry;
    return registry;
}

TClassRegistry<std::string>& EgalIDRegistry()
{
    static TClassRegistry<std::string> registry;
    return registry;
}

} // namespace

// Must not call RegisterDataLayer as the readers do: that registration calls Add from inside its
// call_once, and entering it again would deadlock.
void TSQLTableIndexes::Add(const ClassDescriptor& table, std::vector<std::string> fields, bool unique)
{
    Registry().Add(table, {std::move(fields), unique, {}});
}

void TSQLTableIndexes::AddUniqueWhere(const ClassDescriptor& table, std::vector<std::string> fields,
                                      std::string where)
{
    Registry().Add(table, {std::move(fields), true, std::move(where)});
}

std::vector<TSQLIndexDeclaration> TSQLTableIndexes::Of(const ClassDescriptor& table)
{
    RegisterDataLayer();
    return Registry().Of(table);
}

void TSQLTableIndexes::AddEgalID(const ClassDescriptor& table, std::string field)
{
    EgalIDRegistry().Add(table, std::move(field));
}

std::vector<std::string> TSQLTableIndexes::EgalIDOf(const ClassDescriptor& table)
{
    RegisterDataLayer();
    return EgalIDRegistry().Of(table);
}

} // namespace ardela::data
