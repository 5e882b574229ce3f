#include "data/syn_filtre_validation.h"

#include "data/class_registry.h"

#include <algorithm>
#include <regex>

namespace ardela::data {

namespace {

TClassRegistry<TSynFilterRegistry::Entry>& Registry()
{
    static TClassRegistry<TSynFilterRegistry::Entry> registry;
    return registry;
}

} // namespace

bool IsEmailAddress(const std::string& text)
{
    static const std::regex address("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}");
    return std::regex_match(text, address);
}

bool TSynValidateEmail::Process(std::size_t, const std::string& value, std::string& errorMsg) const
{
    if (IsEmailAddress(value)) {
        return true;
    }
    errorMsg = "Adresse électronique invalide : \"" + value + "\"";
    return false;
}

bool TSynValidateIsValidOrVideEmail::Process(std::size_t fieldIndex, const std::string& value,
                                             std::string& errorMsg) const
{
    return value.empty() || TSynValidateEmail::Process(fieldIndex, value, errorMsg);
}

void TSynFilterEmail::Process(std::size_t, std::string& value) const
{
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
}

void TSynFilterRegistry::Add(const ClassDescriptor& table, const std::string& field,
                             std::shared_ptr<const TSynFilterOrValidate> filterOrValidate)
{
    Registry().Add(table, {field, std::move(filterOrValidate)});
}

std::vector<TSynFilterRegistry::Entry> TSynFilterRegistry::Of(const ClassDescriptor& table)
{
    return Registry().Of(table);
}

} // namespace ardela::data
