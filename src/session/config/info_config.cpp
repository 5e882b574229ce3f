/*
 * Serves the typed settings kept as rows of the `Config` table, each under a key, a user and a
 * fiscal year. A typed getter finds its catalogue entry and goes through Lit, which works out the
 * default, to GetValue, which answers from the cache or the table. A typed setter goes through
 * Ecrit, which refuses read-only keys, to SetValeur, which empties the cache before it writes. The
 * VAT accounts, aliases, scripts and screen options have their own methods, which call GetValue
 * and SetValeur directly. The constructor migrates the table first, so even an object meant only
 * for reading can write.
 */
#include "session/config/info_config.h"

#include "data/model/records_config.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/date_time.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace ardela::session {

using data::TSQLConfig;
using foundation::Value;

namespace {

// The Boolean reads marked "= 1": the stored value compared with the integer 1, a stored
// Boolean true comparing equal.
bool EgalA1(const Value& value)
{
    if (const bool* boolean = value.Get<bool>()) {
        return *boolean;
    }
    return value == Value(1);
}

} // namespace

// Publishes one property per catalogue entry, so a new catalogue entry needs no change here unless
// it brings a new type. Every entry gets a setter, even one that cannot be written: the refusal
// comes from Ecrit at the time of the call.
ARDELA_DEFINE_PERSISTENT(TInfoConfig)
{
    using C = TInfoConfig;
    for (const ConfigKey& key : ConfigCatalogue()) {
        // The accessors keep this pointer after the loop ends, so the catalogue's entries must
        // stay at the same address for as long as the descriptor is used.
        const ConfigKey* entry = &key;
        switch (key.Type) {
        case ConfigType::Text:
            c.Add(
                key.Property, [entry](const C& self) { return self.Texte(entry->Property); },
                [entry](C& self, std::string value) { self.SetTexte(entry->Property, value); });
            break;
        case ConfigType::Integer:
            c.Add(
                key.Property, [entry](const C& self) { return self.Entier(entry->Property); },
                [entry](C& self, std::int64_t value) { self.SetEntier(entry->Property, value); });
            break;
        case ConfigType::Boolean:
        // Both Boolean types share the same accessors, because Booleen looks at the type again to
        // choose the conversion.
        case ConfigType::BooleanEqualsOne:
            c.Add(
                key.Property, [entry](const C& self) { return self.Booleen(entry->Property); },
                [entry](C& self, bool value) { self.SetBooleen(entry->Property, value); });
            break;
        case ConfigType::DateTime:
            c.Add(
                key.Property, [entry](const C& self) { return self.DateHeure(entry->Property); },
                [entry](C& self, foundation::TDateTime value) { self.SetDateHeure(entry->Property, value); });
            break;
        }
    }
    // These two are computed from other settings, so they have a getter and nothing to write to.
    c.AddReadOnly("Base_NomTypeBase", &C::Base_NomTypeBase);
    c.AddReadOnly("PlanInterne_Modifiable", &C::PlanInterne_Modifiable);
}

TInfoConfig::TInfoConfig(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                         [[maybe_unused]] std::int64_t secteur, std::int64_t exercice, std::string userSUID,
                         std::string demandeur, data::TSQLRest* sqlRestBaseParamServeur)
    : fSQLRest(sqlRest), fSigner(signer), fSQLRestBaseParamServeur(sqlRestBaseParamServeur),
      fUserSUID(std::move(userSUID)), fExercice(exercice), fDemandeur(std::move(demandeur))
{
    // Runs last because it reads and writes through the members set above. When the stored version
    // is already non-zero it costs one read, which stays in the cache.
    MetAJourVersion();
}

// Turns a scope into the user and year that identify a row, an empty user and year 0 meaning that
// the row is not tied to one. For user "U1" in 2021, None gives ("", 0), User ("U1", 0), Year ("",
// 2021) and YearUser ("U1", 2021).
std::pair<std::string, std::int64_t> TInfoConfig::Portee(ConfigScope scope) const
{
    switch (scope) {
    case ConfigScope::None:
        return {std::string(), 0};
    case ConfigScope::User:
        return {fUserSUID, 0};
    case ConfigScope::Year:
        return {std::string(), fExercice};
    // Leaves the switch for the final return, so that the function ends on a return whatever the
    // scope.
    case ConfigScope::YearUser:
        break;
    }
    return {fUserSUID, fExercice};
}

