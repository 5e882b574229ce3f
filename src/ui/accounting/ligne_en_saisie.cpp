/*
 * Keeps one row of text fields in a memory table and moves values between that row and a record
 * through a TDatasetAutoMapper. The constructor adds the single row; Charge then overwrites it for
 * each record shown, Edite opens it for typing and Lit copies it back into a record.
 */
#include "ui/accounting/ligne_en_saisie.h"

#include "data/connection/qd_memory_table.h"
#include "data/datasets/dataset_auto_mapper.h"
#include "foundation/descriptors/descriptor.h"

namespace ardela::ui {

using data::TDataSetState;

LigneEnSaisie::LigneEnSaisie(const foundation::ClassDescriptor& Classe,
                             std::initializer_list<const char*> Colonnes)
    : table_(std::make_unique<data::TQDMemoryTable>())
{
    for (const char* colonne : Colonnes) {
        // as long as the column may be
        const auto* propriete = Classe.FindProperty(colonne);
        // A column that the class does not describe still gets its field, with size 0.
        table_->AddFieldDef(colonne, data::TFieldType::ftString,
                            propriete != nullptr ? static_cast<int>(propriete->MaxLength()) : 0);
    }
    table_->Open();
    table_->Append();
    table_->Post();
    mapper_ = std::make_unique<data::TDatasetAutoMapper>(table_.get(), Classe);
}

LigneEnSaisie::~LigneEnSaisie()
{
    // the mapper leaves the table before the table goes
    mapper_.reset();
}

void LigneEnSaisie::Charge(const foundation::Persistent& Source, bool Edition)
{
    if (table_->State() != TDataSetState::dsBrowse) {
        table_->Cancel();
    }
    table_->Edit();
    mapper_->SaveToDataset(Source);
    // Posted before the row is opened again, so that a later Cancel goes back to the loaded
    // values.
    table_->Post();
    if (Edition) {
        table_->Edit();
    }
}

void LigneEnSaisie::Edite()
{
    if (table_->State() == TDataSetState::dsBrowse) {
        table_->Edit();
    }
}

void LigneEnSaisie::Lit(foundation::Persistent& Dest) const
{
    mapper_->loadFromDataset(Dest);
}

} // namespace ardela::ui
