#pragma once

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_set.h"
#include "foundation/core/error.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/verif_droit.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/signature_service_ardela.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TQDSession;
class TQDCustomDataSet;
class TSQLBatch;
} // namespace ardela::data

namespace ardela::session {

class TSettingBase;

// An error of the open base.
class EBase : public foundation::Error {
public:
    using Error::Error;
};

// The settings of every open base, given at start-up: the connection key that the server also
// knows (the key of the passwords saved in the server list too), the support address of the
// message of a failed opening, and the association's mail domain on which, beside the maker's,
// sender aliases may be used, with the maker's name that the alias message gives.
struct TReglagesBase {
    std::string CleConnexion; // never logged nor shown
    std::string AdresseAssistance;
    std::string DomaineCourrielAssociation;
    std::string NomEditeur;
};

// The central mail relay of the maker's service server, the support address as sender.
class IEnvoiMailAssistance {
public:
    virtual ~IEnvoiMailAssistance() = default;
    // Raises when the mail cannot be sent.
    virtual void EnvoiMailDepuisAssistance(const std::string& Sujet, const std::string& Corps,
                                           const std::string& Destinataire, bool HTML) = 0;
};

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

// The header values of a backup archive, by section and key, as the archive reader gives them.
struct TEnteteSauvegarde {
    std::map<std::string, std::string> Information;
    std::map<std::string, std::string> Logiciel;
};

// The open base: the one association database that a main window works on, with its
// connection, its user and accounting contexts, the client of the server's services and the
// companions it makes on first use. Screens and engines use it without owning it. Main thread
// only.
class TBase : public IBaseDroits {
public:
    using TClock = std::function<foundation::TDateTime()>;

    // Connects the base DBName of the session; Titre is the title the user knows it by. A
    // failure is shown to the user and raised as EBase: there is no half-open base.
    TBase(const std::string& DBName, const std::string& Titre, data::TQDSession& Session);
    ~TBase() override;
    TBase(const TBase&) = delete;
    TBase& operator=(const TBase&) = delete;

    // Process-wide; set at start-up.
    static void SetReglages(TReglagesBase reglages);
    static const TReglagesBase& Reglages();

    // Completes the opening once the working context is set: the login event, the default
    // analytic accounts of the fiscal year. Always true.
    bool OuvreBase();
    // Ends the work on the base and releases the companions; safe to call again.
    virtual void FermeBase();
    // Switches the working context to that fiscal year and sector.
    void MetAJourContexteAndCo(TID aExerciceID, TID aSecteurID, bool FaireContexteInit,
                               foundation::TProgress* p);
    void ChargeInfo();
    void DechargeInfo();
    // Drops the audit-trail writer, so that the next use makes one for the new fiscal year.
    void PrepareCreateNewExercice(foundation::TDateTime ADebutExercice, foundation::TDateTime AFinExercice);

    void InitTypeDeRecopie();
    SetOfRecopieCompta GetTypeRecopie(foundation::TTypeOperation operation) const;
    void SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value);

    // The parts the base is made of.
    data::TQDConnection& Connection() const { return *FConnexion; }
    // For a holder that keeps the connection past the base (with GardeConnection set).
    std::shared_ptr<data::TQDConnection> ConnectionPartagee() const { return FConnexion; }
    data::TSQLRest& RestClient() const;
    TClient_RestServiceArDeLa& Services() const { return *FServices; }
    TContexteUtilisateur& ContexteUtilisateur() const { return *FContexteUtilisateur; }
    TContexteComptable& ContexteComptable() const { return *FContexteComptable; }
    data::TQDSession* Session() const { return fSession; }
    // The audit-trail writer of the current fiscal year, made on first use; it lives until the
    // base is closed or a new fiscal year is prepared.
    data::TPisteAuditDataset& PisteAuditDataset();
    // A system message in the trail of the current fiscal year, under the system user.
    void PisteAuditMessageSystem(const std::string& Desc);
    // The reference base "BP" of the base's server with its cache, opened on first use and kept
    // until the base is closed; none while the base is not valid. A local server without a
    // reference base gets one made from the shipped data.
    TSettingBase* BaseParametrageServeur();

    // What the rights check asks of the base.
    const TSQLDroitsSecteur& Droits() override { return FContexteUtilisateur->Droits(); }
    bool GetDoubleIndentification() override;
    data::TPisteAudit* PisteAudit() override { return &PisteAuditDataset(); }