std::string TInfoConfig::Demandeur(ConfigRequester requester) const
{
    switch (requester) {
    case ConfigRequester::Demandeur:
        return fDemandeur;
    case ConfigRequester::UserSUID:
        return fUserSUID;
    case ConfigRequester::Systeme:
        break;
    }
    // A write by the system carries an empty requester.
    return {};
}

Value TInfoConfig::GetValue(const std::string& key, ConfigScope scope, const Value& def) const
{
    auto [user, exercice] = Portee(scope);
    // The cache is keyed by the resolved user and year, not by the scope, so two scopes that
    // resolve to the same pair share one entry.
    auto cacheKey = std::make_tuple(key, user, exercice);
    auto found = cache_.find(cacheKey);
    if (found == cache_.end()) {
        const auto row = TSQLConfig::GetOneConfig(fSQLRest, key, user, exercice, fSecteur, true);
        // A missing row is remembered as Null, which spares a second query for it. The default
        // stays out of the cache, since two callers may ask for the same key with different
        // defaults.
        found = cache_.emplace(std::move(cacheKey), row->ID > 0 ? row->Valeur() : Value::Null()).first;
    }
    // A row that exists but holds no value gives the default too, just like a missing row.
    return found->second.HoldsNoValue() ? def : found->second;
}

bool TInfoConfig::SetValeur(const std::string& key, ConfigScope scope, const std::string& demandeur,
                            const Value& value)
{
    const auto [user, exercice] = Portee(scope);
    // forgotten first: a write that fails half-way leaves nothing stale behind
    cache_.clear();
    return TSQLConfig::SetValeur(fSQLRest, fSigner, key, fSecteur, exercice, user, demandeur, value);
}

// Works out the default that the entry's rule asks for, then reads the key with the entry's read
// scope. The default is computed on each call, even when the table turns out to hold a value.
Value TInfoConfig::Lit(const ConfigKey& key) const
{
    Value def;
    switch (key.Rule) {
    case ConfigDefaultRule::Given:
        // The catalogue has no Boolean default of its own: a DefaultInteger of 0 gives false and
        // any other number gives true.
        def = key.Type == ConfigType::Text      ? Value(key.DefaultText)
              : key.Type == ConfigType::Integer ? Value(key.DefaultInteger)
                                                : Value(key.DefaultInteger != 0);
        break;
    case ConfigDefaultRule::FiscalYear:
        // The year becomes text here, 2021 giving "2021".
        def = Value(std::to_string(fExercice));
        break;
    case ConfigDefaultRule::ThirtyMonthsAgo:
        // Counted back from the moment of the read, so the default moves with time: in July it
        // falls in January two calendar years earlier.
        def = Value(foundation::IncMonth(foundation::Now(), -30));
        break;
    case ConfigDefaultRule::MissingRaises:
        def = Value::Null();
        break;
    }
    Value value = GetValue(key.Key, key.Read, def);
    // Under MissingRaises the default is Null, so a missing key is still without a value after
    // GetValue and raises here instead of passing for an empty setting.
    if (value.HoldsNoValue()) {
        throw foundation::EConvertError("Le paramètre " + key.Key +
                                        " est absent de la configuration de la base");
    }
    return value;
}

void TInfoConfig::Ecrit(const ConfigKey& key, const Value& value)
{
    // Write is an optional scope, and an entry without one is read-only. When present it may
    // differ from the scope used for reading.
    if (!key.Write) {
        throw foundation::Error("Le paramètre " + key.Key + " ne s'écrit pas ici");
    }
    SetValeur(key.Key, *key.Write, Demandeur(key.Requester), value);
}

std::string TInfoConfig::Texte(const std::string& property) const
{
    return Lit(ConfigKeyOf(property)).ToText();
}

