#pragma once

#include "data/orm/sql_record.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace ardela::data {

class TSQLRest;

// The ORM's record of deleted rows, read by replicas.
class TSQLRecordTableDeleted : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLRecordTableDeleted, TSQLRecord)

public:
    std::int64_t Deleted = 0;
};

// Base of the program's table classes: the stamps, the hooks around JSON conversion and
// around the writes of the server's record service, and the key of the record search.
class TSQLArDeLaRecord : public TSQLRecordTimed {
    ARDELA_PERSISTENT(TSQLArDeLaRecord, TSQLRecordTimed)

public:
    std::string KeyIndex = "ID";

    // The record as a JSON object: ID, then every simple column (blobs stay out); with
    // `skipDefaults` the columns holding their default value are left out. Runs the two
    // conversion hooks.
    nlohmann::ordered_json ToJson(TSQLRest* restBase = nullptr, bool skipDefaults = false);
    // Fills the record from a JSON object; members that name no column are ignored.
    void FromJson(const nlohmann::ordered_json& document);

    // The stamps become ISO 8601 text to the second, or go when they are 0.
    virtual void AfterConvertToJson(nlohmann::ordered_json& doc) const;
    virtual void BeforeConvertToJson(TSQLRest& restBase);
    // An incoming document never sets the stamps.
    static void BeforeConvertFromJson(nlohmann::ordered_json& doc);
    virtual void BeforeUpdateToBDD(TSQLRest& restBase);
    virtual void AfterUpdateToBDD(TSQLRest& restBase, TID idRecord);

    // The telephone number held in that column as an international French number.
    void FormatNumeroTelephone(const std::string& nomChamp);
};

} // namespace ardela::data
