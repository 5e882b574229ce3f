#pragma once

#include "data/connection/qd_sql_dataset.h"
#include "data/datasets/qd_dataset.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// The read-only dataset of the data layer: runs its SQL once per open, keeps the whole answer
// in memory and shows it through its index, so that order, filter, master/detail and Locate
// never go back to the base.
class TQDVue : public TQDSQLDataSet, public IQDView {
public:
    bool GetCanModify() const override { return false; }
    // Fetches the answer again; back to the first row.
    void Refresh();
    // Closed, the fields come from an answer of one row at most (" LIMIT 1"), no row kept.
    void InitFieldDefs();
    // The rows of the answer before filter and master values; -1 when closed.
    int InheritedRecordCount() const;
    // One record per table of the SQL that the model holds, each filled from the current row;
    // none without a row.
    std::vector<std::unique_ptr<TSQLRecord>> ToObjArray() const;
    // The cell of the current row as bytes: a blob, or the UTF-8 of a text; empty for an empty
    // cell. Raises "TQDVue BLOB should be ReadOnly" for a mode other than reading and
    // "TQDVue.CreateBlobStream DataType=%d" for a field of another type.
    std::unique_ptr<std::istream> CreateBlobStream(int field, TBlobStreamMode mode) const;

    // IQDDataSet
    std::string GetLinkedFields() const override { return DetailFields(); }
    void SetLinkedFields(const std::string& fields) override { SetDetailFields(fields); }
    // The order of the index: "Nom, Prenom DESC".
    std::string GetOrderClause() const override { return IndexFieldNames(); }
    void SetOrderClause(const std::string& clause) override { SetIndexFieldNames(clause); }
    TFilterSQLType GetFilterSQLType() const override { return TFilterSQLType::ftkbmSQLParser; }

    // IQDView
    TQDParam& ParamByName(const std::string& name) override { return Param(name); }

protected:
    // Raises "Impossible d'ouvrir la table" for an empty text. Two columns of one name give
    // Nom and Nom_1.
    void InternalOpen() override;

private:
    void LoadViewAnswer(bool structureOnly);
};

} // namespace ardela::data
