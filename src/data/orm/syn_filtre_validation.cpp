/*
 * Holds the stock column filters and validators, and the registry that ties them to table classes.
 * A filter changes the value in place; a validator leaves it alone and answers false with a
 * message. The registry shares the items through const pointers, so an item keeps no state between
 * values.
 */
#include "data/orm/syn_filtre_validation.h"

#include "data/orm/class_registry.h"
#include "data/registration.h"
#include "foundation/format/format.h"
#include "foundation/messages/email.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/text/trim.h"

#include <algorithm>

namespace ardela::data {

namespace {

TClassRegistry<TSynFilterRegistry::Entry>& Registry()
{
    static TClassRegistry<TSynFilterRegistry::Entry> registry;
    return registry;
}

} // namespace

bool TSynValidateEmail::Process(std::size_t, const std::string& value, std::string& errorMsg) const
{
    if (foundation::IsEmailAddress(value)) {
        return true;
    }
    errorMsg = "Adresse électronique invalide : \"" + value + "\"";
    return false;
}

// Only a truly empty text skips the address check; a single blank still goes through it.
bool TSynValidateIsValidOrVideEmail::Process(std::size_t fieldIndex, const std::string& value,
                                             std::string& errorMsg) const
{
    return value.empty() || TSynValidateEmail::Process(fieldIndex, value, errorMsg);
}

void TSynFilterEmail::Process(std::size_t, std::string& value) const
{
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
}

void TSynFilterTrim::Process(std::size_t, std::string& value) const
{
    value = foundation::Trim(value);
}

// Does not trim: a text of blanks passes unless a trim ran first.
bool TSynValidateNonVoid::Process(std::size_t, const std::string& value, std::string& errorMsg) const
{
    if (!value.empty()) {
        return true;
    }
    errorMsg = foundation::Format(foundation::TexteErreur(100), {foundation::Value(fieldName_)});
    return false;
}

void TSynFilterRegistry::Add(const ClassDescriptor& table, const std::string& field,
                             std::shared_ptr<const TSynFilterOrValidate> filterOrValidate)
{
    Registry().Add(table, {field, std::move(filterOrValidate)});
}

std::vector<TSynFilterRegistry::Entry> TSynFilterRegistry::Of(const ClassDescriptor& table)
{
    RegisterDataLayer();
    return Registry().Of(table);
}

// The trim is declared ahead of the check, since "  " must become "" to be refused.
void TSynFilterRegistry::AddTrimNonVoid(const ClassDescriptor& table, const std::vector<std::string>& fields)
{
    for (const auto& field : fields) {
        Add(table, field, std::make_shared<TSynFilterTrim>());
        Add(table, field, std::make_shared<TSynValidateNonVoid>(field));
    }
}

} // namespace ardela::data
