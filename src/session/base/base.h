#pragma once

#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "session/roles/role_numerotation.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class ClassDescriptor;
class TBloqueFile;
class TDiskFileProvider;
class TFileProvider;
class Value;
} // namespace ardela::foundation

namespace ardela::data {
class TPisteAudit;
class TPisteAuditDataset;
class TQDConnection;
class TQDConnectionCustom;
class TQDCustomDataSet;
class TQDFileProvider;
class TQDMemoryTable;
class TQDSession;
class TQDVue;
class TSauvegardeSQL;
class TSQLArDeLaModel;
class TSQLBatch;
class TSQLDroitsSecteur;
class TSQLExercices;
class TSQLRest;
class TSQLSecteur;
class TSQLUtilisateurBase;
struct TContexteErreurSystem;
struct TCourrielAssistance;
} // namespace ardela::data

namespace ardela::session {

class IEnvoiMailAssistance;
class IMoteurComptable;
class TArgumentSQL;
class TClient_RestServiceArDeLa;
class TComptesLucratifList;
class TContexteComptable;
class TContexteComptableCustom;
class TContexteUtilisateur;
class TDiskServeurEtatProvider;
class TInfoConfig;
class TReportBase;
class TScriptBase;
class TSettingBase;
class TSignatureServiceArDeLa;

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

// The header values of a backup archive, by section and key, as the archive reader gives them.
struct TEnteteSauvegarde {
    std::map<std::string, std::string> Information;
    std::map<std::string, std::string> Logiciel;
};

// The open base: the one association database that a main window works on, with its
// connection, its user and accounting contexts, the client of the server's services and the
// companions it makes on first use. Screens and engines use it without owning it. Main thread
// only.
class TBase : public IBaseDroits,
              public IBaseComptable,
              public IBaseNumerotation,
              public IBaseFichiers,
              public IBaseEtats {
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
    // The sign of life of the user's session in the server's registry of connected users, which
    // closes a session silent for 32 minutes: sent at the opening, then at least every
    // kIntervalleVivantMs; the session's end is sent by FermeBase. A failure is logged, never
    // raised: the work goes on and the next sign of life tries again.
    static constexpr int kIntervalleVivantMs = 5 * 60 * 1000;
    void SignaleVivant();
    TID IdConnectee() const;
    // Switches the working context to that fiscal year and sector.
    void MetAJourContexteAndCo(TID aExerciceID, TID aSecteurID, bool FaireContexteInit,
                               foundation::TProgress* p);
    void ChargeInfo();
    void DechargeInfo();
    // Drops the audit-trail writer, so that the next use makes one for the new fiscal year.
    void PrepareCreateNewExercice(foundation::TDateTime ADebutExercice, foundation::TDateTime AFinExercice);

    void InitTypeDeRecopie();
    SetOfRecopieCompta GetTypeRecopie(foundation::TTypeOperation operation) const override;
    void SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value) override;

    // The roles of the base.
    IBaseNumerotation& Numerotation() override { return *this; }
    IBaseFichiers& Fichiers() override { return *this; }
    IBaseEtats& Etats() override { return *this; }
    IBaseDroits& Autorisations() override { return *this; }

    // The parts the base is made of.
    data::TQDConnection& Connection() const override;
    // For a holder that keeps the connection past the base (with GardeConnection set).
    std::shared_ptr<data::TQDConnection> ConnectionPartagee() const;
    data::TSQLRest& RestClient() const override;
    TClient_RestServiceArDeLa& Services() const override;
    TContexteUtilisateur& ContexteUtilisateur() const override;
    TContexteComptable& ContexteComptable() const override;
    data::TQDSession* Session() const override;
    // The audit-trail writer of the current fiscal year, made on first use; it lives until the
    // base is closed or a new fiscal year is prepared.
    data::TPisteAuditDataset& PisteAuditDataset() override;
    // A system message in the trail of the current fiscal year, under the system user.
    void PisteAuditMessageSystem(const std::string& Desc) override;
    // The reference base "BP" of the base's server with its cache, opened on first use and kept
    // until the base is closed; none while the base is not valid. A local server without a
    // reference base gets one made from the shipped data.
    TSettingBase* BaseParametrageServeur() override;
    // The client of that reference base, for the engines that read its model charts; raises
    // while the base is not valid.
    data::TSQLRest& RestBaseParametrage() override;
    // The reference base's connection, opened on first use.
    data::TQDConnection& ConnexionBaseParametrage() override;

