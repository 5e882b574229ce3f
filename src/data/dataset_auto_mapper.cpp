/*
 * Copies values between the current row of a dataset and the described properties of an object.
 * Reading through AssignTo or CreateNew uses Bindings, which searches the fields again at each
 * call; loadFromDataset and SaveToDataset look the names up themselves, exactly as written. Each
 * of these paths checks the object's class first and passes each value through Copying.
 */
#include "data/dataset_auto_mapper.h"

#include "foundation/error.h"

namespace ardela::data {

using foundation::Persistent;
using foundation::PropertyDescriptor;
using foundation::Value;

namespace {

// A copy that fails says which property and which value.
template <class Copy>
void Copying(const PropertyDescriptor& property, const Value& fieldValue, Copy copy)
{
    // Both refusals stand outside the try, so their messages go out without the property and value
    // that a failed copy adds.
    if (property.Type() == foundation::PropertyType::Object)
        throw foundation::Error("Class non gérée");
    if (!property.IsValueType())
        throw foundation::Error("Format non géré");
    try {
        copy();
    } catch (const foundation::Error& e) {
        throw foundation::Error(std::string(e.what()) + " " + property.Name() + " := " + fieldValue.ToText());
    }
}

} // namespace

void TDatasetAutoMapper::First()
{
    if (FDataSet)
        FDataSet->First();
}

void TDatasetAutoMapper::Next()
{
    if (FDataSet)
        FDataSet->Next();
}

std::vector<std::pair<const PropertyDescriptor*, int>> TDatasetAutoMapper::Bindings() const
{
    std::vector<std::pair<const PropertyDescriptor*, int>> bindings;
    // With a closed dataset the list is empty, so AssignTo changes nothing and CreateNew returns
    // the object as its class created it.
    if (!FDataSet || !FDataSet->Active())
        return bindings;
    for (const PropertyDescriptor* property : FClass->Properties()) {
        const std::string& name = property->Name();
        const int field = FDataSet->FindField(name.starts_with('_') ? name.substr(1) : name);
        if (field >= 0)
            bindings.emplace_back(property, field);
    }
    return bindings;
}

void TDatasetAutoMapper::CheckClass(const Persistent& object) const
{
    // An object of a derived class is accepted too, since it has all the properties of FClass.
    if (!object.ClassType().InheritsFrom(*FClass))
        throw foundation::Error("Impossible d'affecter " + FClass->Name() + " à " +
                                object.ClassType().Name());
}

void TDatasetAutoMapper::AssignTo(Persistent& dest) const
{
    CheckClass(dest);
    for (const auto& [property, field] : Bindings()) {
        const Value& value = FDataSet->Cell(field);
        // The copy goes property by property: an error leaves those before it already set in dest.
        Copying(*property, value, [&] { property->SetValue(dest, value); });
    }
}

std::unique_ptr<Persistent> TDatasetAutoMapper::CreateNew() const
{
    auto object = FClass->Create();
    AssignTo(*object);
    return object;
}

TQDCustomDataSet& TDatasetAutoMapper::Target(TQDCustomDataSet* dataSet) const
{
    // A dataset passed by the caller wins over the bound one; with neither, there is nothing to
    // work on and it raises.
    TQDCustomDataSet* target = dataSet ? dataSet : FDataSet;
    if (!target)
        throw foundation::Error("Aucun ensemble de données pour " + FClass->Name());
    return *target;
}

void TDatasetAutoMapper::loadFromDataset(Persistent& dest, TQDCustomDataSet* dataSet) const
{
    CheckClass(dest);
    TQDCustomDataSet& source = Target(dataSet);
    for (const PropertyDescriptor* property : FClass->Properties()) {
        const int field = source.FindField(property->Name());
        // A property without a field of that exact name keeps the value it had in dest.
        if (field < 0)
            continue;
        const Value& value = source.Cell(field);
        Copying(*property, value, [&] { property->SetValue(dest, value); });
    }
}

void TDatasetAutoMapper::SaveToDataset(const Persistent& source, TQDCustomDataSet* dataSet) const
{
    CheckClass(source);
    TQDCustomDataSet& target = Target(dataSet);
    for (const PropertyDescriptor* property : FClass->Properties()) {
        const int field = target.FindField(property->Name());
        if (field < 0)
            continue;
        // The row changes field by field, so an error leaves the earlier fields set in the target.
        Copying(*property, target.Cell(field), [&] { target.SetCell(field, property->GetValue(source)); });
    }
}

} // namespace ardela::data
