/*
 * Reads and writes configuration values, each kept as a named row that can be narrowed to a user,
 * a sector and a fiscal year. Reads go through the GetValue overloads to GetOneConfig, which falls
 * back year by year, and Valeur then rebuilds the value from its JSON and type code. SetValeur
 * looks up the requested scope without that fallback, then updates the row found or adds one. An
 * update also goes to a journal callback shared by the whole process.
 */
#include "data/model/records_config.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_rest.h"
#include "data/orm/syn_filtre_validation.h"
#include "data/registration.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/date_time.h"
#include "foundation/log/ardela_log_manager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace ardela::data {

using foundation::Value;
using foundation::ValueKind;

namespace {

// The first fiscal year of the walk back: a value stored for it holds for every later year.
constexpr std::int64_t kPremierExercice = 2015;
// Dates are stored as ISO 8601 text; the type code tells them from texts.
constexpr std::uint16_t kVarDate = 0x0007;

// Built on first use, so the callback can be set even while other globals are still being
// initialised.
TJournalConfig& JournalConfig()
{
    static TJournalConfig journal;
    return journal;
}

// Unassigned and Null both become JSON null and can't be told apart when read back. Money is
// stored as a plain number, and a blob leaves the switch and raises, which in SetValeur happens
// before anything is written.
nlohmann::json ValueToJson(const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Unassigned:
    case ValueKind::Null:
        return nullptr;
    case ValueKind::Boolean:
        return *value.Get<bool>();
    case ValueKind::Int64:
        return *value.Get<std::int64_t>();
    case ValueKind::Double:
        return *value.Get<double>();
    case ValueKind::Money:
        return value.Get<foundation::Money>()->ToDouble();
    case ValueKind::DateTime:
        return foundation::DateTimeToISO8601(*value.Get<foundation::TDateTime>());
    case ValueKind::Text:
        return *value.Get<std::string>();
    case ValueKind::Json:
        return *value.Get<nlohmann::json>();
    case ValueKind::Blob:
        break;
    }
    throw foundation::EConvertError("Type de valeur non géré par la configuration : " +
                                    std::string(foundation::ValueKindName(value.Kind())));
}

} // namespace

void SetJournalConfig(TJournalConfig journal)
{
    JournalConfig() = std::move(journal);
}

ARDELA_DEFINE_PERSISTENT(TSQLConfig)
{
    using C = TSQLConfig;
    c.Add("Name", &C::Name);
    c.Add("UserSUID", &C::UserSUID);
    c.Add("SecteurID", &C::SecteurID);
    c.Add("ExerciceID", &C::ExerciceID);
    c.Add("ValueType", &C::ValueType);
    c.Add("ValueData", &C::ValueData);
}

std::uint16_t VariantTypeCode(const Value& value)
{
    // the platform's codes: varEmpty, varNull, varBoolean, varInt64, varDouble, varCurrency,
    // varDate, varUString, varArray|varByte, varVariant
    switch (value.Kind()) {
    case ValueKind::Unassigned:
        return 0x0000;
    case ValueKind::Null:
        return 0x0001;
    case ValueKind::Boolean:
        return 0x000B;
    case ValueKind::Int64:
        return 0x0014;
    case ValueKind::Double:
        return 0x0005;
    case ValueKind::Money:
        return 0x0006;
    case ValueKind::DateTime:
        return kVarDate;
    case ValueKind::Text:
        return 0x0102;
    case ValueKind::Blob:
        return 0x2011;
    case ValueKind::Json:
        return 0x000C;
    }
    return 0x000C;
}

