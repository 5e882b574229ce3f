#pragma once

#include "data/qd_custom_dataset.h"
#include "foundation/descriptor.h"

#include <memory>
#include <utility>
#include <vector>

namespace ardela::data {

// Binds the described properties of a class to the fields of a dataset by name, so that an
// object can be read from the current row and written back, and detached copies made. A
// property whose name starts with "_" is bound to the field without it ("_Date" to "Date").
class TDatasetAutoMapper {
public:
    TDatasetAutoMapper(TQDCustomDataSet* dataSet, const foundation::ClassDescriptor& aClass)
        : FDataSet(dataSet), FClass(&aClass)
    {}

    TQDCustomDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TQDCustomDataSet* dataSet) { FDataSet = dataSet; }
    bool Eof() const { return !FDataSet || FDataSet->Eof(); }
    int RecordCount() const { return FDataSet ? FDataSet->RecordCount() : 0; }
    void First();
    void Next();

    // The properties and their fields while the dataset is open; none otherwise.
    std::vector<std::pair<const foundation::PropertyDescriptor*, int>> Bindings() const;
    // A new object of the class holding the current row; the caller owns it.
    std::unique_ptr<foundation::Persistent> CreateNew() const;
    // The bound fields of the current row into the object, which must be of the class.
    void AssignTo(foundation::Persistent& dest) const;
    // By exact names only (the "_" rule is for binding): the row into the object, and the
    // object into the row being edited (the bound dataset when none is given).
    void loadFromDataset(foundation::Persistent& dest, TQDCustomDataSet* dataSet = nullptr) const;
    void SaveToDataset(const foundation::Persistent& source, TQDCustomDataSet* dataSet = nullptr) const;

private:
    TQDCustomDataSet& Target(TQDCustomDataSet* dataSet) const;
    void CheckClass(const foundation::Persistent& object) const;

    TQDCustomDataSet* FDataSet;
    const foundation::ClassDescriptor* FClass;
};

} // namespace ardela::data
