#pragma once

#include "foundation/core/enum_info.h"
#include "foundation/core/value.h"
#include "foundation/descriptors/persistent.h"
#include "foundation/descriptors/property_type.h"
#include "foundation/descriptors/property_types.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// Reaches a property of an object. One implementation per kind of member (property_access.h);
// the operations that do not fit the property's kind raise Error.
class PropertyAccess {
public:
    virtual ~PropertyAccess() = default;
    virtual bool IsWritable() const { return false; }
    virtual Value Get(const Persistent& object) const;
    virtual void Set(Persistent& object, const Value& value) const;
    virtual Persistent* Object(Persistent& object) const;
    virtual const Persistent* Object(const Persistent& object) const;
    virtual const StringList& Strings(const Persistent& object) const;
    virtual void SetStrings(Persistent& object, StringList lines) const;
    virtual std::size_t ItemCount(const Persistent& object) const;
    virtual const Persistent& Item(const Persistent& object, std::size_t index) const;
    virtual Persistent& AddItem(Persistent& object) const;
    virtual void ClearItems(Persistent& object) const;
};

using ClassDescriptorGetter = const ClassDescriptor& (*)();

class PropertyDescriptor {
public:
    PropertyDescriptor(std::string name, PropertyType type, std::unique_ptr<PropertyAccess> access,
                       const EnumInfo* enumeration, ClassDescriptorGetter referencedClass);

    const std::string& Name() const { return name_; }
    PropertyType Type() const { return type_; }
    bool IsValueType() const; // neither Object, StringList nor Collection
    // Enumeration and Set: the member names.
    const EnumInfo* Enumeration() const { return enumeration_; }
    // RecordId, CascadeId: the referenced table; Object: the sub-object's class; Collection: the
    // item class. Resolved on use, so that classes may refer to each other.
    const ClassDescriptor* ReferencedClass() const;
    std::size_t MaxLength() const { return maxLength_; }
    // The declared default: a value equal to it is not written (XML, bin-file, ORM JSON).
    const std::optional<Value>& Default() const { return default_; }
    bool IsStored(const Persistent& object) const;
    bool IsWritable() const { return access_->IsWritable(); }
    XmlForm GetXmlForm() const { return xmlForm_; }
    // The XML element or attribute name: the declared one, else the property name.
    const std::string& XmlName() const { return xmlName_.empty() ? name_ : xmlName_; }
    // The kinds of value the declaring class gave the property, for code that looks columns up
    // by meaning rather than by name.
    bool HasTag(std::string_view tag) const;

    Value GetValue(const Persistent& object) const { return access_->Get(object); }
    // Raises Error when the value does not convert to the property's type or is out of its
    // range (an ordinal past the enumeration, bits outside the set).
    void SetValue(Persistent& object, const Value& value) const { access_->Set(object, value); }

    Persistent* GetObject(Persistent& object) const { return access_->Object(object); }
    const Persistent* GetObject(const Persistent& object) const { return access_->Object(object); }

    const StringList& GetStrings(const Persistent& object) const { return access_->Strings(object); }
    void SetStrings(Persistent& object, StringList lines) const
    {
        access_->SetStrings(object, std::move(lines));
    }

    std::size_t ItemCount(const Persistent& object) const { return access_->ItemCount(object); }
    const Persistent& Item(const Persistent& object, std::size_t index) const
    {
        return access_->Item(object, index);
    }
    Persistent& AddItem(Persistent& object) const { return access_->AddItem(object); }
    void ClearItems(Persistent& object) const { access_->ClearItems(object); }

private:
    template <typename C, typename M>
    friend class PropertyBuilder;

    std::string name_;
    PropertyType type_;
    std::unique_ptr<PropertyAccess> access_;
    const EnumInfo* enumeration_;
    ClassDescriptorGetter referencedClass_;
    std::size_t maxLength_ = 0;
    std::optional<Value> default_;
    std::function<bool(const Persistent&)> storedWhen_;
    bool stored_ = true;
    XmlForm xmlForm_ = XmlForm::Attribute;
    std::string xmlName_;
    std::vector<std::string> tags_;
};

using PersistentFactory = std::unique_ptr<Persistent> (*)();

// The type information of one class: its name, its parent, its own properties and how to make
// an instance. Built once per class (ARDELA_DEFINE_PERSISTENT) and never changed afterwards.
class ClassDescriptor {
public:
    enum class Order : std::uint8_t {
        OwnFirst,  // the class's own properties, then each ancestor's (XML serialisation)
        RootFirst, // the root class's first (ORM columns, bin-file streams)
    };

    ClassDescriptor(std::string name, const ClassDescriptor* parent,
                    std::vector<PropertyDescriptor> properties, PersistentFactory factory,
                    std::string xmlRootName);
    ClassDescriptor(const ClassDescriptor&) = delete;
    ClassDescriptor& operator=(const ClassDescriptor&) = delete;

    const std::string& Name() const { return name_; }
    const ClassDescriptor* Parent() const { return parent_; }
    const std::vector<PropertyDescriptor>& OwnProperties() const { return ownProperties_; }
    const std::vector<const PropertyDescriptor*>& Properties(Order order = Order::OwnFirst) const
    {
        return order == Order::OwnFirst ? ownFirst_ : rootFirst_;
    }
    // Case ignored; the most derived declaration wins.
    const PropertyDescriptor* FindProperty(std::string_view name) const;
    bool InheritsFrom(const ClassDescriptor& ancestor) const;

    // Abstract classes and classes without a default constructor cannot be made.
    bool CanCreate() const { return factory_ != nullptr; }
    std::unique_ptr<Persistent> Create() const;

    // The XML element name of an object of this class: the declared root name, else the class name.
    const std::string& XmlRootName() const { return xmlRootName_.empty() ? name_ : xmlRootName_; }

private:
    std::string name_;
    const ClassDescriptor* parent_;
    std::vector<PropertyDescriptor> ownProperties_;
    std::vector<const PropertyDescriptor*> ownFirst_;
    std::vector<const PropertyDescriptor*> rootFirst_;
    PersistentFactory factory_;
    std::string xmlRootName_;
};

// The registry of classes that readers may instantiate by name (the bin-file container): a
// class that is not registered is never built from a file. Registration is explicit, since a
// static library drops units that nothing references.
void RegisterClass(const ClassDescriptor& descriptor);
template <typename T>
void RegisterClass()
{
    RegisterClass(T::StaticClass());
}
// Case ignored; nullptr when no class of that name is registered.
const ClassDescriptor* GetClass(std::string_view name);

} // namespace ardela::foundation

#include "foundation/descriptors/class_builder.h"
