/*
 * Turns member pointers and getters into the property descriptors of a class. ClassBuilder::Build
 * runs C::DescribeProperties on a fresh builder; each Add chooses, at compile time and from the
 * member's type, a property type and a PropertyAccess implementation, appends a descriptor and
 * returns a PropertyBuilder that refines it. Build then moves the collected descriptors into a
 * ClassDescriptor linked to the parent's. The access objects hold member pointers or callables and
 * no object, so one descriptor serves all instances and the object is passed in on each call.
 */
#pragma once

// Declaring a class's properties: included by descriptor.h, used in the body that follows
// ARDELA_DEFINE_PERSISTENT:
//     c.Add("Nom", &TSQLPersonne::Nom).Size(50);
//     c.Add("Exercice", &TSQLPersonne::Exercice);            // RecordId<TSQLExercices>
//     c.Add("Mode", &TConfig::GetMode, &TConfig::SetMode).Default(mdNormal);

#include "foundation/descriptors/property_traits.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ardela::foundation {

namespace descriptor_detail {

// T must be a complete type here, since the test looks at its base classes.
template <typename T>
inline constexpr bool kIsPersistent = std::is_base_of_v<Persistent, T>;

template <typename T>
struct OwnedObject : std::false_type {};
// A unique_ptr to a class that is not Persistent answers false, so Add treats it as a plain value
// that needs its own PropertyTraits.
template <typename T>
struct OwnedObject<std::unique_ptr<T>> : std::bool_constant<kIsPersistent<T>> {
    using Item = T;
};

template <typename T>
struct CollectionOf : std::false_type {};
template <typename T>
struct CollectionOf<Collection<T>> : std::bool_constant<kIsPersistent<T>> {
    using Item = T;
};

// The descriptor's class is the object's class or one of its ancestors: readers take the
// descriptor from the object itself (ClassType()).
template <typename C>
const C& As(const Persistent& object)
{
    // The cast is unchecked: an object whose class is neither C nor derived from it gives
    // undefined behaviour, so callers must pair a descriptor with an object of its class.
    return static_cast<const C&>(object);
}
template <typename C>
C& As(Persistent& object)
{
    return static_cast<C&>(object);
}

// Value properties held directly in a member; PropertyTraits<M> does the conversion in both
// directions.
template <typename C, typename M>
class MemberValueAccess final : public PropertyAccess {
public:
    explicit MemberValueAccess(M C::*member) : member_(member) {}
    bool IsWritable() const override { return true; }
    Value Get(const Persistent& object) const override
    {
        return PropertyTraits<M>::ToValue(As<C>(object).*member_);
    }
    void Set(Persistent& object, const Value& value) const override
    {
        // The conversion runs before the assignment, so when FromValue raises, the member keeps
        // its old value.
        As<C>(object).*member_ = PropertyTraits<M>::FromValue(value);
    }

private:
    M C::*member_;
};

// A getter, and a setter or none (read-only property).
template <typename C, typename M, typename Getter, typename Setter>
class MethodValueAccess final : public PropertyAccess {
public:
    MethodValueAccess(Getter getter, Setter setter) : getter_(getter), setter_(setter) {}
    // A setter type of std::nullptr_t marks the property read-only, so this is settled at compile
    // time.
    bool IsWritable() const override { return !std::is_same_v<Setter, std::nullptr_t>; }
    Value Get(const Persistent& object) const override
    {
        return PropertyTraits<M>::ToValue(std::invoke(getter_, As<C>(object)));
    }
    void Set(Persistent& object, const Value& value) const override
    {
        // The branch must be if constexpr: invoking a null setter would not compile. The base
        // class's Set raises Error instead.
        if constexpr (std::is_same_v<Setter, std::nullptr_t>) {
            PropertyAccess::Set(object, value);
        } else {
            std::invoke(setter_, As<C>(object), PropertyTraits<M>::FromValue(value));
        }
    }

private:
    Getter getter_;
    Setter setter_;
};

// The sub-object is part of its owner, so Object never answers null. IsWritable stays false
// because the sub-object is filled in place and not replaced.
template <typename C, typename T>
class EmbeddedObjectAccess final : public PropertyAccess {
public:
    explicit EmbeddedObjectAccess(T C::*member) : member_(member) {}
    Persistent* Object(Persistent& object) const override { return &(As<C>(object).*member_); }
    const Persistent* Object(const Persistent& object) const override { return &(As<C>(object).*member_); }

private:
    T C::*member_;
};

// Unlike the embedded case, Object answers null when the unique_ptr is empty, so callers must test
// it. Ownership stays with the member.
template <typename C, typename T>
class OwnedObjectAccess final : public PropertyAccess {
public:
    explicit OwnedObjectAccess(std::unique_ptr<T> C::*member) : member_(member) {}
    Persistent* Object(Persistent& object) const override { return (As<C>(object).*member_).get(); }
    const Persistent* Object(const Persistent& object) const override
    {
        return (As<C>(object).*member_).get();
    }

private:
    std::unique_ptr<T> C::*member_;
};

// The list is read by reference and replaced as a whole; Get and Set keep the base behaviour and
// raise Error.
template <typename C>
class StringListAccess final : public PropertyAccess {
public:
    explicit StringListAccess(StringList C::*member) : member_(member) {}
    bool IsWritable() const override { return true; }
    const StringList& Strings(const Persistent& object) const override { return As<C>(object).*member_; }
    void SetStrings(Persistent& object, StringList lines) const override
    {
        As<C>(object).*member_ = std::move(lines);
    }

private:
    StringList C::*member_;
};

// Items are owned by the collection. AddItem makes them itself, so T must be default-constructible
// for a Collection<T> property to compile.
template <typename C, typename T>
class CollectionAccess final : public PropertyAccess {
public:
    explicit CollectionAccess(Collection<T> C::*member) : member_(member) {}
    std::size_t ItemCount(const Persistent& object) const override { return (As<C>(object).*member_).size(); }
    const Persistent& Item(const Persistent& object, std::size_t index) const override
    {
        // The slot is dereferenced without a null test, so the collection must not hold empty
        // pointers; AddItem puts in none.
        return *(As<C>(object).*member_).at(index);
    }
    Persistent& AddItem(Persistent& object) const override
    {
        // Answers the new item for the caller to fill. It lives behind its own pointer, so the
        // reference survives later additions, until ClearItems or its removal.
        return *(As<C>(object).*member_).emplace_back(std::make_unique<T>());
    }
    void ClearItems(Persistent& object) const override { (As<C>(object).*member_).clear(); }

private:
    Collection<T> C::*member_;
};

// Answers the trait's enumeration when PropertyTraits<M> has one, else null. The requires test
// lets Append call this for objects and collections too, whose types need no such trait.
template <typename M>
constexpr const EnumInfo* EnumerationOf()
{
    if constexpr (requires { PropertyTraits<M>::Enumeration(); }) {
        return PropertyTraits<M>::Enumeration();
    } else {
        return nullptr;
    }
}

// Gives the address of the trait's function without calling it, so describing one class does not
// build the descriptor of the class it refers to.
template <typename M>
constexpr ClassDescriptorGetter ReferencedClassOf()
{
    if constexpr (requires { PropertyTraits<M>::ReferencedClass(); }) {
        return &PropertyTraits<M>::ReferencedClass;
    } else {
        return nullptr;
    }
}

} // namespace descriptor_detail

