#pragma once

#include "accounting/saisie/gestion_saisie_dm.h"
#include "accounting/saisie/mode_saisie_montant.h"
#include "data/connection/qd_query.h"
#include "data/model/records_accounting.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/enum_set.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "session/roles/role_comptable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::accounting {

using data::TID;

// A refusal of the entry engine that has no numbered message.
class EGereSaisie : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The name of the failing column out of the validator's message, quoted again.
std::string ChampRefuse(const std::string& message);

// Runs the generation of saved entries' ledger lines; a failure is shown, kept in the trail
// and ends in a silent EAbort.
void GenereOuSignale(session::IBaseComptable& Base, const std::string& Objet,
                     const std::function<void()>& Generation);

enum class TGereSaisieOption : std::uint8_t { gsoDropdown };
constexpr TGereSaisieOption LastMember(TGereSaisieOption)
{
    return TGereSaisieOption::gsoDropdown;
}
using TGereSaisieOptions = foundation::EnumSet<TGereSaisieOption>;

// One line of a multi-line entry as the builders give it; a nature or form below 0, and an
// empty InfoCompte or Libre, leave the row's value.
struct TLigneMultiligne {
    foundation::TTypeOperation TypeOp = foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    foundation::TDateTime DateOp;
    foundation::Money Montant;
    std::string Libelle;
    std::string Compte;
    std::string Tresorerie;
    std::string NumeroPiece;
    std::string CodeAna1 = "9999";
    std::string CodeAna2 = "9999";
    std::string CodeAna3 = "9999";
    TID Adherent = 0;
    TID NumeroMultiligne = 0;
    bool Averifier = false;
    foundation::TSaisieProprietaire Proprietaire = foundation::TSaisieProprietaire::spDefault;
    std::string InfoCompte;
    std::string Libre;
    foundation::TDateTime DateMutualisation;
    bool Mutualise = false;
    std::string CompteInterne;
    int NatureDon = -1;
    int FormeDon = -1;
};

// The entry engine behind the receipt, expense and transfer screen, the multi-line screens and
// the builders of other modules: the entry rows of the context, their checks, their save with
// the audit trail and the request of their ledger lines, and their life cycle. Main thread only.
class TGereSaisie {
public:
    TGereSaisie(session::IBaseComptable& Base, foundation::TTypeOperation VTypeUtilisation,
                TGereSaisieOptions Options = {});
    ~TGereSaisie();
    TGereSaisie(const TGereSaisie&) = delete;
    TGereSaisie& operator=(const TGereSaisie&) = delete;

    data::TQDTable& TableSaisie() const { return *fTableSaisie; }
    // The counter-part rows of the current multi-line entry; none outside multi-line mode.
    data::TQDQuery* TableSaisieBis() const { return fTableSaisieBis.get(); }
    foundation::TTypeOperation TypeUtilisation() const { return FTypeUtilisation; }
    void SetTypeUtilisation(foundation::TTypeOperation Value);
    const std::optional<TID>& NumeroMultiligne() const { return FNumeroMultiligne; }
    void SetNumeroMultiligne(std::optional<TID> Value);
    foundation::TMultiLigneType MultiligneType() const { return fMultiligneType; }
    bool IsTableSaisieVide() const { return fTableSaisie->IsEmpty(); }
    std::string GetFilter() const;
    // "Recette", "Depense", "OD", "Virement", else "MultiLigne"; kind 0 raises.
    std::string StEcranEnCour() const;

    // When true every row passes the checks at once.
    bool FForceValide = false;

    // Checks the current row (of the entry table when nil) in the rules' order and corrects it;
    // the first failed rule raises its ErrorArdeLa.
    bool IsValidable(data::TQDQuery* Table, bool MontantZero);
    // Checks (when Validation) and saves the current row: its member's payer information, the
    // row and its audit rows land together or not at all; then the counter-part and, for a
    // stand-alone entry, its ledger lines. Returns the row's ID, 0 when a check failed and the
    // person was told; any other failure is shown, recorded when it is the generation's, and
    // ends in a silent EAbort.
    TID Valider(data::TQDQuery* Table, bool IsContrePartie, bool MontantZero, bool Validation);
    bool SetStatus(foundation::TStatusSaisie aStatus, bool aPost, data::TQDQuery* aTable);
    // Inverts the to-verify flag of the current row: saved at once unless the row is being
    // edited (then with the rest). An approved or closed row keeps its flag: false.
    bool BasculeAVerifier();
    // Copies the row's InfoCompte into its member, with the member's audit row.
    void StockInfoCompte(data::TQDQuery& Table);

    void BeginUpdate();
    void EndUpdate();

    void InitNouvelleSaisie(data::TQDQuery* Table, TID aSecteur, bool InitChamp);
    // A new row with the values the screen kind carries over from the current one.
    void Nouveau(TID aSecteur);
    void AnnuleModification();
    void BasculeModeMultiligne(foundation::TMultiLigneType VTypeMultiligne, TID NumMultiligne);

