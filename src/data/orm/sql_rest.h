#pragma once

#include "data/orm/sql_model.h"
#include "data/orm/sql_record.h"
#include "foundation/core/value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {

class TSQLBatch;

// The ORM access to one base, whatever carries it: the in-process SQLite store (kind 7) or the
// application server (kind 8). Where-clauses are written by the program from the model; their
// values are bound ("?" in order, or inline ":(v):"). Failures raise EQDConnection.
class TSQLRest {
public:
    explicit TSQLRest(std::shared_ptr<const TSQLModel> model) : model_(std::move(model)) {}
    virtual ~TSQLRest() = default;
    TSQLRest(const TSQLRest&) = delete;
    TSQLRest& operator=(const TSQLRest&) = delete;

    const TSQLModel& Model() const { return *model_; }

    // Adds the row and answers its new ID, also set in the record. With `forceID` the record's
    // own ID is kept.
    virtual TID Add(TSQLRecord& record, bool sendData = true, bool forceID = false) = 0;
    // Updates the row of the record's ID: all simple columns, or only the named ones.
    virtual void Update(TSQLRecord& record, const std::vector<std::string>& fields = {}) = 0;
    // Deletes the row and the rows that cascade from it; false when there was no such row.
    virtual bool Delete(const ClassDescriptor& table, TID id) = 0;
    virtual bool Retrieve(TID id, TSQLRecord& record) = 0;
    // The first row of the where-clause (empty: any row).
    virtual bool Retrieve(const std::string& where, const std::vector<foundation::Value>& values,
                          TSQLRecord& record) = 0;
    // Rows of the where-clause; `fields` limits the columns read (empty: all simple ones).
    virtual std::vector<std::unique_ptr<TSQLRecord>>
    RetrieveList(const ClassDescriptor& table, const std::string& where,
                 const std::vector<foundation::Value>& values, const std::string& fields = {}) = 0;
    // The same rows as records of their own class, by value.
    template <class T>
    std::vector<T> RetrieveRows(const std::string& where, const std::vector<foundation::Value>& values)
    {
        std::vector<T> rows;
        for (auto& row : RetrieveList(T::StaticClass(), where, values)) {
            rows.push_back(std::move(static_cast<T&>(*row)));
        }
        return rows;
    }

    virtual foundation::Bytes RetrieveBlob(const ClassDescriptor& table, TID id,
                                           const std::string& field) = 0;
    virtual void UpdateBlob(const ClassDescriptor& table, TID id, const std::string& field,
                            const foundation::Bytes& bytes) = 0;
    void RetrieveBlobFields(TSQLRecord& record);
    void UpdateBlobFields(const TSQLRecord& record);

    // Runs a statement (inline values allowed); raises on failure.
    virtual void Execute(const std::string& sql) = 0;
    // The rows of a query as the JSON result table.
    virtual std::string ExecuteJson(const std::string& sql, bool expanded = true) = 0;
    // The first column of the first row; none without a row.
    virtual std::optional<foundation::Value> OneFieldValue(const std::string& sql) = 0;
    // The values of every row, in row order, when the query has exactly one column.
    virtual std::optional<std::vector<foundation::Value>> OneFieldValues(const std::string& sql) = 0;

    virtual void TransactionBegin() = 0;
    virtual void Commit() = 0;
    virtual void RollBack() = 0;
    virtual bool InTransaction() const = 0;

    // Runs the batch's operations; answers the new IDs of its adds, in order.
    virtual std::vector<TID> BatchSend(TSQLBatch& batch) = 0;

    // Makes sure that the base holds the yearly columns of the table (TSQLTableIndexes::
    // AddAnnuelles) up to `Annee`, before a write names that year's.
    virtual void AssureColonnesAnnuelles(const ClassDescriptor& table, int Annee) = 0;

    virtual foundation::TDateTime ServerTimestamp() = 0;
    // The tables the base holds.
    virtual std::vector<std::string> TableNames() = 0;

private:
    std::shared_ptr<const TSQLModel> model_;
};

} // namespace ardela::data
