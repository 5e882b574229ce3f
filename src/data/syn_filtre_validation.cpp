/*
 * Keeps the filters and validators attached to each record class and supplies those for e-mail
 * addresses. Add files an entry under the class descriptor's address, and Of collects the entries
 * of a class and its ancestors. One mutex guards the shared map, and Of returns a copy, so callers
 * run the entries without holding the lock.
 */
#include "data/syn_filtre_validation.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <regex>

namespace ardela::data {

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so Add also works from another file's static initialisation. Call with
// RegistryMutex held.
std::map<const ClassDescriptor*, std::vector<TSynFilterRegistry::Entry>>& Registry()
{
    static std::map<const ClassDescriptor*, std::vector<TSynFilterRegistry::Entry>> registry;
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
    const std::lock_guard lock(RegistryMutex());
    Registry()[&table].push_back({field, std::move(filterOrValidate)});
}

std::vector<TSynFilterRegistry::Entry> TSynFilterRegistry::Of(const ClassDescriptor& table)
{
    const std::lock_guard lock(RegistryMutex());
    std::vector<const ClassDescriptor*> chain;
    for (const ClassDescriptor* c = &table; c != nullptr; c = c->Parent()) {
        // Inserting at the front puts the topmost ancestor first, so inherited entries run before
        // the class's own.
        chain.insert(chain.begin(), c);
    }
    std::vector<Entry> entries;
    for (const auto* c : chain) {
        const auto found = Registry().find(c);
        if (found != Registry().end()) {
            entries.insert(entries.end(), found->second.begin(), found->second.end());
        }
    }
    return entries;
}

} // namespace ardela::data
