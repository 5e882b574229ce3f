#pragma once

// The per-base settings table: one key/value row per scope (whole base, user, fiscal year,
// sector), and the class operations that read a key walking back over fiscal years and write
// it to one exact scope, auditing every change of an existing value.

#include "data/orm/record_ardela.h"
#include "foundation/core/value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ardela::data {

class ISignatureService;
class TSQLExercices;
class TSQLRest;
class TSQLSecteur;

class TSQLConfig : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLConfig, TSQLArDeLaRecord)

public:
    std::string Name;                               // the key, never empty
    std::string UserSUID;                           // empty: not tied to a user
    foundation::RecordId<TSQLSecteur> SecteurID;    // 0: none
    foundation::RecordId<TSQLExercices> ExerciceID; // a calendar year; 0: none
    std::uint16_t ValueType = 0;                    // variant type code of the value
    foundation::JsonValue ValueData;

    // The row of the key for the scope; an empty user, exercise or sector means any. With
    // `walkBack` a missing row is looked for in the years before, down to 2015, then among the
    // rows without a fiscal year. The key is compared whole ("_" is no wildcard). A row of ID 0
    // when none matched; a base that cannot be reached raises.
    static std::unique_ptr<TSQLConfig> GetOneConfig(TSQLRest& rest, const std::string& key,
                                                    const std::string& userSUID, std::int64_t exercice,
                                                    std::int64_t secteur, bool walkBack);

    // The stored value (walking back), or the default when the key is missing or holds Null.
    static foundation::Value GetValue(TSQLRest& rest, const std::string& key);
    static foundation::Value GetValue(TSQLRest& rest, const std::string& key, const foundation::Value& def);
    static foundation::Value GetValue(TSQLRest& rest, const std::string& key, const foundation::Value& def,
                                      const std::string& userSUID);
    static foundation::Value GetValue(TSQLRest& rest, const std::string& key, const foundation::Value& def,
                                      std::int64_t exercice, const std::string& userSUID);
    static foundation::Value GetValue(TSQLRest& rest, const std::string& key, const foundation::Value& def,
                                      std::int64_t secteur, std::int64_t exercice,
                                      const std::string& userSUID);

    // Writes the value to exactly that scope: false when it already held it. A changed value
    // is written to the audit trail (code 410) under the requester ("ArDeLa - Système" when
    // empty); a new row is not. A refused write raises.
    static bool SetValeur(TSQLRest& rest, ISignatureService& signer, const std::string& key,
                          std::int64_t secteur, std::int64_t exercice, const std::string& userSUID,
                          const std::string& demandeur, const foundation::Value& value);

    // "Base.TypeBase" of the base, for engines that only hold a REST client; -1 without one.
    static std::int64_t getTypeBaseFromRest(TSQLRest& rest);

    // The value held by the row, JSON scalars as plain values.
    foundation::Value Valeur() const;
};

// The variant type code stored in `ValueType` for a value.
std::uint16_t VariantTypeCode(const foundation::Value& value);

// The not-empty check on the key.
void RegisterConfigRecords();

// How a changed setting reaches the audit trail: the trail's writer, above the records, installs
// it when the data layer registers its kinds, before `SetValeur` runs.
using TJournalConfig = std::function<void(
    TSQLRest& rest, ISignatureService& signer, const std::string& demandeur, std::int64_t exercice,
    const std::string& cle, const TSQLConfig& avant, const TSQLConfig& apres)>;
void SetJournalConfig(TJournalConfig journal);

} // namespace ardela::data