    // The working context.
    int TypeBaseNum() const { return FTypeBase; }
    const std::string& NomBase() const { return FNomBase; }
    void SetNomBase(const std::string& value) { FNomBase = value; }
    bool AutoriserCompteNonOfficiel() const { return FAutoriserCompteNonOfficiel; }
    void SetAutoriserCompteNonOfficiel(bool value) { FAutoriserCompteNonOfficiel = value; }
    const std::string& VersionExe() const { return FVersionExe; }
    bool Valide() const { return FValide; }
    const std::string& NomUtilisateur() const { return FNomUtilisateur; }
    bool GardeConnection() const { return FGardeConnection; }
    void SetGardeConnection(bool value) { FGardeConnection = value; }
    bool ForceDroit() const { return fForceDroit; }
    void SetForceDroit(bool value) { fForceDroit = value; }
    bool ModeDeveloppeurEcranEtat() const { return fModeDeveloppeurEcranEtat; }
    void SetModeDeveloppeurEcranEtat(bool value) { fModeDeveloppeurEcranEtat = value; }
    bool DoubleIndentification() const { return fDoubleIndentification; }
    void SetDoubleIndentification(bool value) { fDoubleIndentification = value; }
    TID IDDerniereGeneration() const { return fIDDerniereGeneration; }

    TID AnneeExercice() const { return FContexteUtilisateur->ExerciceID(); }
    // The fiscal-year accessors raise EBase while no fiscal year is current.
    foundation::TDateTime DebutExercice() const;
    foundation::TDateTime FinExercice() const;
    bool IsExerciceCivile() const;
    bool Cloturee() const;
    foundation::TDateTime DateFinPeriodeCloture() const;
    TID SecteurCourant() const { return FContexteUtilisateur->SecteurID(); }
    data::TSQLSecteur* Secteur() const { return FContexteUtilisateur->Secteur(); }
    std::string SecteurCourantNom() const;
    bool SecteurIsEditable() const;
    int SecteurNombre() const;
    std::string SecteurNameByID(TID ID) const;
    data::TSQLUtilisateurBase* Utilisateur() const { return FContexteUtilisateur->Utilisateur(); }
    bool UserIsAdmin() const;
    bool UtiliseMutualisation() const { return FTypeBase == 13; }
    // One request to the maker's central server per call: never cached.
    bool IsMembreAssistance() const;
    // The title, with the closing of the fiscal year when there is one.
    std::string Caption() const;
    // The connection's password, in its hashed form only: the clear password is never handed out.
    std::string GetMotPasse(const std::string& Utilisateur) const;

    // The tables of the base, or only those of the groups that the user's rights in the
    // current sector allow (and that the base has).
    void OnListeTableBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste,
                          bool CheckAutorisation);
    void OnListeViewBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste);

    // Identity checks. The mails go through the relay given here (not owned); without one, a
    // check that must mail raises.
    void SetEnvoiMail(IEnvoiMailAssistance* envoi) { envoiMail_ = envoi; }
    bool AutoriseUtilisationAliasPourMailing(const std::string& Alias);
    // Shows the GDPR information screen through `Affiche` when it was last shown more than 24
    // whole hours ago, and records the time.
    void AfficherEcranRGPD(const std::function<void(TBase&)>& Affiche);
    // The key of a data-aware control in the GDPR display table: its data source's name less its
    // first two characters, "-", its field, in lower case.
    static std::string CleRGPD(const std::string& NomDataSource, const std::string& DataField);
    // The colour of a field of that GDPR class; none for a field neither nominative nor mandatory.
    static std::optional<std::uint32_t> CouleurRGPD(bool IsNominative, bool IsObligatoire,
                                                    const data::TSQLUtilisateurBase* Utilisateur);

    // Identity and maintenance.
    // The base's GUID, kept in its file store, made there on first reading; empty when the base
    // has none.
    std::string GUID();
    // Writes a new identity file; the GUID already read stays until the base is closed.
    void ResetGUID();
    // Whether an archive's header is of that type: backups also take the older forms.
    static bool CheckSauvegardeType(const TEnteteSauvegarde& Entete, const std::string& aType,
                                    std::string& VersionFichier, std::string& NomBase);
    static bool CheckSauvegardeType(const TEnteteSauvegarde& Entete, const std::string& aType);
    // A transfer file into its table of the base (CSV or JSON by its extension), and a table of
    // the base to a JSON transfer file, by the table tools.
    void ImportTable(const std::string& NomFichier, bool VideTable, bool ForceID, data::TSQLBatch* aBatch);
    void ExportJsonTable(const std::string& NomTable, const std::string& NomFichier);
    bool EffaceTable(const data::ClassDescriptor& TableClass);
    // Rewrites every row of the table through the ORM, all or nothing where the base carries
    // transactions. True when every row was written back.
    bool RefreshTable(const data::ClassDescriptor& TableClass, foundation::TProgress* p);
    // Rewrites the chart tables of the model (not the users).
    void ResetBase(foundation::TProgress* p);
    bool IsBaseVide() const;
    static bool IsValidBaseName(const std::string& aName);
    bool isDemoBase() const;
    static bool IsValideV9(const std::string& Version);
    static bool IsValideMajToV9(const std::string& Version);
    bool IsValideV9() const { return IsValideV9(FVersionExe); }
    bool IsValideMajToV9() const { return IsValideMajToV9(FVersionExe); }
    // Fills what an import left Null; a creation or change date left Null becomes the time of
    // the call. Empty field names are skipped.
    void NettoieFamille(data::TQDCustomDataSet& Famille, const std::string& CNumero,
                        const std::string& CASupprimer, const std::string& CClasserSous,
                        const std::string& CDateCreation, const std::string& CDateCreationFiche,
                        const std::string& CDateModification) const;
    void NettoiePersonne(data::TQDCustomDataSet& Personne, const std::string& CNumero,
                         const std::string& CFamille, const std::string& Cnom,
                         const std::string& CAdresseFamille, const std::string& CMembreAC,
                         const std::string& CCerfafamille, const std::string& CASupprimer,
                         const std::string& CDateCreation, const std::string& CDateCreationFiche,
                         const std::string& CDateModification, const std::string& CPasRecuFiscaux) const;

    // Every person who takes the family's address gets the address, telephone, sector and
    // routing of his family again; all the persons or none.
    void ReinitInfoPersFromFam(foundation::TProgress* Progress);

    // The clock of the base's events (default: the machine's).
    void SetClock(TClock clock) { FClock = std::move(clock); }
    foundation::TDateTime Maintenant() const;