    // What the rights check asks of the base.
    const data::TSQLDroitsSecteur& Droits() override;
    bool GetDoubleIndentification() override;
    data::TPisteAudit* PisteAudit() override;

    // The working context.
    int TypeBaseNum() const override;
    const std::string& NomBase() const override;
    void SetNomBase(const std::string& value);
    bool AutoriserCompteNonOfficiel() const;
    void SetAutoriserCompteNonOfficiel(bool value);
    const std::string& VersionExe() const;
    bool Valide() const override;
    const std::string& NomUtilisateur() const override;
    bool GardeConnection() const;
    void SetGardeConnection(bool value);
    bool ForceDroit() const;
    void SetForceDroit(bool value);
    bool ModeDeveloppeurEcranEtat() const override;
    void SetModeDeveloppeurEcranEtat(bool value) override;
    TParametresImpression& ParametresImpression() override;
    bool DoubleIndentification() const;
    void SetDoubleIndentification(bool value);
    TID IDDerniereGeneration() const override;

    TID AnneeExercice() const override;
    // The fiscal-year accessors raise EBase while no fiscal year is current.
    foundation::TDateTime DebutExercice() const override;
    foundation::TDateTime FinExercice() const override;
    bool IsExerciceCivile() const;
    bool Cloturee() const override;
    foundation::TDateTime DateFinPeriodeCloture() const override;
    TID SecteurCourant() const override;
    data::TSQLSecteur* Secteur() const override;
    std::string SecteurCourantNom() const override;
    bool SecteurIsEditable() const override;
    // The sector of a new accounting record: the configured default sector, else the current
    // one above 1, else 1 on a base of one sector, else the user's choice through the chooser
    // given at start-up (`IBaseComptable::SetDemandeSecteur`; -1: none chosen). An empty
    // description asks "Sur quel secteur voulez-vous l'attribuer ?".
    TID SecteurAskToUser(const std::string& aDesc);
    int SecteurNombre() const;
    std::string SecteurNameByID(TID ID) const override;
    data::TSQLUtilisateurBase* Utilisateur() const override;
    bool UserIsAdmin() const;
    // One request to the maker's central server per call: never cached.
    bool IsMembreAssistance() const override;
    // The title, with the closing of the fiscal year when there is one.
    std::string Caption() const override;
    // The connection's password, in its hashed form only: the clear password is never handed out.
    std::string GetMotPasse(const std::string& Utilisateur) const;