// Refines the property just added. M is the member's type, so a default is checked against it.
template <typename C, typename M>
class PropertyBuilder {
public:
    // Keeps an index and not a pointer to the descriptor, because a later Add may reallocate the
    // vector. The builder is usable only while the ClassBuilder that made it is alive.
    PropertyBuilder(std::vector<PropertyDescriptor>& properties, std::size_t index)
        : properties_(properties), index_(index)
    {}

    // The value that is not written; without one, an ordinal property is always written.
    PropertyBuilder& Default(const M& value)
    {
        // The default goes through the same ToValue as a read of the property, so both have the
        // same Value form and can be compared.
        Property().default_ = PropertyTraits<M>::ToValue(value);
        return *this;
    }
    PropertyBuilder& Stored(bool stored)
    {
        // Stored(false) wins over StoredWhen: IsStored needs both the flag and the predicate, when
        // there is one.
        Property().stored_ = stored;
        return *this;
    }
    // The property is stored only when the object's predicate holds.
    PropertyBuilder& StoredWhen(bool (C::*predicate)() const)
    {
        // Wraps the member predicate of C in a function taking a Persistent, since the descriptor
        // does not know C.
        Property().storedWhen_ = [predicate](const Persistent& object) {
            return (descriptor_detail::As<C>(object).*predicate)();
        };
        return *this;
    }
    // The maximum length announced to the ORM.
    PropertyBuilder& Size(std::size_t maxLength) requires(std::same_as<M, std::string> ||
                                                          std::same_as<M, std::optional<std::string>>)
    {
        // Only recorded in the descriptor: the access object that writes the member never sees
        // this limit.
        Property().maxLength_ = maxLength;
        return *this;
    }
    // Changes the announced type alone; the member stays a TDateTime and is read and written by
    // the same access object.
    PropertyBuilder& AsDate() requires std::same_as<M, TDateTime>
    {
        Property().type_ = PropertyType::Date;
        return *this;
    }
    PropertyBuilder& AsTime() requires std::same_as<M, TDateTime>
    {
        Property().type_ = PropertyType::Time;
        return *this;
    }
    PropertyBuilder& Tag(std::string tag)
    {
        // Tags add up over repeated calls, whereas the other refinements replace the earlier
        // setting.
        Property().tags_.push_back(std::move(tag));
        return *this;
    }
    // XML: a child element (under `name` when given) instead of an attribute.
    PropertyBuilder& XmlElement(std::string name = {})
    {
        // With no name given, xmlName_ is empty and XmlName() falls back on the property name.
        Property().xmlForm_ = XmlForm::Element;
        Property().xmlName_ = std::move(name);
        return *this;
    }

private:
    PropertyDescriptor& Property() { return properties_[index_]; }

