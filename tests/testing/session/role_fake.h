/*
 * Puts the accounting, numbering, file and report interfaces of a base behind one object, so that
 * an engine under test can be handed a reference to it and stay unaware that no store is there. A
 * test writes the public fields, calls the engine, then reads the fields back where the engine may
 * have changed them. The overrides defined in place read those fields at the moment of the call,
 * without caching, so a field changed between two calls is seen by the second. Where an interface
 * returns a pointer to a record or session, the answer is null.
 */
#pragma once

// The roles of an open base answered from memory, for the tests of engines that need no base:
// the fiscal year, the sector, the balances and the account kinds the test sets, and a piece
// numbering that counts. What only a base holds (its store, contexts, files, reports) raises
// `ERoleFake`, so a test sees at once that its engine reached for the base.

#include "foundation/errors/error.h"
#include "session/reports/formats_impression.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "session/roles/role_numerotation.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ardela::session::testing {

// A type of its own lets a test name this exact case, but it remains a `foundation::Error`: an
// engine that catches that base type also catches this one, and the test then sees no exception.
class ERoleFake : public foundation::Error {
public:
    using Error::Error;
};

// Default construction gives a usable state: fiscal year 2024, open, with the single sector 1. The
// four interfaces share the same fields, so what is changed through one role is visible through
// the others.
class RoleFake : public IBaseComptable, public IBaseNumerotation, public IBaseFichiers, public IBaseEtats {
public:
    // What the test sets.
    TID Exercice = 2024;
    // The two dates are not derived from `Exercice`. A test that moves to 2025 sets all three
    // fields, otherwise `AnneeExercice` answers 2025 while the bounds stay in 2024.
    foundation::TDateTime Debut = foundation::EncodeDate(2024, 1, 1);
    foundation::TDateTime Fin = foundation::EncodeDate(2024, 12, 31);
    // Independent of `Close`: setting this date does not make `Cloturee` answer true, and setting
    // `Close` does not move the date.
    foundation::TDateTime FinPeriodeCloture;
    bool Close = false;
    // Written from both sides: by the test directly, and by the engine through
    // `SetModeDeveloppeurEcranEtat`, so a test can check here what the engine asked for.
    bool ModeDeveloppeur = false;
    // Handed out by mutable reference from `ParametresImpression`, so settings changed by an
    // engine stay changed for the rest of the test.
    TParametresImpression Impression;
    TID SecteurID = 1;
    // The sectors of the base by ID; one sector makes the current one editable.
    std::map<TID, std::string> Secteurs{{1, "Unique"}};
    int TypeBase = -1;
    std::string Nom = "Essai";
    std::string Logon = "essai@exemple.test";
    // A clock that stands still: `Maintenant` repeats this value until the test moves it, which
    // keeps results that depend on the date repeatable. The default lies between `Debut` and
    // `Fin`; a test of a date outside the year has to set it.
    foundation::TDateTime Horloge = foundation::EncodeDate(2024, 6, 15);
    // "Field Numero" -> amount, over the official (PO, POH) and the internal (PI) charts.
    std::map<std::string, foundation::Money> ValeursPO;
    // Kept apart from `ValeursPO`, so the same key can hold a different amount in each map.
    std::map<std::string, foundation::Money> ValeursPOH;
    std::map<std::string, foundation::Money> ValeursPI;
    std::set<std::string> Cotisations;
    std::set<std::string> Nominatifs;
    // A map where its neighbours are sets, because `IsLucratif` answers a text and not a yes or
    // no.
    std::map<std::string, std::string> Lucratifs;
    std::size_t TailleOfficiel = 6;
    std::map<foundation::TTypePiece, std::string> Prefixes;
    // The last number handed out by kind, and the pieces recorded.
    std::map<foundation::TTypePiece, std::int64_t> Derniers;
    std::vector<std::string> PiecesEnregistrees;

    // These accessors return this same object seen through another interface. Nothing is
    // allocated, and the references are valid as long as the fake lives.
    IBaseNumerotation& Numerotation() override { return *this; }
    IBaseFichiers& Fichiers() override { return *this; }
    IBaseEtats& Etats() override { return *this; }
    // The class does not list `IBaseDroits` among its bases, so this accessor cannot simply return
    // the object as the three above do.
    IBaseDroits& Autorisations() override;