    // The tables of the base, or only those of the groups that the user's rights in the
    // current sector allow (and that the base has).
    void OnListeTableBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste,
                          bool CheckAutorisation);
    void OnListeViewBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste);

    // Identity checks. The mails go through the relay given here (not owned); without one, a
    // check that must mail raises.
    void SetEnvoiMail(IEnvoiMailAssistance* envoi);
    bool AutoriseUtilisationAliasPourMailing(const std::string& Alias);
    // Shows the GDPR information screen through `Affiche` when it was last shown more than 24
    // whole hours ago, and records the time.
    void AfficherEcranRGPD(const std::function<void(IBaseComptable&)>& Affiche);
    // The colour of a field of that GDPR class; none for a field neither nominative nor mandatory.
    static std::optional<std::uint32_t> CouleurRGPD(bool IsNominative, bool IsObligatoire,
                                                    const data::TSQLUtilisateurBase* Utilisateur);
    // The colour of the field of that key for the user, as the GDPR display table of the
    // reference base and of this base classes it.
    std::optional<std::uint32_t> CouleurRGPD(const std::string& Cle);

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
    // The same read from an archive file; a file that is not a readable archive answers false.
    static bool CheckSauvegardeType(const std::string& Fichier, const std::string& aType,
                                    std::string& VersionFichier, std::string& NomBase);
    static bool CheckSauvegardeType(const std::string& Fichier, const std::string& aType,
                                    std::string& VersionFichier);
    static bool CheckSauvegardeType(const std::string& Fichier, const std::string& aType);
    // The identity stored in a backup archive; empty when the archive holds none.
    static std::string GUIDFromBackup(const std::string& FileName);
    std::unique_ptr<data::TSauvegardeSQL>
    CreateSauvegardeObj(const std::string& Fichier, const std::string& VPassword, const std::string& NomBase,
                        foundation::TProgressEvent ProgressEvent) override;
    // A transfer file into its table of the base (CSV or JSON by its extension), and a table of
    // the base to a JSON transfer file, by the table tools.
    void ImportTable(const std::string& NomFichier, bool VideTable, bool ForceID, data::TSQLBatch* aBatch);
    void ExportJsonTable(const std::string& NomTable, const std::string& NomFichier);
    bool EffaceTable(const foundation::ClassDescriptor& TableClass);
    // Rewrites every row of the table through the ORM, all or nothing where the base carries
    // transactions. True when every row was written back.
    bool RefreshTable(const foundation::ClassDescriptor& TableClass, foundation::TProgress* p);
    // Rewrites the chart tables of the model (not the users).
    void ResetBase(foundation::TProgress* p);
    bool IsBaseVide() const;
    static bool IsValidBaseName(const std::string& aName);
    bool isDemoBase() const;
    static bool IsValideV9(const std::string& Version);
    static bool IsValideMajToV9(const std::string& Version);
    bool IsValideV9() const;
    bool IsValideMajToV9() const;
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

    // ---- The configuration of the base, its files and the reference-base queries ----
    // The per-base configuration of the user and the fiscal year of the working context, made
    // on first use and kept until the working context changes.
    TInfoConfig& InfoConfig() override;
    // The base type from "Base.TypeBase" (-1 when the key is missing).
    void LoadTypeBase();
    // Asks the server to mail a backup of the base to the user, and records the request.
    void SendSauvegarde();
    // The INFORMATION section of a backup archive's header, in the order of its keys.
    std::vector<std::pair<std::string, std::string>> InformationSauvegarde(const std::string& NomBase);
    // The legal names of a base of type 13; any other type raises.
    void GetInfoLegal(std::string& Paroisse, std::string& Consistoire, std::string& Region,
                      std::string& NumeroParoisse);
    std::string NomParoisse();
    std::string NumeroParoisse();
    // The file of the base's file store as a sectioned document, read once and kept. With
    // isUserFile, the user's own copy is laid over it (not for "Administrateur"); the overlaid
    // and the plain documents are kept apart. Freeing one from outside drops it from the cache.
    foundation::TBloqueFile& Bloquefile(const std::string& FileName, bool isUserFile) override;
    // Drops a cached document: the next request reads the file again.
    void LibereBloquefile(const foundation::TBloqueFile& Document) override;
    // The user's own file store, folder "USERS/" + logon, made on first use.
    data::TQDFileProvider& UserFile() override;
    // The lines of a file of the base's file store; false, and the list empty, when it is missing.
    bool LoadFromFile(std::vector<std::string>& StringList, const std::string& Fichier) override;
    // The folders the user last chose on this computer; the desktop when none is stored.
    std::string CheminExportDefault() override;
    void SetCheminExportDefault(const std::string& value) override;
    std::string CheminImportDefault() override;
    void SetCheminImportDefault(const std::string& value) override;
    std::string CheminRequeteSQLDefault() override;
    void SetCheminRequeteSQLDefault(const std::string& value) override;
    // The file holding the identity of this computer (default /etc/machine-id).
    void SetFichierIdentifiantMachine(std::string fichier);
    // The user's report templates of this base, in the user-data folder "Etats/" + the base's
    // name; a base name that is not a plain folder name is refused.
    std::unique_ptr<foundation::TDiskFileProvider> ExtractReportUser() override;
    static std::string DossierEtatsUtilisateur(const std::string& DBName);
    // The report templates of the reference base, read-only, for this user; the caller owns it.
    std::unique_ptr<TDiskServeurEtatProvider> ExtractReportDefautServeur() override;
    // The report module and the script engine of the base, made on first use and kept until
    // the base is closed.
    TReportBase& Report() override;
    void FreeReport() override;
    TScriptBase& Script() override;
    std::unique_ptr<TReportBase> CreateReport(bool ForceCompression) override;
    // What a report dataset reads: its SQL with its clauses, read-only, on this base.
    std::unique_ptr<data::TQDMemoryTable> OnGetDataSet(const std::string& SQL, const std::string& WhereClause,
                                                       const std::string& OrderClause,
                                                       std::string& SQLFinal) override;
    bool ScriptAlreadyRun(const std::string& ScriptName) override;
    void ScriptStoreRun(const std::string& ScriptName, bool Value) override;
    // Named queries of the reference base run on this base: the arguments are the program's
    // own SQL pieces and numbers, every other value a bound parameter.
    std::unique_ptr<data::TQDMemoryTable>
    CreateMemoryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                   const std::vector<foundation::Value>& Params) override;
    std::unique_ptr<data::TQDCustomDataSet>
    CreateQueryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                  const std::vector<foundation::Value>& Params) override;
    // Read-only.
    std::unique_ptr<data::TQDVue> CreateViewBP(const std::string& NomRequette,
                                               const std::vector<TArgumentSQL>& Args,
                                               const std::vector<foundation::Value>& Params) override;
    // The text file of the reference base for the base type; an error is shown to the user and
    // gives an empty text.
    std::string GetTextBP(const std::string& NomTexte) override;
    // Sends the batch on this base, its failure written to the audit trail; false then.
    bool EnvoieBatchAvecPisteAudit(data::TSQLBatch& Batch, const std::string& What) override;
    foundation::Value ValueFromSQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                                     const std::vector<foundation::Value>& Params,
                                     const foundation::Value& Default) override;

    // The clock of the base's events (default: the machine's).
    void SetClock(TClock clock);
    foundation::TDateTime Maintenant() const override;

    // Accounts, piece numbering, balances and generation requests (base_comptes.cpp,
    // base_pieces.cpp, base_soldes.cpp).

    // A where-clause that the program built itself (the contexts' and the requests' builders):
    // text from a person, a file or a base never becomes one.
    class TClauseProgramme {
    public:
        static TClauseProgramme Programme(std::string clause) { return TClauseProgramme(std::move(clause)); }
        const std::string& Texte() const { return texte_; }

    private:
        explicit TClauseProgramme(std::string clause) : texte_(std::move(clause)) {}
        std::string texte_;
    };

    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::string& Perso,
                        bool UseRef) override;
    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso) override;
    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel) override;
    std::string EncodeCompte(const std::string& Officiel, std::int64_t Perso) const;
    int TaillecompteOffi() const;
    int TailleComptePers() const;
    int TaillecompteAnal() const;
    int TailleCompte() const;
    std::string GetCompteDefaut(foundation::TCompteDefaut index);
    // Both updates in one transaction: never two default accounts of a kind, nor none halfway.
    void SetCompteDefaut(foundation::TCompteDefaut index, const std::string& Value);
    static foundation::TCompteDefaut GetTypeCompteDefaut(const std::string& numero);
    bool InitialiseCompteDefautTiers();
    bool JournauxAvecTiers();
    const std::vector<std::string>& ListeCompteCotisation();
    const std::vector<std::string>& ListeCompteNominatif();
    bool IsCotisation(const std::string& compte) override;
    bool IsCotisation(const foundation::Value& compte) override;
    bool IsNominatif(const std::string& compte) override;
    bool IsNominatif(const foundation::Value& compte) override;
    std::string FindComptePlanSimple(const std::string& numero);
    bool IsCompteCredit(const std::string& numero);
    void CalculTotalDebitCredit(const TClauseProgramme& ClauseWhere, foundation::Money& TotalDebit,
                                foundation::Money& TotalCredit);
    std::string AjouteCompteAna(foundation::TPlanAnalytiques Value) override;
    static std::string GetFichierPlanAnalytiqueTree(foundation::TPlanAnalytiques Plan);
    // The label of the analytic chart in the reference base; raises beyond its lines.
    std::string getC_LABEL_PLAN_ANALYTIQUES(foundation::TPlanAnalytiques Value) override;
    // The lucrative-activity accounts, read once from the reference base.
    TComptesLucratifList& ListeComptesLucratifs();
    std::string IsLucratif(const std::string& compte) override;
    std::string IsLucratif(const foundation::Value& compte) override;
    // The reference base the base reads its settings from, until its companion holds it.
    // The text of a setting without property of the reference base, for the base type.
    std::string GetParametreBaseParametrage(const std::string& NomEcran,
                                            const std::string& NomObjet) override;
    void ConstruitPlanPremiereUtilisation() override;

    std::string GetPrefixePiece(foundation::TTypePiece TypePiece) override;
    // The next number of a kind, reserved: two users asking at once never get the same one.
    std::int64_t NumeroPieceCreer(foundation::TTypePiece TypePiece,
                                  foundation::TDateTime DateOperation) override;
    std::string NumeroPieceNormalise(foundation::TTypePiece TypePiece, foundation::TDateTime DateOperation,
                                     std::int64_t Numero) override;
    foundation::TTypePiece TypePiece(const std::string& NumeroPiece) override;
    // The file name of a scanned piece, inside the root of its kind; empty for other kinds.
    std::string DonneNomPiece(foundation::TDateTime aDateOperation, const std::string& NumeroPiece,
                              const std::string& Libelle) override;
    void EnregistrePiece(foundation::TDateTime DateOperation, const std::string& Libelle,
                         const std::string& NumeroPiece) override;
    // The folder of a customer under the customers' root, created with its parents; a folder
    // that the family's row or the customer's name would take out of the root raises.
    std::string CheminDossierClient(const std::string& NumCompte, const std::string& SousDossier) override;
    // The title of the customer's official account in the fiscal year; empty when none.
    std::string NomClient(const std::string& NumCompte) override;
    // The family's billing address, else its e-mail; empty when none.
    std::string CourrielClient(const std::string& NumCompte) override;

    // The balances of the working context, made on first read; a caller keeps the table it got
    // whatever is read or rebuilt afterwards.
    std::shared_ptr<data::TQDMemoryTable> TableBalancePO() override;
    std::shared_ptr<data::TQDMemoryTable> TableBalancePI() override;
    void ResetTableBalances(foundation::TProgress* aProgress) override;
    // Read again at each call; the table of the previous call stays with whoever holds it.
    std::shared_ptr<data::TQDMemoryTable> TableLienOfficielInterne() override;
    bool IsComptable();
    foundation::Money GetValuePI(const std::string& aFieldName, const std::string& aNumero,
                                 TContexteComptableCustom* aCtxt = nullptr) override;
    foundation::Money GetValuePO(const std::string& aFieldName, const std::string& aNumero,
                                 TContexteComptableCustom* aCtxt = nullptr) override;
    foundation::Money GetValuePOH(const std::string& aFieldName, const std::string& aNumero,
                                  TContexteComptableCustom* vCtxt = nullptr) override;
    foundation::TNiveauErreur
    LanceGeneration(foundation::TTypeGeneration TypeGeneration, foundation::TPeriodeGeneration TypePeriode,
                    int Exercice, foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode,
                    TID IDUtilisateur, const std::string& ListeSecteur, bool GenerationForce,
                    foundation::TGEOption DateOption, const TAttenteGeneration& Attente = {}) override;
    std::string GetLibelleDerniereGeneration(bool Cloturee, bool aTextExtended) override;
    std::string GetDerniereGenerationFiltreEcriture(const std::string& Prefix) override;
    double GetPourcentageDerniereGeneration() override;
    std::string TrancheTarifaire();
    std::string GetLibelleBordereaux(int TypeFormat, const std::string& Compte, TID Adherent) override;