private:
    enum class TResultatCode { Bon, Annule, Epuise };

    void InitCreate(const std::string& Titre);
    void AfterCreate();
    // Whether the reference base allows accounts outside the official chart for the base type.
    void LoadAutoriserCompteNonOfficiel();
    const data::TSQLExercices& ExerciceCourant() const;
    // Mails the code, then asks for it up to five times.
    TResultatCode DemandeCode(std::uint32_t Code, const std::string& Sujet, const std::string& Corps,
                              const std::string& Destinataire, const std::string& Titre,
                              const std::string& Invite);
    IEnvoiMailAssistance& EnvoiMail() const;
    void NettoieDates(data::TQDCustomDataSet& DataSet, const std::string& CDateCreation,
                      const std::string& CDateCreationFiche, const std::string& CDateModification,
                      foundation::TDateTime Quand) const;

    int FTypeBase = -1;
    std::string FNomBase;
    bool FAutoriserCompteNonOfficiel = false;
    std::string FVersionExe;
    bool FValide = false;
    std::string FNomUtilisateur;
    SetOfRecopieCompta FTypeRecopieRecette;
    SetOfRecopieCompta FTypeRecopieDepense;
    SetOfRecopieCompta FTypeRecopieVirement;
    SetOfRecopieCompta FTypeRecopieMultiLigneEdit;
    SetOfRecopieCompta FTypeRecopieMultiLigne;
    bool FGardeConnection = false;
    std::string FGuid;
    data::TQDSession* fSession = nullptr;
    bool fForceDroit = false;
    bool fModeDeveloppeurEcranEtat = false;
    bool fDoubleIndentification = false;
    // Five wrong codes lock the second identification for as long as the base stays open.
    bool doubleIdentificationBloquee_ = false;
    TID fIDDerniereGeneration = 0;
    TClock FClock;
    IEnvoiMailAssistance* envoiMail_ = nullptr;
    std::shared_ptr<const data::TSQLArDeLaModel> model_;

    // Declared in the order they depend on each other, so that each goes before what it uses.
    std::shared_ptr<data::TQDConnection> FConnexion;
    std::unique_ptr<TClient_RestServiceArDeLa> FServices;
    std::unique_ptr<TSignatureServiceArDeLa> signer_;
    std::unique_ptr<TContexteUtilisateur> FContexteUtilisateur;
    std::unique_ptr<TContexteComptable> FContexteComptable;
    std::unique_ptr<data::TPisteAuditDataset> FPisteAudit;
    std::unique_ptr<data::TQDConnection> connexionBP_;
    std::unique_ptr<TSettingBase> FBaseParametrageServeur;
};

} // namespace ardela::session
