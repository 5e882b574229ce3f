#pragma once

#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sqlite_database.h"

#include <memory>
#include <string>

namespace ardela::data {

// The code of the refusal of a save from a copy of a row that another save changed since.
constexpr int kCodeCopiePerimee = 409;

// The in-process ORM over one SQLite file (statement kind 7, `SynopseLocal`).
class TSQLRestLocal : public TSQLRest {
public:
    TSQLRestLocal(const std::string& path, std::shared_ptr<const TSQLModel> model, bool mustExist = false);

    SqliteDatabase& DB() { return db_; }

    // Creates the model's missing tables and indexes and adds the columns a table lacks.
    void CreateMissingTables();
    // Creates the indexes that the table's class declares, when missing. A unique index whose
    // values the base already holds twice is not created; its text is kept for the user.
    void CreateIndexes(std::size_t tableIndex);
    // Adds the yearly columns of the table that the base lacks after the class's last one, up to
    // `Annee`, in one transaction; nothing when present.
    void AssureColonnesAnnuelles(const ClassDescriptor& table, int Annee) override;
    // What the creation of the unique indexes found twice, in the user's words.
    const std::vector<std::string>& ValeursEnDouble() const { return enDouble_; }

    TID Add(TSQLRecord& record, bool sendData = true, bool forceID = false) override;
    void Update(TSQLRecord& record, const std::vector<std::string>& fields = {}) override;
    bool Delete(const ClassDescriptor& table, TID id) override;
    bool Retrieve(TID id, TSQLRecord& record) override;
    bool Retrieve(const std::string& where, const std::vector<foundation::Value>& values,
                  TSQLRecord& record) override;
    std::vector<std::unique_ptr<TSQLRecord>> RetrieveList(const ClassDescriptor& table,
                                                          const std::string& where,
                                                          const std::vector<foundation::Value>& values,
                                                          const std::string& fields = {}) override;
    foundation::Bytes RetrieveBlob(const ClassDescriptor& table, TID id, const std::string& field) override;
    void UpdateBlob(const ClassDescriptor& table, TID id, const std::string& field,
                    const foundation::Bytes& bytes) override;

    void Execute(const std::string& sql) override;
    std::string ExecuteJson(const std::string& sql, bool expanded = true) override;
    std::optional<foundation::Value> OneFieldValue(const std::string& sql) override;
    std::optional<std::vector<foundation::Value>> OneFieldValues(const std::string& sql) override;

    void TransactionBegin() override { db_.Begin(); }
    void Commit() override { db_.Commit(); }
    void RollBack() override { db_.Rollback(); }
    bool InTransaction() const override { return db_.InTransaction(); }

    std::vector<TID> BatchSend(TSQLBatch& batch) override;

    foundation::TDateTime ServerTimestamp() override;
    std::vector<std::string> TableNames() override { return db_.TableNames(); }

    // The logon that the connection was opened for: the in-process server's session user, whose
    // rights its handlers check as a server checks those of a session. Empty: no session.
    void SetSessionUser(std::string logon) { sessionUser_ = std::move(logon); }
    const std::string& SessionUser() const { return sessionUser_; }

private:
    std::string sessionUser_;
    std::vector<std::string> enDouble_;

    // The columns and values of one write; the stamp columns take the stamp text when bound.
    struct Row {
        Row() = default;
        Row(std::vector<std::size_t> c, std::vector<SqlValue> v) : columns(std::move(c)), values(std::move(v))
        {}
        std::vector<std::size_t> columns;
        std::vector<SqlValue> values;
        std::size_t created = std::string::npos;
        std::size_t modified = std::string::npos;
        std::string_view stamp;
    };

    std::size_t TableIndexOf(const ClassDescriptor& table) const;
    const TSQLColumn& BlobColumn(const TSQLRecordProperties& props, const std::string& field) const;
    Row RowOf(const TSQLRecord& record, const TSQLRecordProperties& props,
              const std::vector<std::string>& fields, bool withBlobs) const;
    // Where a write's stamps and version go among its columns; those it lacks are added.
    struct StampPlaces {
        std::size_t created = std::string::npos;
        std::size_t modified = std::string::npos;
        std::size_t version = std::string::npos;
    };
    static StampPlaces PlaceStamps(const TSQLRecordProperties& props, bool adding,
                                   std::vector<std::size_t>& columns);
    // Sets the stamps and the version counter that the ORM maintains on every write; `now`
    // must outlive the row.
    void Stamp(const TSQLRecordProperties& props, bool adding, Row& row, const std::string& now);
    void CopyStamps(const TSQLRecordProperties& props, const Row& row, TSQLRecord& record) const;
    // Binds the row from that position on, without copying its values.
    static void BindRow(SqliteStatement& statement, int position, const Row& row);
    const std::string& InsertSQL(std::size_t table, const std::vector<std::size_t>& columns, bool forcedID);
    TID Insert(std::size_t table, const Row& row, TID forcedID);
    // Adds the operations [first, last) of a batch, additions to one table with the same
    // columns and no ID of their own, many rows to an INSERT; appends their IDs to `added`.
    void InsertRun(std::vector<TSQLBatch::Operation>& operations, std::size_t first, std::size_t last,
                   const std::string& now, std::vector<TID>& added);
    void UpdateRow(std::size_t table, const Row& row, TID id);
    // Refuses (kCodeCopiePerimee) the update of a row of a versioned table from a copy read
    // before the row's last write.
    void RefuseCopiePerimee(const TSQLRecordProperties& props, const TSQLRecord& record);
    bool DeleteRow(std::size_t table, TID id);
    void NoteDeleted(std::size_t table, TID id);
    void ReadVersionMax();
    void Fill(const SqliteStatement& statement, const std::vector<const TSQLColumn*>& columns,
              TSQLRecord& record) const;
    // "SELECT ID,… FROM table" of those columns.
    static std::string SelectText(const TSQLRecordProperties& props,
                                  const std::vector<const TSQLColumn*>& columns);
    // The columns of a read of a whole row of the table and its SELECT, made once for the
    // reads by ID that every screen and the server's records repeat.
    struct Reading {
        std::size_t known = 0; // the columns of the table when made: one added makes it again
        std::vector<const TSQLColumn*> columns;
        std::string select;
    };
    const Reading& ReadingOf(std::size_t table);
    std::vector<const TSQLColumn*> SelectedColumns(const TSQLRecordProperties& props,
                                                   const std::string& fields) const;
    SqliteStatement& Query(const std::string& sql, const std::vector<foundation::Value>& values = {});

    // The stamp text of the current second.
    std::string StampText();

    SqliteDatabase db_;
    std::int64_t versionMax_ = 0;
    std::vector<Reading> readings_;
    // The last INSERT text, kept while a batch adds rows of the same shape.
    struct InsertShape {
        std::size_t table = 0;
        std::vector<std::size_t> columns;
        bool forcedID = false;
        std::string sql;
    } lastInsert_;
};

} // namespace ardela::data
