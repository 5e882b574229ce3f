#pragma once

#include <initializer_list>
#include <memory>

namespace ardela::foundation {
class ClassDescriptor;
class Persistent;
} // namespace ardela::foundation

namespace ardela::data {
class TDatasetAutoMapper;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::ui {

// Some text columns of the record that a window edits, as a one-row dataset for the data-aware
// controls that edit them (internal-account lookups, the address frame). The row is edited
// while the window edits the record and read back into the record when it is saved.
class LigneEnSaisie {
public:
    LigneEnSaisie(const foundation::ClassDescriptor& Classe, std::initializer_list<const char*> Colonnes);
    ~LigneEnSaisie();
    LigneEnSaisie(const LigneEnSaisie&) = delete;
    LigneEnSaisie& operator=(const LigneEnSaisie&) = delete;

    data::TQDMemoryTable& DataSet() const { return *table_; }
    // The record's values shown; the row is left in edit when `Edition`.
    void Charge(const foundation::Persistent& Source, bool Edition);
    // The window starts editing the record.
    void Edite();
    // The row's values into the record's properties of the same names.
    void Lit(foundation::Persistent& Dest) const;

private:
    std::unique_ptr<data::TQDMemoryTable> table_;
    std::unique_ptr<data::TDatasetAutoMapper> mapper_;
};

} // namespace ardela::ui
