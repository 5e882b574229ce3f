/*
 * Holds the run-time side of class descriptors: value conversions for bytes and JSON, the raising
 * defaults of PropertyAccess, property lookup, and the registry of classes by name. A
 * ClassDescriptor merges its own properties with its parent's once, at construction, and lookups
 * then read those lists. Descriptors are compared by address and pointed to from children and
 * registry, so they must stay in place for as long as these are used.
 */
#include "descriptor.h"

#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace ardela::foundation {
namespace {

// Being noreturn, it lets the defaults below that answer a value or reference end without a return
// statement.
[[noreturn]] void WrongKind(const char* operation)
{
    throw Error(std::string("Opération ") + operation + " impossible sur cette propriété");
}

} // namespace

namespace property_traits_detail {
void OutOfRange(const std::string& what)
{
    throw EConvertError("Valeur hors limites : " + what);
}
} // namespace property_traits_detail

// Bytes are taken as they are, no value gives an empty array, and anything else gives the
// characters of its text unchanged: "AB" becomes the two bytes 0x41 0x42, with no decoding.
Bytes PropertyTraits<Bytes>::FromValue(const Value& v)
{
    if (const auto* bytes = v.Get<Bytes>()) {
        return *bytes;
    }
    if (v.HoldsNoValue()) {
        return {};
    }
    const std::string text = v.ToText();
    return Bytes(text.begin(), text.end());
}

Value PropertyTraits<nlohmann::json>::ToValue(const nlohmann::json& v)
{
    return Value(v);
}

// Text is parsed as a JSON document, not wrapped as a JSON string: 12 gives a number, while a bare
// abc raises EConvertError. No value gives JSON null.
nlohmann::json PropertyTraits<nlohmann::json>::FromValue(const Value& v)
{
    if (const auto* json = v.Get<nlohmann::json>()) {
        return *json;
    }
    if (v.HoldsNoValue()) {
        return nullptr;
    }
    // The false argument turns the parser's exceptions off; a syntax error then comes back as a
    // discarded value, reported below as EConvertError.
    nlohmann::json parsed = nlohmann::json::parse(v.ToText(), nullptr, false);
    if (parsed.is_discarded()) {
        throw EConvertError("Document JSON incorrect");
    }
    return parsed;
}

Value PropertyTraits<JsonValue>::ToValue(const JsonValue& v)
{
    return Value(v.Document());
}

JsonValue PropertyTraits<JsonValue>::FromValue(const Value& v)
{
    return JsonValue(PropertyTraits<nlohmann::json>::FromValue(v));
}

// Defaults for operations that do not fit a property's kind. An access class overrides those that
// do, so a call on the wrong kind raises instead of answering an empty result.
Value PropertyAccess::Get(const Persistent&) const
{
    WrongKind("Get");
}
void PropertyAccess::Set(Persistent&, const Value&) const
{
    WrongKind("Set");
}
Persistent* PropertyAccess::Object(Persistent&) const
{
    WrongKind("Object");
}
const Persistent* PropertyAccess::Object(const Persistent&) const
{
    WrongKind("Object");
}
const StringList& PropertyAccess::Strings(const Persistent&) const
{
    WrongKind("Strings");
}
void PropertyAccess::SetStrings(Persistent&, StringList) const
{
    WrongKind("SetStrings");
}
std::size_t PropertyAccess::ItemCount(const Persistent&) const
{
    WrongKind("ItemCount");
}
const Persistent& PropertyAccess::Item(const Persistent&, std::size_t) const
{
    WrongKind("Item");
}
Persistent& PropertyAccess::AddItem(Persistent&) const
{
    WrongKind("AddItem");
}
void PropertyAccess::ClearItems(Persistent&) const
{
    WrongKind("ClearItems");
}

// The enumeration is not owned and may be null, as may the class getter. The remaining fields keep
// their defaults until PropertyBuilder sets them.
PropertyDescriptor::PropertyDescriptor(std::string name, PropertyType type,
                                       std::unique_ptr<PropertyAccess> access, const EnumInfo* enumeration,
                                       ClassDescriptorGetter referencedClass)
    : name_(std::move(name)), type_(type), access_(std::move(access)), enumeration_(enumeration),
      referencedClass_(referencedClass)
{}