    data::TQDConnection& Connection() const override;
    data::TSQLRest& RestClient() const override;
    TClient_RestServiceArDeLa& Services() const override;
    // A pointer can say that there is no session, which the references returned by the
    // neighbouring accessors cannot. Code that calls this has to test for null before using it.
    data::TQDSession* Session() const override { return nullptr; }
    data::TPisteAuditDataset& PisteAuditDataset() override;
    void PisteAuditMessageSystem(const std::string& Desc) override;
    bool EnvoieBatchAvecPisteAudit(data::TSQLBatch& Batch, const std::string& What) override;
    foundation::TDateTime Maintenant() const override { return Horloge; }
    bool Valide() const override { return true; }
    // Returns a reference to the field, so a caller that keeps it sees a later change of `Nom`;
    // `Caption` gives a copy of the same text, which does not follow.
    const std::string& NomBase() const override { return Nom; }
    std::string Caption() const override { return Nom; }
    const std::string& NomUtilisateur() const override { return Logon; }

    TContexteUtilisateur& ContexteUtilisateur() const override;
    TContexteComptable& ContexteComptable() const override;
    TID AnneeExercice() const override { return Exercice; }
    foundation::TDateTime DebutExercice() const override { return Debut; }
    foundation::TDateTime FinExercice() const override { return Fin; }
    foundation::TDateTime DateFinPeriodeCloture() const override { return FinPeriodeCloture; }
    bool Cloturee() const override { return Close; }
    TID SecteurCourant() const override { return SecteurID; }
    // Null whatever `SecteurID` holds: the sector is known here by its ID and name, never as a
    // record.
    data::TSQLSecteur* Secteur() const override { return nullptr; }
    // Resolved from the current ID at each call, so a test switches sector by changing `SecteurID`
    // alone.
    std::string SecteurCourantNom() const override { return SecteurNameByID(SecteurID); }
    // With the default map, sector 1 is editable because it stands alone. Add a sector 2, and
    // sector 1 is no longer editable while sector 2 is. The ID is not looked up in the map: any
    // `SecteurID` above 1 answers true, and with an empty map sector 1 answers false.
    bool SecteurIsEditable() const override { return Secteurs.size() == 1 || SecteurID > 1; }
    std::string SecteurNameByID(TID ID) const override;
    data::TSQLUtilisateurBase* Utilisateur() const override { return nullptr; }
    int TypeBaseNum() const override { return TypeBase; }
    // No field stands behind this answer, so a test that needs a support member has to derive from
    // the fake and override it.
    bool IsMembreAssistance() const override { return false; }
    SetOfRecopieCompta GetTypeRecopie(foundation::TTypeOperation operation) const override;
    void SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value) override;

    TSettingBase* BaseParametrageServeur() override { return nullptr; }
    data::TSQLRest& RestBaseParametrage() override;
    data::TQDConnection& ConnexionBaseParametrage() override;
    std::string GetParametreBaseParametrage(const std::string& NomEcran,
                                            const std::string& NomObjet) override;

    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::string& Perso,
                        bool UseRef) override;
    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso) override;
    void DecodeComptePO(const std::string& NumCpt, std::string& Officiel) override;
    // An exact match on the whole number, not on a prefix: with "431" in the set, "431000" is not
    // found.
    bool IsCotisation(const std::string& compte) override { return Cotisations.contains(compte); }
    bool IsCotisation(const foundation::Value& compte) override;
    bool IsNominatif(const std::string& compte) override { return Nominatifs.contains(compte); }
    bool IsNominatif(const foundation::Value& compte) override;
    std::string IsLucratif(const std::string& compte) override;
    std::string IsLucratif(const foundation::Value& compte) override;
    std::string getC_LABEL_PLAN_ANALYTIQUES(foundation::TPlanAnalytiques Value) override;
    std::shared_ptr<data::TQDMemoryTable> TableLienOfficielInterne() override;
    void ConstruitPlanPremiereUtilisation() override;
    std::string AjouteCompteAna(foundation::TPlanAnalytiques Value) override;

    using IBaseComptable::GetValuePI;
    using IBaseComptable::GetValuePO;
    using IBaseComptable::GetValuePOH;
    // The using-declarations above keep the other overloads of these names reachable. Without
    // them, declaring one overload here would hide the inherited ones from code that calls through
    // a `RoleFake`.
    foundation::Money GetValuePI(const std::string& aFieldName, const std::string& aNumero,
                                 TContexteComptableCustom* aCtxt) override;
    foundation::Money GetValuePO(const std::string& aFieldName, const std::string& aNumero,
                                 TContexteComptableCustom* aCtxt) override;
    foundation::Money GetValuePOH(const std::string& aFieldName, const std::string& aNumero,
                                  TContexteComptableCustom* vCtxt) override;
    // In the body, the parameter `Exercice` hides the field of that name, which then needs
    // `this->`. The default of `Attente` is chosen by the static type of the caller's object, not
    // by the override that runs.
    foundation::TNiveauErreur
    LanceGeneration(foundation::TTypeGeneration TypeGeneration, foundation::TPeriodeGeneration TypePeriode,
                    int Exercice, foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode,
                    TID IDUtilisateur, const std::string& ListeSecteur, bool GenerationForce,
                    foundation::TGEOption DateOption, const TAttenteGeneration& Attente = {}) override;
    std::string GetDerniereGenerationFiltreEcriture(const std::string& Prefix) override;
    // A constant: launching a generation does not change it.
    TID IDDerniereGeneration() const override { return 0; }
    std::shared_ptr<data::TQDMemoryTable> TableBalancePO() override;
    std::shared_ptr<data::TQDMemoryTable> TableBalancePI() override;
    void ResetTableBalances(foundation::TProgress* aProgress) override;
    std::string GetLibelleDerniereGeneration(bool Cloturee, bool aTextExtended) override;
    double GetPourcentageDerniereGeneration() override;
    std::string GetLibelleBordereaux(int TypeFormat, const std::string& Compte, TID Adherent) override;

    // The numbering: the prefix of the kind, then the number.
    std::string GetPrefixePiece(foundation::TTypePiece TypePiece) override;
    std::int64_t NumeroPieceCreer(foundation::TTypePiece TypePiece,
                                  foundation::TDateTime DateOperation) override;
    std::string NumeroPieceNormalise(foundation::TTypePiece TypePiece, foundation::TDateTime DateOperation,
                                     std::int64_t Numero) override;
    // The neighbouring numbering methods take a parameter also called `TypePiece`, which hides
    // this method in their bodies; calling it from there needs `this->`.
    foundation::TTypePiece TypePiece(const std::string& NumeroPiece) override;
    std::string DonneNomPiece(foundation::TDateTime aDateOperation, const std::string& NumeroPiece,
                              const std::string& Libelle) override;
    void EnregistrePiece(foundation::TDateTime DateOperation, const std::string& Libelle,
                         const std::string& NumeroPiece) override;
    std::string CheminDossierClient(const std::string& NumCompte, const std::string& SousDossier) override;
    std::string NomClient(const std::string& NumCompte) override;
    std::string CourrielClient(const std::string& NumCompte) override;

    TInfoConfig& InfoConfig() override;
    foundation::TBloqueFile& Bloquefile(const std::string& FileName, bool isUserFile) override;
    void LibereBloquefile(const foundation::TBloqueFile& Document) override;
    data::TQDFileProvider& UserFile() override;
    bool LoadFromFile(std::vector<std::string>& StringList, const std::string& Fichier) override;
    std::string CheminExportDefault() override;
    void SetCheminExportDefault(const std::string& value) override;
    std::string CheminImportDefault() override;
    void SetCheminImportDefault(const std::string& value) override;
    std::string CheminRequeteSQLDefault() override;
    void SetCheminRequeteSQLDefault(const std::string& value) override;
    std::unique_ptr<data::TSauvegardeSQL>
    CreateSauvegardeObj(const std::string& Fichier, const std::string& VPassword, const std::string& NomBase,
                        foundation::TProgressEvent ProgressEvent) override;

    TReportBase& Report() override;
    // Does nothing, so an engine's clean-up may call it at any time and as often as it likes,
    // whether or not it obtained a report.
    void FreeReport() override {}
    TScriptBase& Script() override;
    std::unique_ptr<TReportBase> CreateReport(bool ForceCompression) override;
    std::unique_ptr<data::TQDMemoryTable> OnGetDataSet(const std::string& SQL, const std::string& WhereClause,
                                                       const std::string& OrderClause,
                                                       std::string& SQLFinal) override;
    bool ScriptAlreadyRun(const std::string& ScriptName) override;
    void ScriptStoreRun(const std::string& ScriptName, bool Value) override;
    std::unique_ptr<data::TQDMemoryTable>
    CreateMemoryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                   const std::vector<foundation::Value>& Params) override;
    std::unique_ptr<data::TQDCustomDataSet>
    CreateQueryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                  const std::vector<foundation::Value>& Params) override;
    std::unique_ptr<data::TQDVue> CreateViewBP(const std::string& NomRequette,
                                               const std::vector<TArgumentSQL>& Args,
                                               const std::vector<foundation::Value>& Params) override;
    foundation::Value ValueFromSQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                                     const std::vector<foundation::Value>& Params,
                                     const foundation::Value& Default) override;
    std::string GetTextBP(const std::string& NomTexte) override;
    std::unique_ptr<foundation::TDiskFileProvider> ExtractReportUser() override;
    std::unique_ptr<TDiskServeurEtatProvider> ExtractReportDefautServeur() override;
    bool ModeDeveloppeurEcranEtat() const override { return ModeDeveloppeur; }
    void SetModeDeveloppeurEcranEtat(bool value) override { ModeDeveloppeur = value; }
    TParametresImpression& ParametresImpression() override { return Impression; }
};

} // namespace ardela::session::testing