std::int64_t TInfoConfig::Entier(const std::string& property) const
{
    return Lit(ConfigKeyOf(property)).ToInt64();
}

bool TInfoConfig::Booleen(const std::string& property) const
{
    const ConfigKey& key = ConfigKeyOf(property);
    const Value value = Lit(key);
    // The entry's type decides what counts as true: BooleanEqualsOne accepts only true or 1, while
    // the plain type leaves the decision to the value's own conversion.
    return key.Type == ConfigType::BooleanEqualsOne ? EgalA1(value) : value.ToBoolean();
}

foundation::TDateTime TInfoConfig::DateHeure(const std::string& property) const
{
    return Lit(ConfigKeyOf(property)).ToDateTime();
}

void TInfoConfig::SetTexte(const std::string& property, const std::string& value)
{
    Ecrit(ConfigKeyOf(property), Value(value));
}

void TInfoConfig::SetEntier(const std::string& property, std::int64_t value)
{
    Ecrit(ConfigKeyOf(property), Value(value));
}

void TInfoConfig::SetBooleen(const std::string& property, bool value)
{
    Ecrit(ConfigKeyOf(property), Value(value));
}

void TInfoConfig::SetDateHeure(const std::string& property, foundation::TDateTime value)
{
    Ecrit(ConfigKeyOf(property), Value(value));
}

std::string TInfoConfig::Base_NomTypeBase() const
{
    const Value typeBase = GetValue("Base.TypeBase", ConfigScope::None, Value::Null());
    if (fSQLRestBaseParamServeur == nullptr || typeBase.HoldsNoValue()) {
        return {};
    }
    // The type goes through ToInt64 before it enters the SQL, so only a number can be placed
    // there: type 13 gives "WHERE ID=:(13):".
    const auto nom = fSQLRestBaseParamServeur->OneFieldValue("SELECT Nom FROM TypeBase WHERE ID=:(" +
                                                             std::to_string(typeBase.ToInt64()) + "):");
    return nom ? nom->ToText() : std::string();
}

std::unique_ptr<TTVAConfig> TInfoConfig::TVAConfig() const
{
    // Each step tests for empty text and not for a missing row, so a user's row that holds an
    // empty text also falls through to the base's row and then to kTVADefaut.
    std::string text = GetValue(kCleTVA, ConfigScope::YearUser, Value("")).ToText();
    if (text.empty()) {
        text = GetValue(kCleTVA, ConfigScope::None, Value("")).ToText();
    }
    return TTVAConfig::FromJsonText(text.empty() ? kTVADefaut : text);
}

void TInfoConfig::SetTVAConfig(const TTVAConfig& value)
{
    // Written for this user and year only, so the base's own row, which serves the others as a
    // fallback, stays as it was.
    SetValeur(kCleTVA, ConfigScope::YearUser, fDemandeur, Value(value.ToJsonText()));
}

std::string TInfoConfig::GetDirect(const std::string& key) const
{
    return GetValue(key, ConfigScope::None, Value("")).ToText();
}

void TInfoConfig::AddAlias(const std::string& alias)
{
    std::string liste = GetValue(kCleAlias, ConfigScope::None, Value::Null()).ToText();
    if (liste.find(alias) != std::string::npos) {
        return;
    }
    // The separator goes in only between two aliases: "a" and then "b" give "a;b", with none at
    // either end.
    if (!liste.empty()) {
        liste += ";";
    }
    // The requester is the user's SUID here, whereas the other direct writes of this class pass
    // fDemandeur.
    SetValeur(kCleAlias, ConfigScope::None, fUserSUID, Value(liste + alias));
}

bool TInfoConfig::isScriptPasse(const std::string& script) const
{
    return EgalA1(GetValue(CleScript(script), ConfigScope::None, Value(false)));
}

void TInfoConfig::setScriptPasse(const std::string& script, bool done)
{
    // once per base: any user's row counts, so the row is the base's
    SetValeur(CleScript(script), ConfigScope::None, fDemandeur, Value(done));
}

