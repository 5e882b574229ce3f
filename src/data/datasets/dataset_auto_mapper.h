#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/descriptors/descriptor.h"
#include "foundation/descriptors/persistent.h"

#include <memory>
#include <utility>
#include <vector>

namespace ardela::data {

// Binds the described properties of a class to the fields of a dataset by name, so that an
// object can be read from the current row and written back, and detached copies made. A
// property whose name starts with "_" is bound to the field without it ("_Date" to "Date").
// The bindings are made when the dataset opens and dropped when it closes.
//
// Two forms: a mapper of another class given at creation, or a class derived from the mapper
// whose own properties are the row: they receive the fields when the dataset opens, at every
// change of row and at every change of a field.
class TDatasetAutoMapper : public foundation::Persistent, private TDataLink {
    ARDELA_PERSISTENT(TDatasetAutoMapper, foundation::Persistent)
public:
    // Raises "Préciser la class ou dériver !" at binding when a derived mapper is given a class.
    TDatasetAutoMapper(TQDCustomDataSet* dataSet, const foundation::ClassDescriptor& aClass);
    ~TDatasetAutoMapper() override;
    TDatasetAutoMapper(const TDatasetAutoMapper&) = delete;
    TDatasetAutoMapper& operator=(const TDatasetAutoMapper&) = delete;

    TQDCustomDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TQDCustomDataSet* dataSet);
    bool Eof() const { return !dataSet_ || dataSet_->Eof(); }
    int RecordCount() const { return dataSet_ ? dataSet_->RecordCount() : 0; }
    void First();
    void Next();

    // The properties and their fields while the dataset is open; none otherwise.
    const std::vector<std::pair<const foundation::PropertyDescriptor*, int>>& Bindings() const
    {
        return bindings_;
    }
    // A new object of the class holding the current row (a derived mapper: its own values);
    // the caller owns it.
    std::unique_ptr<foundation::Persistent> CreateNew() const;
    // Into the object, which must be of the class: the bound fields of the current row (a
    // derived mapper: its own values).
    void AssignTo(foundation::Persistent& dest) const;
    // By exact names only (the "_" rule is for binding): the row into the object, and the
    // object into the row being edited (the bound dataset when none is given).
    void loadFromDataset(foundation::Persistent& dest, TQDCustomDataSet* dataSet = nullptr) const;
    void SaveToDataset(const foundation::Persistent& source, TQDCustomDataSet* dataSet = nullptr) const;
    // A derived mapper into and from itself.
    void loadFromDataset(TQDCustomDataSet* dataSet = nullptr) { loadFromDataset(*this, dataSet); }
    void SaveToDataset(TQDCustomDataSet* dataSet = nullptr) const { SaveToDataset(*this, dataSet); }

protected:
    // For a derived mapper: its constructor attaches the dataset (SetDataSet) once its own
    // members exist, since binding writes into them.
    TDatasetAutoMapper() = default;

private:
    // The class mapped; raises "Préciser la class ou dériver !" on a misuse of the two forms.
    const foundation::ClassDescriptor& MappedClass() const;
    bool IsHerited() const { return FClass == nullptr; }
    TQDCustomDataSet& Target(TQDCustomDataSet* dataSet) const;
    void CheckClass(const foundation::Persistent& object) const;
    void Bind();
    void LoadBound(int field);

    void ActiveChanged(TQDCustomDataSet& dataSet) override;
    void DataChanged(TQDCustomDataSet& dataSet, int field) override;
    void DataSetDestroyed(TQDCustomDataSet& dataSet) override;

    TQDCustomDataSet* dataSet_ = nullptr;
    const foundation::ClassDescriptor* FClass = nullptr; // none for a derived mapper
    std::vector<std::pair<const foundation::PropertyDescriptor*, int>> bindings_;
};

} // namespace ardela::data