private:
    enum class TResultatCode { Bon, Annule, Epuise };

    void InitCreate(const std::string& Titre);
    void AfterCreate();
    // Whether the reference base allows accounts outside the official chart for the base type.
    void LoadAutoriserCompteNonOfficiel();
    const data::TSQLExercices& ExerciceCourant() const;
    // Mails the code, then asks for it up to five times.
    // What the person types, up to a few tries, compared in constant time with the expected text.
    TResultatCode Saisie(const std::string& Titre, const std::string& Invite, const std::string& Attendu,
                         bool Masque);
    TResultatCode DemandeCode(std::uint32_t Code, const std::string& Sujet, const std::string& Corps,
                              const std::string& Destinataire, const std::string& Titre,
                              const std::string& Invite);
    IEnvoiMailAssistance& EnvoiMail() const;
    // Hands the support e-mail of a system error to the mail relay, when the base has one.
    std::function<void(const data::TCourrielAssistance&)> EnvoiAssistance() const;
    void NettoieDates(data::TQDCustomDataSet& DataSet, const std::string& CDateCreation,
                      const std::string& CDateCreationFiche, const std::string& CDateModification,
                      foundation::TDateTime Quand) const;

    // Accounts, piece numbering and balances.
    IMoteurComptable& Moteur() const;
    void ChargeListesComptes();
    void DechargeListesComptes();
    // The configuration, the files and the reference base of the open base.
    std::string FichierDefaut(const std::string& Nom);
    std::string LitCheminDefaut(const std::string& Nom);
    void EcritCheminDefaut(const std::string& Nom, const std::string& value);
    std::string SQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args);
    data::TContexteErreurSystem ContexteErreur();
    // The closing line of the log, with the base's identity from the configuration.
    void LogDeconnexion();
    void FinSession();

    // What the base holds, declared with the parts it is made of (base_parts.h): a change of
    // them leaves the units that use the base alone.
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ardela::session
