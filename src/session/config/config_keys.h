#pragma once

// The catalogue of the settings that `TInfoConfig` exposes: for each property its key in the
// `Config` table, its type, the scope of its read and of its write, and its default. A key
// that the original read with one scope and wrote with another is written where it is read,
// so that a write is always what the next read finds (a quote number cannot repeat, a script
// runs once per base).

#include "data/orm/record_ardela.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {

// Which rows a read looks at and a write lands in. None: no user nor fiscal-year condition;
// a read takes the first row of the key, a write the first row or a row for the whole base.
enum class ConfigScope : std::uint8_t { None, User, Year, YearUser };

enum class ConfigType : std::uint8_t {
    Text,
    Integer,
    Boolean,
    BooleanEqualsOne, // true when the stored value compares equal to the integer 1 (or is true)
    DateTime,
};

// Where a default that is not a constant comes from.
enum class ConfigDefaultRule : std::uint8_t {
    Given,           // DefaultText or DefaultInteger, by type
    FiscalYear,      // the fiscal year as text
    ThirtyMonthsAgo, // now minus 30 months
    MissingRaises,   // no default: a base without the key is refused
};

// Who a write names in the audit trail.
enum class ConfigRequester : std::uint8_t { Demandeur, UserSUID, Systeme };

struct ConfigKey {
    std::string Property;
    std::string Key;
    ConfigType Type;
    ConfigScope Read;
    std::optional<ConfigScope> Write; // none: read only (other parts write the key)
    std::string DefaultText;
    std::int64_t DefaultInteger = 0;
    ConfigDefaultRule Rule = ConfigDefaultRule::Given;
    ConfigRequester Requester = ConfigRequester::Demandeur;
};

// Every property of the catalogue, in the order of its table.
const std::vector<ConfigKey>& ConfigCatalogue();
// The entry of a property (case ignored); raises for a name that is not in the catalogue.
const ConfigKey& ConfigKeyOf(const std::string& property);

// The keys built from a name, and the keys the helpers and the migration use.
inline constexpr const char* kCleVersion = "Version";
inline constexpr const char* kCleAlias = "Alias";
inline constexpr const char* kCleTVA = "TVA";
std::string CleScript(const std::string& script);
std::string CleComptaMenu(const std::string& ecran, const std::string& option);
std::string CleBanque(const std::string& numeroCompte);

// The VAT accounts of a base that stores none; the world accounts repeat the Europe ones.
inline constexpr const char* kTVADefaut =
    "{\"VenteFrance\":\"44571\",\"AchatFrance\":\"44566\",\"AchatEuropeCredit\":\"4452\","
    "\"AchatEuropeDebit\":\"44562\",\"AchatMondeCredit\":\"4452\",\"AchatMondeDebit\":\"44562\"}";

// The VAT account numbers, carried as a JSON object in the value of "TVA"; never stored as a table.
class TTVAConfig : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TTVAConfig, data::TSQLArDeLaRecord)

public:
    std::string VenteFrance;
    std::string AchatFrance;
    std::string AchatEuropeCredit;
    std::string AchatEuropeDebit;
    std::string AchatMondeCredit;
    std::string AchatMondeDebit;

    // The six accounts as a JSON object.
    std::string ToJsonText() const;
    // Members that name no account are ignored, missing ones stay empty; a text that is not a
    // JSON object raises.
    static std::unique_ptr<TTVAConfig> FromJsonText(const std::string& text);
};

} // namespace ardela::session
