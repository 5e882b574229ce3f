#pragma once

#include "data/orm/sql_id.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_set.h"
#include "foundation/core/money.h"
#include "session/roles/attente_generation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ardela::foundation {
class TProgress;
class Value;
} // namespace ardela::foundation

namespace ardela::data {
class TPisteAuditDataset;
class TQDConnection;
class TQDMemoryTable;
class TQDSession;
class TSQLBatch;
class TSQLRest;
class TSQLSecteur;
class TSQLUtilisateurBase;
} // namespace ardela::data

namespace ardela::session {

class IBaseDroits;
class IBaseEtats;
class IBaseFichiers;
class IBaseNumerotation;
class IMoteurComptable;
class TClient_RestServiceArDeLa;
class TContexteComptable;
class TContexteComptableCustom;
class TContexteUtilisateur;
class TSettingBase;
using data::TID;

// The fields that an entry screen copies from the previous entry.
enum class TRecopie : std::uint8_t {
    TRLibelle,
    TRComptePoste,
    TRCompteTresorie,
    TRCompteAnalyt,
    TRMontant,
    TRInfoComple,
    TRPointage,
    TRDateValeur,
    TRDateOperation,
    TRReleve,
    TRNatureFormeDon
};
constexpr TRecopie LastMember(TRecopie)
{
    return TRecopie::TRNatureFormeDon;
}
using SetOfRecopieCompta = foundation::EnumSet<TRecopie>;

// What the accounting engines and screens ask of an open base: the store their entries go to
// with its audit trail, the working fiscal year and sector, the charts, the balances and the
// generation requests. `TBase` implements it under its own names; tests give a fake. The piece
// numbering and the files of the same base are roles of their own, reached from here.
class IBaseComptable {
public:
    virtual ~IBaseComptable() = default;

    // The accounting engine the bases ask (process-wide, given at start-up); nullptr when none.
    static void SetMoteurComptable(std::shared_ptr<IMoteurComptable> moteur);
    static IMoteurComptable* MoteurComptable();
    // The web portal where the piece folders are set up (process-wide, given at start-up).
    static void SetAdressePortail(std::string adresse);
    static const std::string& AdressePortailWeb();
    // The chooser of a sector that the bases ask when a record's sector is the user's choice
    // (process-wide, given at start-up; none: no choice is possible). It answers the sector's ID.
    using TDemandeSecteur = std::function<TID(IBaseComptable& Base, const std::string& description)>;
    static void SetDemandeSecteur(TDemandeSecteur demande);

    // The other roles of the same base.
    virtual IBaseNumerotation& Numerotation() = 0;
    virtual IBaseFichiers& Fichiers() = 0;
    virtual IBaseEtats& Etats() = 0;
    // What the rights check asks of the same base.
    virtual IBaseDroits& Autorisations() = 0;

    // The store and its audit trail.
    virtual data::TQDConnection& Connection() const = 0;
    virtual data::TSQLRest& RestClient() const = 0;
    virtual TClient_RestServiceArDeLa& Services() const = 0;
    // The session the base was opened in, with its server's address and the logon it carries.
    virtual data::TQDSession* Session() const = 0;
    virtual data::TPisteAuditDataset& PisteAuditDataset() = 0;
    // A system message in the trail of the current fiscal year, under the system user.
    virtual void PisteAuditMessageSystem(const std::string& Desc) = 0;
    // Sends the batch, its failure written to the audit trail; false then.
    virtual bool EnvoieBatchAvecPisteAudit(data::TSQLBatch& Batch, const std::string& What) = 0;
    // The clock of the base's events.
    virtual foundation::TDateTime Maintenant() const = 0;
    // The base is open and its working context set; false once it is closed.
    virtual bool Valide() const = 0;
    // The name the user knows the base by, and its title with the closing of the fiscal year
    // when there is one.
    virtual const std::string& NomBase() const = 0;
    virtual std::string Caption() const = 0;
    // The logon of the connection's user.
    virtual const std::string& NomUtilisateur() const = 0;
    // The key of a data-aware control in the GDPR display table: its data source's name less its
    // first two characters, "-", its field, in lower case.
    static std::string CleRGPD(const std::string& NomDataSource, const std::string& DataField);

    // The working context; the fiscal-year dates raise while no fiscal year is current.
    virtual TContexteUtilisateur& ContexteUtilisateur() const = 0;
    virtual TContexteComptable& ContexteComptable() const = 0;
    virtual TID AnneeExercice() const = 0;
    virtual foundation::TDateTime DebutExercice() const = 0;
    virtual foundation::TDateTime FinExercice() const = 0;
    virtual foundation::TDateTime DateFinPeriodeCloture() const = 0;
    virtual bool Cloturee() const = 0;
    virtual TID SecteurCourant() const = 0;
    virtual data::TSQLSecteur* Secteur() const = 0;
    virtual std::string SecteurCourantNom() const = 0;
    // A new record may go to the current sector: the base has one sector, or the current one is
    // above 1.
    virtual bool SecteurIsEditable() const = 0;
    // The name of the sector of that ID; empty when none.
    virtual std::string SecteurNameByID(TID ID) const = 0;
    virtual data::TSQLUtilisateurBase* Utilisateur() const = 0;
    virtual int TypeBaseNum() const = 0;
    // The bases of type 13 share their entries with a partner.
    bool UtiliseMutualisation() const { return TypeBaseNum() == 13; }
    // One request to the maker's central server per call: never cached.
    virtual bool IsMembreAssistance() const = 0;
    virtual SetOfRecopieCompta GetTypeRecopie(foundation::TTypeOperation operation) const = 0;
    virtual void SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value) = 0;

