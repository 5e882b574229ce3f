/*
 * Keeps a list of property and field pairs in step with a dataset, and copies values through it
 * between rows and objects. The dataset drives it by data link: opening builds the pairs, closing
 * or destruction drops them, and a data change refreshes the mapper's own properties when it is of
 * the derived form. AssignTo then reads either the bound fields or those own properties.
 * loadFromDataset and SaveToDataset do not use the pairs: they look fields up by exact name, so
 * they also work on another dataset.
 */
#include "data/datasets/dataset_auto_mapper.h"

#include "foundation/errors/error.h"

namespace ardela::data {

using foundation::Persistent;
using foundation::PropertyDescriptor;
using foundation::Value;

namespace {

// A copy that fails says which property and which value.
template <class Copy>
void Copying(const PropertyDescriptor& property, const Value& fieldValue, Copy copy)
{
    // These two refusals are raised before the try, so they carry no property name or value.
    if (property.Type() == foundation::PropertyType::Object) {
        throw foundation::Error("Class non gérée");
    }
    if (!property.IsValueType()) {
        throw foundation::Error("Format non géré");
    }
    try {
        copy();
    } catch (const foundation::Error& e) {
        throw foundation::Error(std::string(e.what()) + " " + property.Name() + " := " + fieldValue.ToText());
    }
}

// A null field reads as its type's empty value into a property that cannot hold Null (0,
// false, an empty text, no date), as the platform's field accessors give it.
Value FieldValueFor(const PropertyDescriptor& property, const Value& value)
{
    using foundation::PropertyType;
    // Only Null is replaced; any other value goes to the property unchanged, and SetValue does
    // whatever conversion is needed.
    if (!value.IsNull()) {
        return value;
    }
    switch (property.Type()) {
    case PropertyType::Boolean:
        return false;
    case PropertyType::Float:
        return 0.0;
    case PropertyType::Currency:
        return foundation::Money();
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
        return foundation::TDateTime();
    case PropertyType::Text:
        return std::string();
    case PropertyType::Blob:
        return foundation::Bytes();
    default:
        // Ordinal types without a case of their own get 0; for the remaining types the Null itself
        // is passed on.
        return foundation::IsOrdinalType(property.Type()) ? Value(std::int64_t{0}) : value;
    }
}

// The field's value into the object's property.
void FieldToProperty(const PropertyDescriptor& property, Persistent& object, const Value& value)
{
    // The substitution happens inside the copy, while an error message shows the field's own
    // value, Null included.
    Copying(property, value, [&] { property.SetValue(object, FieldValueFor(property, value)); });
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TDatasetAutoMapper) {}

TDatasetAutoMapper::TDatasetAutoMapper(TQDCustomDataSet* dataSet, const foundation::ClassDescriptor& aClass)
    : FClass(&aClass)
{
    // FClass must be set by now: attaching an open dataset binds at once, and binding asks
    // MappedClass.
    SetDataSet(dataSet);
}

TDatasetAutoMapper::~TDatasetAutoMapper()
{
    if (dataSet_) {
        dataSet_->RemoveDataLink(*this);
    }
}

void TDatasetAutoMapper::SetDataSet(TQDCustomDataSet* dataSet)
{
    // The link to the former dataset goes first, so that it no longer notifies this mapper, and
    // its field indexes are dropped, as they mean nothing in another dataset.
    if (dataSet_) {
        dataSet_->RemoveDataLink(*this);
    }
    bindings_.clear();
    dataSet_ = dataSet;
    if (!dataSet_) {
        return;
    }
    dataSet_->AddDataLink(*this);
    // A dataset that is already open is bound here, without waiting for ActiveChanged.
    if (dataSet_->Active()) {
        Bind();
    }
}

const foundation::ClassDescriptor& TDatasetAutoMapper::MappedClass() const
{
    const bool derived = &ClassType() != &StaticClass();
    // The two must agree. A derived mapper given a class has derived true and IsHerited false; a
    // plain mapper without a class has the reverse. Both raise.
    if (derived != IsHerited()) {
        throw foundation::Error("Préciser la class ou dériver !");
    }
    return IsHerited() ? ClassType() : *FClass;
}

void TDatasetAutoMapper::First()
{
    if (dataSet_) {
        dataSet_->First();
    }
}

void TDatasetAutoMapper::Next()
{
    if (dataSet_) {
        dataSet_->Next();
    }
}

void TDatasetAutoMapper::Bind()
{
    // Starts from an empty list, so binding again after a reopening does not double the pairs.
    bindings_.clear();
    for (const PropertyDescriptor* property : MappedClass().Properties()) {
        const std::string& name = property->Name();
        const int field = dataSet_->FindField(name.starts_with('_') ? name.substr(1) : name);
        if (field >= 0) {
            bindings_.emplace_back(property, field);
        }
    }
    if (IsHerited()) {
        // A field of -1 means every bound field.
        LoadBound(-1);
    }
}

void TDatasetAutoMapper::LoadBound(int field)
{
    for (const auto& [property, bound] : bindings_) {
        // The loop goes on after a match because two properties, such as "Date" and "_Date", can
        // be bound to the same field.
        if (field >= 0 && bound != field) {
            continue;
        }
        const Value& value = dataSet_->Cell(bound);
        FieldToProperty(*property, *this, value);
    }
}

void TDatasetAutoMapper::ActiveChanged(TQDCustomDataSet& dataSet)
{
    if (dataSet.Active()) {
        Bind();
    } else {
        // Field indexes hold only for the opening they were found in.
        bindings_.clear();
    }
}

void TDatasetAutoMapper::DataChanged(TQDCustomDataSet&, int field)
{
    // The derived form only: a mapper of another class holds no values.
    if (IsHerited()) {
        LoadBound(field);
    }
}

void TDatasetAutoMapper::DataSetDestroyed(TQDCustomDataSet&)
{
    // The link is not removed, since the dataset is going away; clearing the pointer keeps the
    // destructor and SetDataSet from calling it later.
    dataSet_ = nullptr;
    bindings_.clear();
}

void TDatasetAutoMapper::CheckClass(const Persistent& object) const
{
    const foundation::ClassDescriptor& mapped = MappedClass();
    // A class derived from the mapped one passes, as it has the same properties and more.
    if (!object.ClassType().InheritsFrom(mapped)) {
        throw foundation::Error("Impossible d'affecter " + mapped.Name() + " à " + object.ClassType().Name());
    }
}

void TDatasetAutoMapper::AssignTo(Persistent& dest) const
{
    CheckClass(dest);
    if (IsHerited()) {
        for (const PropertyDescriptor* property : MappedClass().Properties()) {
            // Copies all the properties of the mapper, bound or not, without touching the dataset,
            // so this works even when it is closed. Errors from SetValue go out as they are, not
            // through Copying.
            property->SetValue(dest, property->GetValue(*this));
        }
        return;
    }
    // Empty while the dataset is closed or absent, so dataSet_ is not used then and dest stays
    // unchanged.
    for (const auto& [property, field] : Bindings()) {
        const Value& value = dataSet_->Cell(field);
        FieldToProperty(*property, dest, value);
    }
}

std::unique_ptr<Persistent> TDatasetAutoMapper::CreateNew() const
{
    auto object = MappedClass().Create();
    AssignTo(*object);
    return object;
}

TQDCustomDataSet& TDatasetAutoMapper::Target(TQDCustomDataSet* dataSet) const
{
    // The argument wins over the bound dataset, which may be null after DataSetDestroyed.
    TQDCustomDataSet* target = dataSet ? dataSet : dataSet_;
    if (!target) {
        throw foundation::Error("Aucun ensemble de données pour " + MappedClass().Name());
    }
    return *target;
}

void TDatasetAutoMapper::loadFromDataset(Persistent& dest, TQDCustomDataSet* dataSet) const
{
    CheckClass(dest);
    TQDCustomDataSet& source = Target(dataSet);
    for (const PropertyDescriptor* property : MappedClass().Properties()) {
        const int field = source.FindField(property->Name());
        // A property with no field of that name keeps its value.
        if (field < 0) {
            continue;
        }
        const Value& value = source.Cell(field);
        FieldToProperty(*property, dest, value);
    }
}

void TDatasetAutoMapper::SaveToDataset(const Persistent& source, TQDCustomDataSet* dataSet) const
{
    CheckClass(source);
    TQDCustomDataSet& target = Target(dataSet);
    for (const PropertyDescriptor* property : MappedClass().Properties()) {
        const int field = target.FindField(property->Name());
        if (field < 0) {
            continue;
        }
        // The property's value is written as it is: a Null integer field that was loaded as 0 is
        // given back as 0, not as Null.
        Copying(*property, target.Cell(field), [&] { target.SetCell(field, property->GetValue(source)); });
    }
}

} // namespace ardela::data