Value TSQLConfig::Valeur() const
{
    switch (ValueData.Document().type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return Value::Null();
    case nlohmann::json::value_t::boolean:
        return Value(ValueData.Document().get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(ValueData.Document().get<std::int64_t>());
    // The JSON parser gives non-negative integers the unsigned type: a parsed 5 lands here, a
    // parsed -5 in the signed case above.
    case nlohmann::json::value_t::number_unsigned:
        return Value(ValueData.Document().get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return Value(ValueData.Document().get<double>());
    case nlohmann::json::value_t::string:
        // Dates and texts are both JSON strings, so the type code decides. A string marked as a
        // date that does not parse falls through and comes back as text.
        if (ValueType == kVarDate) {
            if (const auto date = foundation::TryISO8601ToDateTime(ValueData.Document().get<std::string>())) {
                return Value(*date);
            }
        }
        return Value(ValueData.Document().get<std::string>());
    default:
        return Value(ValueData.Document());
    }
}

// Returns the first matching row, or a blank one whose ID is 0. With walkBack, year 2017 and
// sector 3, it tries 2017, 2016 and 2015 for sector 3, then ExerciceID 0 without a sector
// condition. The user condition stays the same throughout. Without a year, or with one before
// 2015, there is a single lookup.
std::unique_ptr<TSQLConfig> TSQLConfig::GetOneConfig(TSQLRest& rest, const std::string& key,
                                                     const std::string& userSUID, std::int64_t exercice,
                                                     std::int64_t secteur, bool walkBack)
{
    // none: any fiscal year; 0, the last step of the walk: the rows without one
    std::optional<std::int64_t> annee;
    if (exercice > 0) {
        annee = exercice;
    }
    for (;;) {
        foundation::LogDebug("TSQLConfig.GetOneConfig Name=% UserSUID=% Exercice=% Secteur=%",
                             {key, userSUID, annee.value_or(0), secteur});
        std::string where = "(Name = ?)";
        std::vector<Value> values{key};
        // An empty user or a sector of 0 adds no condition, so it matches rows of any user or
        // sector rather than only those without one.
        if (!userSUID.empty()) {
            where += " AND (UserSUID = ?)";
            values.emplace_back(userSUID);
        }
        if (annee) {
            where += " AND (ExerciceID = ?)";
            values.emplace_back(*annee);
        }
        if (secteur > 0) {
            where += " AND (SecteurID = ?)";
            values.emplace_back(secteur);
        }
        auto row = std::make_unique<TSQLConfig>();
        if (rest.Retrieve(where, values, *row) || !walkBack) {
            return row;
        }
        // The year 0 set below also ends here, after its own lookup has failed.
        if (!annee || *annee < kPremierExercice) {
            return std::make_unique<TSQLConfig>();
        }
        if (*annee == kPremierExercice) {
            annee = 0;
            secteur = 0;
        } else {
            --*annee;
        }
    }
}

Value TSQLConfig::GetValue(TSQLRest& rest, const std::string& key)
{
    return GetValue(rest, key, Value::Null());
}

// With year and sector at 0 neither is filtered, so a row of any year can answer and no walk takes
// place.
Value TSQLConfig::GetValue(TSQLRest& rest, const std::string& key, const Value& def)
{
    return GetValue(rest, key, def, 0, 0, std::string());
}

Value TSQLConfig::GetValue(TSQLRest& rest, const std::string& key, const Value& def,
                           const std::string& userSUID)
{
    return GetValue(rest, key, def, 0, 0, userSUID);
}

Value TSQLConfig::GetValue(TSQLRest& rest, const std::string& key, const Value& def, std::int64_t exercice,
                           const std::string& userSUID)
{
    return GetValue(rest, key, def, 0, exercice, userSUID);
}

Value TSQLConfig::GetValue(TSQLRest& rest, const std::string& key, const Value& def, std::int64_t secteur,
                           std::int64_t exercice, const std::string& userSUID)
{
    // GetOneConfig takes the year before the sector, the reverse of this method. Both are 64-bit
    // integers, so the compiler would not notice a swap.
    const auto row = GetOneConfig(rest, key, userSUID, exercice, secteur, true);
    if (row->ID == 0) {
        return def;
    }
    Value value = row->Valeur();
    // The walk stops at the first row found, even one holding null: a null stored for 2018 yields
    // the default, not the value of 2017.
    return value.HoldsNoValue() ? def : value;
}

bool TSQLConfig::SetValeur(TSQLRest& rest, ISignatureService& signer, const std::string& key,
                           std::int64_t secteur, std::int64_t exercice, const std::string& userSUID,
                           const std::string& demandeur, const Value& value)
{
    const std::string requester = demandeur.empty() ? kUtilisateurSysteme : demandeur;
    // No walk back here: otherwise, setting a value for 2018 could overwrite the 2016 row it
    // inherits from, changing 2016 and 2017 too.
    const auto row = GetOneConfig(rest, key, userSUID, exercice, secteur, false);
    if (row->ID > 0 && row->Valeur() == value) {
        return false;
    }
    // Changes go into a copy because the journal needs the row both before and after the update.
    TSQLConfig copy = *row;
    copy.ValueType = VariantTypeCode(value);
    copy.ValueData.Document() = ValueToJson(value);
    if (row->ID > 0) {
        rest.Update(copy);
        RegisterDataLayer();
        JournalConfig()(rest, signer, requester, exercice, key, *row, copy);
        return true;
    }
    // The scope is filled in only for a new row; an updated row keeps the one it was found with. A
    // creation does not go through the journal callback.
    copy.Name = key;
    copy.UserSUID = userSUID;
    copy.SecteurID.value = secteur;
    copy.ExerciceID.value = exercice;
    std::string refus;
    FiltreValideRecord(copy, true, refus);
    if (rest.Add(copy, true) <= 0) {
        throw EQDConnection("Le paramètre " + key + " n'a pas pu être enregistré");
    }
    return true;
}

// Looks up by name alone, whatever the user, year or sector. The result is -1 when the row is
// missing or its value gives no integer.
std::int64_t TSQLConfig::getTypeBaseFromRest(TSQLRest& rest)
{
    TSQLConfig row;
    if (!rest.Retrieve("(Name = ?)", {Value("Base.TypeBase")}, row)) {
        return -1;
    }
    return row.Valeur().ToInt64Or(-1);
}

void RegisterConfigRecords()
{
    TSynFilterRegistry::AddTrimNonVoid(TSQLConfig::StaticClass(), {"Name"});
}

} // namespace ardela::data