bool TInfoConfig::Compta_ParamEcran(const std::string& ecran, const std::string& option, bool def) const
{
    // User scope has year 0, so a screen option follows the user through all fiscal years. The
    // caller's default applies only while the key has no value.
    return EgalA1(GetValue(CleComptaMenu(ecran, option), ConfigScope::User, Value(def)));
}

void TInfoConfig::setCompta_ParamEcran(const std::string& ecran, const std::string& option, bool value)
{
    SetValeur(CleComptaMenu(ecran, option), ConfigScope::User, fDemandeur, Value(value));
}

Value TInfoConfig::GetValeur(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                             const std::string& name, std::int64_t secteur, std::int64_t exercice,
                             const std::string& userSUID)
{
    // A short-lived object with no requester and no reference-base client, so Base_NomTypeBase
    // read this way is always empty. Building it runs the migration, even if the name then proves
    // unknown.
    const TInfoConfig config(sqlRest, signer, secteur, exercice, userSUID, std::string());
    const foundation::PropertyDescriptor* property = StaticClass().FindProperty(name);
    if (property == nullptr) {
        throw foundation::Error("Propriété " + name + " inexistante");
    }
    return property->GetValue(config);
}

void TInfoConfig::Efface(const std::string& key)
{
    cache_.clear();
    // Filters on the name alone, so the key's rows go for every user, year and sector, not just
    // for this object's.
    fSQLRest.Execute("DELETE FROM " + data::TSQLRecord::SQLTableNameOf(TSQLConfig::StaticClass()) +
                     " WHERE Name=" + data::SqlPlaceholders::InlineText(key));
}

void TInfoConfig::MetAJourVersion()
{
    // A missing version counts as 0, and any other number ends the method before it changes
    // anything.
    if (GetValue(kCleVersion, ConfigScope::None, Value(0)).ToInt64() != 0) {
        return;
    }
    // Writes rows without a user for a chosen year, which the member SetValeur cannot do because
    // it takes the year from this object. It therefore has to empty the cache itself.
    const auto stocke = [this](const std::string& key, std::int64_t exercice, const Value& value) {
        cache_.clear();
        TSQLConfig::SetValeur(fSQLRest, fSigner, key, 0, exercice, std::string(), std::string(), value);
    };
    Efface("KELVRA.StatCerfa.ListeBorne");
    stocke("KELVRA.StatCerfa.ListeBorne", 2015, Value("0;80;150;400;800;1550;2500"));
    // Must come before both writes below: Efface ignores the year, so a call between them would
    // also remove the 2015 row just stored.
    Efface("KELVRA.StatCerfa.ListeCompte");
    stocke("KELVRA.StatCerfa.ListeCompte", 2015, Value("758111;758811;758821"));
    stocke("KELVRA.StatCerfa.ListeCompte", 2021, Value("754511;754521;754121"));
    for (const char* key : {"ExportVersBase.NomSecteurDestination", "ExportVersBase.NumSecteurDestination",
                            "ExportVersBase.SUIDBaseDestination", "BaseSpecifique.LirandelNational",
                            "Menu.Compta", "Menu.Fichier", "Menu.Groupe"}) {
        Efface(key);
    }
    // Read before the old key is erased, since its value moves to the new key. A stored 24 is
    // carried over as 24, and a base without the key gets 36.
    const Value duree =
        Value(GetValue("Structure.DureeConsentement", ConfigScope::None, Value(36)).ToInt64());
    Efface("Structure.DureeConsentement");
    stocke("RGPD.DureeConsentement", 2015, duree);
    for (const char* key : {"Base.DernierTestSquenceContinue", "Ecriture.Compte", "Ecriture.Ecriture",
                            "Ecriture.Plan", "Ecriture.PgcOfficiel", "Ecriture.PgcInterne",
                            "Ecriture.PgcAnalytique", "Ecriture.PgcAnalytiqueMode"}) {
        Efface(key);
    }
    // Stored last: if an earlier step raises, the version stays at 0 and the next object built on
    // the base starts the migration again.
    stocke(kCleVersion, 0, Value(1));
}

} // namespace ardela::session