    std::vector<PropertyDescriptor>& properties_;
    std::size_t index_;
};

template <typename C>
class ClassBuilder {
public:
    static ClassDescriptor Build(std::string name)
    {
        static_assert(std::is_base_of_v<typename C::Inherited, C>, "Inherited must name the base class");
        ClassBuilder builder;
        // Adds the class's own properties only; the inherited ones are merged in by the
        // ClassDescriptor constructor.
        C::DescribeProperties(builder);
        // Calling Inherited::StaticClass() makes sure the parent's descriptor exists first.
        // ClassDescriptor cannot be copied, so it must be returned as a temporary built in place;
        // a named local would not compile.
        return ClassDescriptor(std::move(name), &C::Inherited::StaticClass(), std::move(builder.properties_),
                               Factory(), std::move(builder.xmlRoot_));
    }

    // A member: its type gives the property's type.
    template <typename M>
    PropertyBuilder<C, M> Add(std::string name, M C::*member)
    {
        using namespace descriptor_detail;
        // The structural kinds are tested first and everything else falls to PropertyTraits: a
        // unique_ptr to a Persistent class becomes Object, while a RecordId ends in the last
        // branch with its referenced class taken from the traits. &M::StaticClass is passed
        // uncalled, to be resolved on use.
        if constexpr (kIsPersistent<M>) {
            return Append<M>(std::move(name), PropertyType::Object,
                             std::make_unique<EmbeddedObjectAccess<C, M>>(member), &M::StaticClass);
        } else if constexpr (OwnedObject<M>::value) {
            return Append<M>(std::move(name), PropertyType::Object,
                             std::make_unique<OwnedObjectAccess<C, typename OwnedObject<M>::Item>>(member),
                             &OwnedObject<M>::Item::StaticClass);
        } else if constexpr (CollectionOf<M>::value) {
            return Append<M>(std::move(name), PropertyType::Collection,
                             std::make_unique<CollectionAccess<C, typename CollectionOf<M>::Item>>(member),
                             &CollectionOf<M>::Item::StaticClass);
        } else if constexpr (std::is_same_v<M, StringList>) {
            return Append<M>(std::move(name), PropertyType::StringList,
                             std::make_unique<StringListAccess<C>>(member), nullptr);
        } else {
            return Append<M>(std::move(name), PropertyTraits<M>::kType,
                             std::make_unique<MemberValueAccess<C, M>>(member), ReferencedClassOf<M>());
        }
    }

    // A getter and a setter (member functions of C), for properties whose writes have effects.
    template <typename Getter, typename Setter>
    requires std::is_invocable_v<Getter, const C&>
    auto Add(std::string name, Getter getter, Setter setter)
    {
        using M = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>;
        // M is the getter's result without const or reference: a getter answering const
        // std::string& declares a std::string property, and the setter must accept a std::string
        // temporary.
        static_assert(std::is_invocable_v<Setter, C&, M>, "the setter must take the getter's type");
        return Append<M>(
            std::move(name), PropertyTraits<M>::kType,
            std::make_unique<descriptor_detail::MethodValueAccess<C, M, Getter, Setter>>(getter, setter),
            descriptor_detail::ReferencedClassOf<M>());
    }

    // A read-only property: written, never read back.
    template <typename Getter>
    requires std::is_invocable_v<Getter, const C&>
    auto AddReadOnly(std::string name, Getter getter)
    {
        using M = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>;
        // The null setter makes IsWritable answer false and Set raise Error.
        return Append<M>(std::move(name), PropertyTraits<M>::kType,
                         std::make_unique<descriptor_detail::MethodValueAccess<C, M, Getter, std::nullptr_t>>(
                             getter, nullptr),
                         descriptor_detail::ReferencedClassOf<M>());
    }

    // XML: the element name of an object of this class instead of its class name.
    void XmlRoot(std::string name) { xmlRoot_ = std::move(name); }

private:
    ClassBuilder() = default;

    static PersistentFactory Factory()
    {
        // A class whose default constructor is not public also counts as not constructible here,
        // so it gets no factory and ClassDescriptor::Create raises for it.
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
            return []() -> std::unique_ptr<Persistent> { return std::make_unique<C>(); };
        } else {
            return nullptr;
        }
    }

    // The single place where descriptors are added, so their order is the order of the Add calls
    // in DescribeProperties.
    template <typename M>
    PropertyBuilder<C, M> Append(std::string name, PropertyType type, std::unique_ptr<PropertyAccess> access,
                                 ClassDescriptorGetter referencedClass)
    {
        properties_.emplace_back(std::move(name), type, std::move(access),
                                 descriptor_detail::EnumerationOf<M>(), referencedClass);
        return PropertyBuilder<C, M>(properties_, properties_.size() - 1);
    }

    std::vector<PropertyDescriptor> properties_;
    std::string xmlRoot_;
};

} // namespace ardela::foundation
