#pragma once

#include "foundation/core/value.h"
#include "foundation/descriptors/descriptor.h"
#include "session/config/config_keys.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// The typed settings of one user in one fiscal year over the `Config` table. The sector of the
// settings is always 0. Each scope chain that was read is kept for the object's life, and every
// write through it forgets what was kept, so that reads after a write see it. Reads and writes
// that cannot reach the base raise; only a missing key gives the default.
class TInfoConfig : public foundation::Persistent {
    ARDELA_PERSISTENT(TInfoConfig, foundation::Persistent)

public:
    // Runs the migration of the table's contents. The sector is accepted and not kept. The
    // clients and the signer are not owned; the reference-base client may be nullptr.
    TInfoConfig(data::TSQLRest& sqlRest, data::ISignatureService& signer, std::int64_t secteur,
                std::int64_t exercice, std::string userSUID, std::string demandeur,
                data::TSQLRest* sqlRestBaseParamServeur = nullptr);
    TInfoConfig(const TInfoConfig&) = delete;
    TInfoConfig& operator=(const TInfoConfig&) = delete;

    const std::string& UserSUID() const { return fUserSUID; }
    std::int64_t Exercice() const { return fExercice; }
    std::int64_t Secteur() const { return fSecteur; }

    // A key read or written with a scope of this object's user and fiscal year.
    foundation::Value GetValue(const std::string& key, ConfigScope scope, const foundation::Value& def) const;
    bool SetValeur(const std::string& key, ConfigScope scope, const std::string& demandeur,
                   const foundation::Value& value);

    // A property of the catalogue, converted to its type; raises for a read-only one on write.
    foundation::Value Lit(const ConfigKey& key) const;
    void Ecrit(const ConfigKey& key, const foundation::Value& value);
    std::string Texte(const std::string& property) const;
    std::int64_t Entier(const std::string& property) const;
    bool Booleen(const std::string& property) const;
    foundation::TDateTime DateHeure(const std::string& property) const;
    void SetTexte(const std::string& property, const std::string& value);
    void SetEntier(const std::string& property, std::int64_t value);
    void SetBooleen(const std::string& property, bool value);
    void SetDateHeure(const std::string& property, foundation::TDateTime value);

    std::string Base_SUID() const { return Texte("Base_SUID"); }
    std::string Base_Titre() const { return Texte("Base_Titre"); }
    std::int64_t Base_TypeBase() const { return Entier("Base_TypeBase"); }
    std::string Base_Version() const { return Texte("Base_Version"); }
    // `Nom` of the base type in the reference base; empty without its client or its row.
    std::string Base_NomTypeBase() const;
    std::string Base_SIREN() const { return Texte("Base_SIREN"); }
    std::string NF203_CategorieProduit() const { return Texte("NF203_CategorieProduit"); }
    std::string NF203_NumeroCertificat() const { return Texte("NF203_NumeroCertificat"); }
    std::string Immo_Etat() const { return Texte("Immo_Etat"); }
    std::string AmortTableau_Etat() const { return Texte("AmortTableau_Etat"); }
    std::int64_t Compta_Devis_NumeroMax() const { return Entier("Compta_Devis_NumeroMax"); }
    void SetCompta_Devis_NumeroMax(std::int64_t value) { SetEntier("Compta_Devis_NumeroMax", value); }
    // The internal chart may be changed except on bases of type 13.
    bool PlanInterne_Modifiable() const { return Base_TypeBase() != 13; }

    // The VAT accounts: the user's for the fiscal year, else the base's, else the defaults.
    std::unique_ptr<TTVAConfig> TVAConfig() const;
    void SetTVAConfig(const TTVAConfig& value);

    // The text of any key read with no scope; empty by default.
    std::string GetDirect(const std::string& key) const;
    // Appends the alias to the ";" list of the base's aliases unless it already occurs in it.
    void AddAlias(const std::string& alias);
    bool isScriptPasse(const std::string& script) const;
    void setScriptPasse(const std::string& script, bool done);
    bool Compta_ParamEcran(const std::string& ecran, const std::string& option, bool def) const;
    void setCompta_ParamEcran(const std::string& ecran, const std::string& option, bool value);

    // The published property of that name of a `TInfoConfig` for that user and fiscal year;
    // raises for a name that is none.
    static foundation::Value GetValeur(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                                       const std::string& name, std::int64_t secteur, std::int64_t exercice,
                                       const std::string& userSUID);

    // Brings the table's contents to the current version; nothing when it is already there.
    void MetAJourVersion();

private:
    std::pair<std::string, std::int64_t> Portee(ConfigScope scope) const;
    std::string Demandeur(ConfigRequester requester) const;
    void Efface(const std::string& key);

    data::TSQLRest& fSQLRest;
    data::ISignatureService& fSigner;
    data::TSQLRest* fSQLRestBaseParamServeur;
    std::string fUserSUID;
    std::int64_t fExercice;
    std::int64_t fSecteur = 0;
    std::string fDemandeur;
    // (key, user, fiscal year) of a chain read: the value found, Null when none
    mutable std::map<std::tuple<std::string, std::string, std::int64_t>, foundation::Value> cache_;
};

} // namespace ardela::session