    // The reference base the charts come from.
    virtual TSettingBase* BaseParametrageServeur() = 0;
    virtual data::TSQLRest& RestBaseParametrage() = 0;
    // Its connection, opened on first use.
    virtual data::TQDConnection& ConnexionBaseParametrage() = 0;
    virtual std::string GetParametreBaseParametrage(const std::string& NomEcran,
                                                    const std::string& NomObjet) = 0;

    // The charts.
    virtual void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::string& Perso,
                                bool UseRef) = 0;
    virtual void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso) = 0;
    virtual void DecodeComptePO(const std::string& NumCpt, std::string& Officiel) = 0;
    virtual bool IsCotisation(const std::string& compte) = 0;
    virtual bool IsCotisation(const foundation::Value& compte) = 0;
    virtual bool IsNominatif(const std::string& compte) = 0;
    virtual bool IsNominatif(const foundation::Value& compte) = 0;
    virtual std::string IsLucratif(const std::string& compte) = 0;
    virtual std::string IsLucratif(const foundation::Value& compte) = 0;
    // The label of the analytic chart in the reference base; raises beyond its lines.
    virtual std::string getC_LABEL_PLAN_ANALYTIQUES(foundation::TPlanAnalytiques Value) = 0;
    // Read again at each call; the table of the previous call stays with whoever holds it.
    virtual std::shared_ptr<data::TQDMemoryTable> TableLienOfficielInterne() = 0;
    // Makes the user's copies of the charts of the working context unless they are there.
    virtual void ConstruitPlanPremiereUtilisation() = 0;
    // Asks the user for a new account of that analytic chart; its code, empty when cancelled.
    virtual std::string AjouteCompteAna(foundation::TPlanAnalytiques Value) = 0;

    // The balances of the working context, unless another context is given.
    virtual foundation::Money GetValuePI(const std::string& aFieldName, const std::string& aNumero,
                                         TContexteComptableCustom* aCtxt) = 0;
    virtual foundation::Money GetValuePO(const std::string& aFieldName, const std::string& aNumero,
                                         TContexteComptableCustom* aCtxt) = 0;
    virtual foundation::Money GetValuePOH(const std::string& aFieldName, const std::string& aNumero,
                                          TContexteComptableCustom* vCtxt) = 0;
    foundation::Money GetValuePI(const std::string& aFieldName, const std::string& aNumero)
    {
        return GetValuePI(aFieldName, aNumero, nullptr);
    }
    foundation::Money GetValuePO(const std::string& aFieldName, const std::string& aNumero)
    {
        return GetValuePO(aFieldName, aNumero, nullptr);
    }
    foundation::Money GetValuePOH(const std::string& aFieldName, const std::string& aNumero)
    {
        return GetValuePOH(aFieldName, aNumero, nullptr);
    }

    // The generation requests of ledger lines.
    virtual foundation::TNiveauErreur
    LanceGeneration(foundation::TTypeGeneration TypeGeneration, foundation::TPeriodeGeneration TypePeriode,
                    int Exercice, foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode,
                    TID IDUtilisateur, const std::string& ListeSecteur, bool GenerationForce,
                    foundation::TGEOption DateOption, const TAttenteGeneration& Attente = {}) = 0;
    virtual std::string GetDerniereGenerationFiltreEcriture(const std::string& Prefix) = 0;
    // The request of the last LanceGeneration of this base; 0 before the first.
    virtual TID IDDerniereGeneration() const = 0;
    // The balances of the official and internal charts of the working context, made on first
    // read; a caller keeps the table it got whatever is read or rebuilt afterwards.
    virtual std::shared_ptr<data::TQDMemoryTable> TableBalancePO() = 0;
    virtual std::shared_ptr<data::TQDMemoryTable> TableBalancePI() = 0;
    virtual void ResetTableBalances(foundation::TProgress* aProgress) = 0;
    // The last generation of the working context: its state as a caption, and the share of the
    // fiscal year it covers.
    virtual std::string GetLibelleDerniereGeneration(bool Cloturee, bool aTextExtended) = 0;
    virtual double GetPourcentageDerniereGeneration() = 0;
    // The caption of a batch line: the title of the account in the official chart, then the
    // member's name and ID; format 1 also names a member not found.
    virtual std::string GetLibelleBordereaux(int TypeFormat, const std::string& Compte, TID Adherent) = 0;
};

// The account, trimmed, is one of the income statement (classes 6 and 7).
bool IsCompteResultat(const std::string& compte);

} // namespace ardela::session