bool PropertyDescriptor::HasTag(std::string_view tag) const
{
    // The match is exact, case included, unlike FindProperty.
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

bool PropertyDescriptor::IsValueType() const
{
    // Written as exclusions, so a new PropertyType counts as a value type unless it is added here.
    return type_ != PropertyType::Object && type_ != PropertyType::StringList &&
           type_ != PropertyType::Collection;
}

const ClassDescriptor* PropertyDescriptor::ReferencedClass() const
{
    return referencedClass_ ? &referencedClass_() : nullptr;
}

bool PropertyDescriptor::IsStored(const Persistent& object) const
{
    // The declared default plays no part here; a property equal to it still answers true.
    return stored_ && (!storedWhen_ || storedWhen_(object));
}

ClassDescriptor::ClassDescriptor(std::string name, const ClassDescriptor* parent,
                                 std::vector<PropertyDescriptor> properties, PersistentFactory factory,
                                 std::string xmlRootName)
    : name_(std::move(name)), parent_(parent), ownProperties_(std::move(properties)), factory_(factory),
      xmlRootName_(std::move(xmlRootName))
{
    // The lists point into ownProperties_, which must therefore be in its final place and never
    // grow afterwards.
    for (const PropertyDescriptor& property : ownProperties_) {
        ownFirst_.push_back(&property);
    }
    if (parent_) {
        // With a parent owning a1, a2 and this class b1, ownFirst_ becomes b1, a1, a2 and
        // rootFirst_ a1, a2, b1. The inherited pointers refer to the ancestors' descriptors, which
        // must outlive this one.
        const auto& inheritedOwnFirst = parent_->Properties(Order::OwnFirst);
        ownFirst_.insert(ownFirst_.end(), inheritedOwnFirst.begin(), inheritedOwnFirst.end());
        rootFirst_ = parent_->Properties(Order::RootFirst);
    }
    for (const PropertyDescriptor& property : ownProperties_) {
        rootFirst_.push_back(&property);
    }
}

const PropertyDescriptor* ClassDescriptor::FindProperty(std::string_view name) const
{
    // Searching ownFirst_ from the front is what makes a redeclared property hide the inherited
    // one.
    const auto found =
        std::ranges::find_if(ownFirst_, [name](const auto* p) { return SameText(p->Name(), name); });
    return found == ownFirst_.end() ? nullptr : *found;
}

bool ClassDescriptor::InheritsFrom(const ClassDescriptor& ancestor) const
{
    // Starts at the class itself, so a class inherits from itself.
    for (const ClassDescriptor* c = this; c; c = c->parent_) {
        if (c == &ancestor) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Persistent> ClassDescriptor::Create() const
{
    if (!factory_) {
        throw Error("La classe " + name_ + " ne peut pas être instanciée");
    }
    return factory_();
}

const ClassDescriptor& Persistent::StaticClass()
{
    // The root of each parent chain, built on first call: no parent, no properties and no factory,
    // so Create raises for it.
    static const ClassDescriptor descriptor("TPersistent", nullptr, {}, nullptr, {});
    return descriptor;
}

const std::string& Persistent::ClassName() const
{
    return ClassType().Name();
}

bool Persistent::InheritsFrom(const ClassDescriptor& ancestor) const
{
    return ClassType().InheritsFrom(ancestor);
}

namespace {

// The mutex guards the list; the descriptors are not owned.
struct Registry {
    std::mutex mutex;
    std::vector<const ClassDescriptor*> classes;
};

Registry& TheRegistry()
{
    // Built on first use, so classes can be registered during static initialisation whatever the
    // order of the units.
    static Registry registry;
    return registry;
}

} // namespace

void RegisterClass(const ClassDescriptor& descriptor)
{
    Registry& registry = TheRegistry();
    // Held over both the search and the insertion, so two threads cannot register the same name
    // together.
    std::lock_guard lock(registry.mutex);
    const auto same = std::ranges::find_if(
        registry.classes, [&](const auto* c) { return SameText(c->Name(), descriptor.Name()); });
    // Registering the same descriptor again does nothing; another descriptor whose name differs at
    // most by case raises.
    if (same == registry.classes.end()) {
        registry.classes.push_back(&descriptor);
    } else if (*same != &descriptor) {
        throw Error("Une classe nommée " + descriptor.Name() + " est déjà enregistrée");
    }
}

const ClassDescriptor* GetClass(std::string_view name)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found =
        std::ranges::find_if(registry.classes, [&](const auto* c) { return SameText(c->Name(), name); });
    // The pointer is used after the lock is released, which relies on registered descriptors
    // staying alive and unchanged.
    return found == registry.classes.end() ? nullptr : *found;
}

} // namespace ardela::foundation