    TID AjouteSaisie(foundation::TDateTime DateOp, foundation::Money Montant, const std::string& Libelle,
                     const std::string& Compte, const std::string& Tresorerie, const std::string& NumeroPiece,
                     const std::string& CodeAna1, const std::string& CodeAna2, const std::string& CodeAna3,
                     TID Adherent, int NatureDon, int FormeDon, TID Secteur,
                     foundation::TSaisieProprietaire Proprietaire, const std::string& Libre,
                     const std::string& CompteInterne, bool Mutualise);

    // Adds and saves one line; a line never asks about a zero amount and leaves the
    // counter-part to the caller's MetAjourMontantContreEcriture after its last line.
    TID AjouteSaisieMultiligne(const TLigneMultiligne& Ligne);
    // Updates the live line of that multi-line entry on that account, or adds it.
    TID ModifieOuAjouteSaisieMultiligne(const TLigneMultiligne& Ligne);
    // Writes the counter-part row of the current multi-line entry and gives its account to the
    // lines; with Depointer the reconciliation of the entry is undone.
    void MetAjourContreEcriture(TID Ventilation, const std::string& CodeArticle, const std::string& Libelle,
                                TID Secteur, foundation::TDateTime DateOperation,
                                foundation::TTypeOperation Origine, bool Depointer,
                                const std::string& InfoCompte, const std::string& Libre,
                                const std::string& NumeroPiece);
    // Multi-line kinds 1, 2, 5, 6 and 8: the counter-part row's amount from its lines.
    void MetAjourMontantContreEcriture();
    // The totals of the current header of the table from its lines of the fiscal year.
    void VerifieTotauxMultiligne(data::TQDCustomDataSet& TableMultiLigne);

    // Deletion and restoration; an entry keeps its row, its status says what it is.
    bool EffaceCourant(bool Muet);
    static void EffaceSaisie(session::IBaseComptable& Base, TID ID);
    // Every entry of the program's where-clause, one by one.
    static void EffaceSaisies(session::IBaseComptable& Base, const std::string& Where,
                              const std::vector<foundation::Value>& Params);
    bool RestaureCourant(bool Muet);
    static void RestaureSaisie(session::IBaseComptable& Base, TID ID, bool aGenere);
    static void RestaureSaisies(session::IBaseComptable& Base, const std::string& Where,
                                const std::vector<foundation::Value>& Params, bool aGenere);

    // Undoes a bank reconciliation on a row.
    static void ClearPointerDataset(data::TQDCustomDataSet& Dataset);
    static void ClearPointerSQLRecord(data::TSQLSaisieBase& rec);
    static bool IsNotInitCerfa(const foundation::Value& Champ);
    bool IsNotInitCerfaEnregistrementCourant(data::TQDQuery* Table) const;
    // The distinct statements of the context's entries on the account, latest first.
    static void GetListReleve(session::IBaseComptable& ABase, const std::string& Compte,
                              std::vector<std::string>& List);

    bool ModifiableCourant();
    bool IsModifiable(data::TQDQuery* Table) const;
    static bool IsModifiable(session::IBaseComptable& Base, TID Numero);
    bool IsCloturer(data::TQDQuery* Table) const;
    static bool IsCloturer(session::IBaseComptable& Base, TID Numero);
    foundation::TStatusSaisie GetStatus(data::TQDQuery* Table) const;
    foundation::TSaisieProprietaire Proprietaire() const;
    std::string GetStatusDisplayLabel(data::TQDQuery* Table) const;

    // The purchase number of the row being edited when it has none.
    void UpdateNumeroPiece();
    static void UpdateNumeroPiece(session::IBaseComptable& ABase, data::TQDCustomDataSet& Dataset,
                                  foundation::TTypePiece typePiece);
    // The scanned file of the row's piece, empty when there is none.
    std::string NomPieceComptableCourante();
    // The donation form and nature of a tax receipt from the row's treasury account.
    bool InitFormeNatureDon(data::TQDCustomDataSet& Table, foundation::TFormeDon& FormeDon,
                            foundation::TNatureDon& NatureDon);
    // The row's donation form and nature offered to `Choix` (the dialog of the screen, on the
    // ordinals); a confirmed choice puts the row in edit and writes both. False when nothing changed.
    bool NodifieFormeNatureDon(const std::function<bool(int& FormeDon, int& NatureDon)>& Choix);

    // Whether the row is analytic (an account of classes 6 and 7); its lucrative code, when the
    // base may need it, in TypCodeArticle.
    bool IsCourantAnalytique(std::string& TypCodeArticle, data::TQDQuery* Table);
    bool IsCourantNominatif(data::TQDQuery* Table);
    bool IsCourantDonNominatif(data::TQDQuery* Table);
    static bool IsNominatif(session::IBaseComptable& Base, const data::TQDCustomDataSet& DataSet);
    static bool IsDonNominatif(session::IBaseComptable& Base, const data::TQDCustomDataSet& DataSet);

    // The account and treasury usages of a screen kind (and multi-line type).
    static std::pair<SetComboCompte, SetComboCompte> UsagesComptes(foundation::TTypeOperation Kind,
                                                                   foundation::TMultiLigneType Type);
    // Gives each lookup control given its account menu, named after the screen and the control,
    // and the amount its entry mode; their options are stored back when the engine goes.
    void InitComposantCommun(IControleCompte* PosteOff, IControleCompte* PosteInterne,
                             IControleCompte* Tresorerie, IControleCompte* Ana1, IControleCompte* Ana2,
                             IControleCompte* Ana3, bool Montant);
    TGestionSaisieDM* PopupMenu(IControleCompte* Controle) const;
    TModeSaisieMontant* ModeMontant() const { return FModeMontant.get(); }
    TGereCompteInterne* GereCompteInterne() const { return FGereCompteInterne.get(); }
    // While the row is edited: the internal accounts offered for its official account.
    void UpdateComboCmptInterne();
    void CheckCmptInterne();

    // The row's payer information from its member; false when the member cannot be read.
    bool UpdateInfoCompteAdherent();
    // The hint of a member lookup showing that member number; empty for none.
    std::string UpdateHintAdherent(const foundation::Value& Numero);
    // The members' "ID" and "value" (name and first name), made on first use.
    data::TQDCustomDataSet& GetAdherentLookup();
    void ResetAdherentLookup() { fTableAdherentLookup.reset(); }
    // The members offered by the lookups of the dropdown option (archived ones left out).
    data::TQDCustomDataSet* TableAdherent() const { return fTableAdherent.get(); }
    void RefreshAdherent();
    // The account lookups of the dropdown option.
    data::TQDTable* TablePosteOff() const { return fTablePosteOff.get(); }
    data::TQDTable* TableTresorerie() const { return fTableTresorerie.get(); }
    data::TQDTable* PlanAnalytique(int Index) const;
    // While the row is edited without label: the account's automatic label.
    void AutoLibelle();
    // Clears the internal account of the entries on that pair of accounts, each change in the
    // trail with the comment; all of them or none.
    static void ClearCompteInterne(session::IBaseComptable& Base, const std::string& CompteOfficiel,
                                   const std::string& CompteInterne, const std::string& Commentaire);

    void Refresh(TID Numero);
    bool AllerAuNumero(TID Numero);

    static bool GetOrigine(session::IBaseComptable& ABase, TID Numero, foundation::TTypeOperation& Origine);
    static std::string BuildTypeOperationWhere(foundation::TTypeOperationSet TypeOperations);
    static std::string DonneFiltreMormotDesEcrituresLieeAUneSaisie(TID aSaisieID, const std::string& Champ);

private:
    data::TQDQuery& Table(data::TQDQuery* table) const { return table != nullptr ? *table : *fTableSaisie; }
    void ApplyFilter();
    // The entry table and every lookup that exists.
    std::vector<data::TQDCustomDataSet*> TablesLiees() const;
    void ValideOuSignale(data::TQDQuery& table, bool IsContrePartie);
    // Signs the saved row of that ID: the template of an entry chains to no other row.
    void SigneSaisie(TID id);
    void Genere(TID id);
    void RemplitLigne(const TLigneMultiligne& Ligne);
    void RemplitLigneOuAnnule(const TLigneMultiligne& Ligne);
    foundation::Money SommeOrigine(TID Ventilation, foundation::TTypeOperation Origine) const;

    session::IBaseComptable& FBase;
    std::shared_ptr<data::TQDTable> fTableSaisie;
    std::unique_ptr<data::TQDQuery> fTableSaisieBis;
    std::shared_ptr<data::TQDTable> fPlanComptableSimpleOff;
    std::shared_ptr<data::TQDTable> fTablePosteOff;
    std::shared_ptr<data::TQDTable> fTableTresorerie;
    std::shared_ptr<data::TQDTable> fPlanAnalytique1;
    std::shared_ptr<data::TQDTable> fPlanAnalytique2;
    std::shared_ptr<data::TQDTable> fPlanAnalytique3;
    std::unique_ptr<data::TQDCustomDataSet> fTableAdherent;
    std::unique_ptr<data::TQDCustomDataSet> fTableAdherentLookup;
    bool fNouveau = false;
    foundation::TTypeOperation FTypeUtilisation = foundation::TTypeOperation::C_OPERATION_NULL;
    foundation::TMultiLigneType fMultiligneType = foundation::TMultiLigneType::PasMultiLigne;
    std::optional<TID> FNumeroMultiligne;
    int Fcountupdate = 0;
    std::string fRacinePiece;
    std::map<IControleCompte*, std::unique_ptr<TGestionSaisieDM>> FPopupMenu;
    std::unique_ptr<TModeSaisieMontant> FModeMontant;
    std::unique_ptr<TGereCompteInterne> FGereCompteInterne;
};

} // namespace ardela::accounting
