#pragma once

// The accounting records of a member base: fiscal years, their document links, entries,
// multi-line headers and ledger lines.

#include "data/model/sql_table_with_perso.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/record_ardela.h"
#include "data/signatures/sql_signed_record.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/money.h"
#include "foundation/files/disk_file_provider.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {
// The entry columns store these by ordinal; the names serve the descriptors.
ARDELA_ENUM_INFO(TTypeOperation, "C_OPERATION_NULL", "C_OPERATION_RECETTE", "C_OPERATION_DEPENSE",
                 "C_OPERATION_OD", "C_OPERATION_VIREMENT", "C_OPERATION_ANOUVEAU",
                 "C_OPERATION_MULTILIGNE_DEBIT", "C_OPERATION_MULTILIGNE_CREDIT")
ARDELA_ENUM_INFO(TStatusSaisie, "statusBrouillard", "statusSupprimee", "statusApprouvee", "statusCloturee")
ARDELA_ENUM_INFO(TEtatSaisie, "etatValide", "etatInvalide")
ARDELA_ENUM_INFO(TNatureDon, "ndVide", "ndLiquide", "ndCheque", "ndVirement", "ndTitre", "ndAutre")
ARDELA_ENUM_INFO(TFormeDon, "fdVide", "fdActeAuth", "fdActeSeing", "fdDeclDon", "fdFormeDonAutre")
ARDELA_ENUM_INFO(TSaisieProprietaire, "spDefault", "spGroupe", "spFacture", "spAnterieurNPointe",
                 "spAnterieurLettreNSolde", "spAnterieurLettreNSoldeNPointe", "spEmpruntContracte",
                 "spEmpruntRembourse", "spComposanteAchat", "spComposanteAmort", "spMutualisation",
                 "spCloture", "spANouveau", "spAnterieurNPointeEqui")
ARDELA_ENUM_INFO(TMultiLigneType, "MultiLigneClassique", "MultiLigneRecette", "MultiLigneDepense",
                 "MultiLigneDupliquer", "PasMultiLigne", "MultiLigneBordereau", "MultiLigneFacture",
                 "MultiLigneANouveau", "MultiLigneDevis")
} // namespace ardela::foundation

namespace ardela::data {

using foundation::CascadeId;
using foundation::Money;
using foundation::RecordId;
using foundation::TDateTime;

class TSQLPersonne;
class TSQLSecteur;

// The tag of the columns that hold an account number, so that the code renumbering or checking
// accounts finds them all.
inline constexpr std::string_view kTagNumeroCompte = "NumeroCompte";

// The account-number columns of a table class and of its ancestors, ancestors first.
std::vector<std::string> ColonnesNumeroCompte(const ClassDescriptor& table);

// A fiscal year; its ID is the year of its end date.
class TSQLExercices : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLExercices, TSQLArDeLaRecord)

public:
    std::string Intitule;
    TDateTime DebutExercice;
    TDateTime FinExercice;
    TDateTime DateFinPeriodeCloture; // 0 when nothing is closed
    bool Cloturee = false;
    std::string AchatRacine;
    std::string AchatPrefixe;
    std::string FactureRacine;
    std::string FacturePrefixe;
    std::string DevisRacine;
    std::string DevisPrefixe;
    std::string ClientRacine;
    std::string ImmobilisationPrefixe;
    std::string DDRPrefixe;
    foundation::TRecordVersion version;

    void InitDefaut(TDateTime DebutExo, TDateTime FinExo);
    void MetAJourIntitule();
    // Loads the year An, recomputes its label and writes only Intitule; nothing when it is missing.
    static void MetAJourIntitule(TSQLRest& Rest, int An);
    int NbMoisOuvert() const;
    // The last closed day: the end of a closed year, else the end of its closed period, else the
    // day before it starts.
    TDateTime FinPeriodeCloturee() const;
    static bool Exists(TSQLRest& aClient, TID ID);
    // The highest fiscal-year ID, 0 when there is none.
    static TID FindLastExercice(TSQLRest& aClient);
};

// A table whose rows belong to one fiscal year and go with it.
class TSQLRecordExercice : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRecordExercice, TSQLArDeLaRecord)

public:
    CascadeId<TSQLExercices> Exercice;

    // This record becomes a new row copying OldRecord for the fiscal year ExerciceID.
    virtual void InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID);
};

// The balance columns of a chart row.
class TSQLPlanComptable : public TSQLRecordExercice {
    ARDELA_PERSISTENT(TSQLPlanComptable, TSQLRecordExercice)

public:
    Money SoldeCourant; // credit minus debit on a credit-nature account, else debit minus credit
    Money TotalCredit;
    Money TotalDebit;
    Money SoldeCredit;
    Money SoldeDebit;
    bool Credit = false;
    Money Budget;
    Money BudgetDontMutualisation;
    foundation::TRecordVersion Version;

    // The carried row starts the year with no movement.
    void InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID) override;
    // The three balances from the two totals, to the even cent; a total out of range raises
    // EOverflow and leaves the balances as they were.
    void CalculSolde();
    void InitChampComptable(Money aCredit, Money aDebit);
};

// A row of the official or internal chart.
class TSQLPlanComptableCustom : public TSQLPlanComptable {
    ARDELA_PERSISTENT(TSQLPlanComptableCustom, TSQLPlanComptable)

public:
    foundation::TNumeroCompte Numero;
    foundation::TNumeroCompte ComptePere; // empty for a root
    bool CompteTerminal = false;
    std::int32_t Niveau = 0; // roots at 1
    std::int32_t Ordre = 0;  // depth-first position, from 1
    std::string Intitule;
    bool Visible = false;
};

class TSQLPlanComptableInterne : public TSQLPlanComptableCustom {
    ARDELA_PERSISTENT(TSQLPlanComptableInterne, TSQLPlanComptableCustom)

public:
    bool Comptable = false;
};

class TSQLPlanComptableInterneUser : public TSQLPlanComptableInterne {
    ARDELA_PERSISTENT(TSQLPlanComptableInterneUser, TSQLPlanComptableInterne)

public:
    CascadeId<TSQLUtilisateurBase> Utilisateur;
    CascadeId<TSQLSecteur> Secteur;

    // Takes the tree place, nature, label, budget and visibility of the shared row.
    void UpdateFromOfficiel(const TSQLPlanComptableInterne& From);
};

class TSQLPlanComptableOfficiel : public TSQLPlanComptableCustom {
    ARDELA_PERSISTENT(TSQLPlanComptableOfficiel, TSQLPlanComptableCustom)

public:
    foundation::TNumeroCompte CompteLie;
    bool Defaut = false;
    bool Emprunt = false;
    bool Engagement = false;
    bool Immo = false;
    std::string InfoInterne;
    std::string IntitulePerso; // replaces Intitule in the per-user copies when set
    std::string Journal;
    std::string LibelleAuto;
    bool Mutualisation = false;
    bool Nominatif = false;
    bool Cerfa = false;
    bool CerfaRegulier = false;
    bool Paiement = false;
    bool Salaire = false;
    RecordId<TSQLSecteur> Secteur; // of a personal account; 0: every sector
    std::string IdSoldeCreditPlus;
    std::string IdSoldeCreditMoins;
    std::string IdSoldeDebitPlus;
    std::string IdSoldeDebitMoins;

    // The visibility of the rows of the open fiscal years by the modules in use, in one
    // transaction: the closed years keep theirs.
    static void UpdateVisibilite(TSQLRest& Rest, bool UtiliseCerfa, bool UtiliseImmo, bool UtiliseEmprunt,
                                 bool UtiliseSalaire, bool ComptaPaiement);
};

class TSQLPlanComptableOfficielUser : public TSQLPlanComptableOfficiel {
    ARDELA_PERSISTENT(TSQLPlanComptableOfficielUser, TSQLPlanComptableOfficiel)

public:
    CascadeId<TSQLUtilisateurBase> Utilisateur;

    // Takes the columns of the shared row but the number, tree position, sector, balances,
    // cost-sharing budget and regular tax-receipt flag; the association's label, when set,
    // replaces the label.
    void UpdateFromOfficiel(const TSQLPlanComptableOfficiel& From);
};

// The balances of a chart kept per sector.
class TSQLPlanComptableHistorique : public TSQLPlanComptable {
    ARDELA_PERSISTENT(TSQLPlanComptableHistorique, TSQLPlanComptable)

public:
    foundation::TNumeroCompte Numero;
    CascadeId<TSQLSecteur> Secteur;
    bool CompteTerminal = false;

    // Takes the number, figures, year and leaf flag of a chart row; the sector is the caller's.
    void InitializeHistoriqueFromPlan(const TSQLPlanComptableCustom& rec);
};

class TSQLPlanComptableInterneHistorique : public TSQLPlanComptableHistorique {
    ARDELA_PERSISTENT(TSQLPlanComptableInterneHistorique, TSQLPlanComptableHistorique)
};

class TSQLPlanComptableOfficielHistorique : public TSQLPlanComptableHistorique {
    ARDELA_PERSISTENT(TSQLPlanComptableOfficielHistorique, TSQLPlanComptableHistorique)

public:
    // Sets the five figures of the account's history row; false when there is no such row.
    static bool MetAjour(TSQLRest& Server, TID Exercice, TID Secteur, const std::string& Numero,
                         Money TotalDebit, Money TotalCredit, Money SoldeDebit, Money SoldeCredit,
                         Money SoldeCourant);
};

// An analytic account.
class TSQLPlanAnalytiqueBase : public TSQLRecordExercice {
    ARDELA_PERSISTENT(TSQLPlanAnalytiqueBase, TSQLRecordExercice)

public:
    std::string Numero;
    std::string Intitule;
    Money BudgetCredit;
    Money BudgetDebit;
    Money SoldeCourant;
    Money TotalCredit;
    Money TotalDebit;
    bool Visible = false;
    foundation::TRecordVersion Version;

    // The carried account starts the year with no movement, and visible.
    void InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID) override;
    // On a history row only: takes the account and its figures from aRec and answers true; any
    // other row is left as it is and answers false.
    virtual bool InitializeHistoriqueFromPlan(const TSQLPlanAnalytiqueBase& aRec);
    // Takes the account, its budgets, figures and visibility from aRec.
    virtual void CopyFrom(const TSQLPlanAnalytiqueBase& aRec);

    // Adds the account Numero to the analytic chart TableClass for that year when it lacks it;
    // the new account is not visible.
    static void VerifieCompteExiste(const ClassDescriptor& TableClass, TSQLRest& Rest, TID Exercice,
                                    const std::string& Intitule, const std::string& Numero);
};

class TSQLPlanAnalytique1 : public TSQLPlanAnalytiqueBase {
    ARDELA_PERSISTENT(TSQLPlanAnalytique1, TSQLPlanAnalytiqueBase)
};

class TSQLPlanAnalytique2 : public TSQLPlanAnalytiqueBase {
    ARDELA_PERSISTENT(TSQLPlanAnalytique2, TSQLPlanAnalytiqueBase)
};

class TSQLPlanAnalytique3 : public TSQLPlanAnalytiqueBase {
    ARDELA_PERSISTENT(TSQLPlanAnalytique3, TSQLPlanAnalytiqueBase)

public:
    std::string TypeActivite; // a code of the reference base's lucrative-activity chart

    // The activity type too, which only a row of this chart has: another source raises.
    bool InitializeHistoriqueFromPlan(const TSQLPlanAnalytiqueBase& aRec) override;
    // The activity type too when aRec is a shared or per-user row of this chart.
    void CopyFrom(const TSQLPlanAnalytiqueBase& aRec) override;
};

// A copy of an analytic chart for one user in one sector.
#define ARDELA_USER_CHART(Self, Base)                                                                        \
    class Self : public Base {                                                                               \
        ARDELA_PERSISTENT(Self, Base)                                                                        \
                                                                                                             \
    public:                                                                                                  \
        CascadeId<TSQLUtilisateurBase> Utilisateur;                                                          \
        CascadeId<TSQLSecteur> Secteur;                                                                      \
    }

// The balances of an analytic chart kept per sector.
#define ARDELA_CHART_HISTORY(Self, Base)                                                                     \
    class Self : public Base {                                                                               \
        ARDELA_PERSISTENT(Self, Base)                                                                        \
                                                                                                             \
    public:                                                                                                  \
        CascadeId<TSQLSecteur> Secteur;                                                                      \
    }

ARDELA_USER_CHART(TSQLPlanAnalytique1User, TSQLPlanAnalytique1);
ARDELA_USER_CHART(TSQLPlanAnalytique2User, TSQLPlanAnalytique2);
ARDELA_USER_CHART(TSQLPlanAnalytique3User, TSQLPlanAnalytique3);
ARDELA_CHART_HISTORY(TSQLPlanAnalytique1Historique, TSQLPlanAnalytique1);
ARDELA_CHART_HISTORY(TSQLPlanAnalytique2Historique, TSQLPlanAnalytique2);
ARDELA_CHART_HISTORY(TSQLPlanAnalytique3Historique, TSQLPlanAnalytique3);

// The keywords of an official account, for the account search.
class TSQLListemotsclefs : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLListemotsclefs, TSQLRecord)

public:
    std::string Mot1;
    std::string Mot2;
    std::string Mottri1;
    foundation::TNumeroCompte NumeroPlanOfficiel;
    std::int32_t Perso = 0; // marks the keywords of a personal account
    foundation::TRecordVersion version;
};

// The link between an official account and a personal account number.
class TSQLLienPlan : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLLienPlan, TSQLRecord)

public:
    foundation::TNumeroCompte NumeroPlanOff;
    foundation::TNumeroCompte NumeroPlanPer;
    foundation::TRecordVersion version;
};

class TSQLMultiligne;

// What a user or a module types, and the ledger lines the server writes from it.
class TSQLSaisieBase : public TSQLSignedRecord {
    ARDELA_PERSISTENT(TSQLSaisieBase, TSQLSignedRecord)

public:
    RecordId<TSQLPersonne> Adherent; // the member of a nominative entry, else 0
    bool Averifier = false;
    std::string CodeAnalytique1; // "9999": not assigned
    std::string CodeAnalytique2;
    std::string CodeAnalytique3;
    foundation::TNumeroCompte CodeArticle;
    std::string CompteInterne;
    foundation::TNullableDateTime DateCloture;
    TDateTime DateCreation;
    foundation::TNullableDateTime DateMutualisation;
    TDateTime DateOperation;
    foundation::TNullableDateTime DatePiece;
    foundation::TNullableDateTime DatePointage;
    foundation::TNullableDateTime DateReglement;
    foundation::TNullableDateTime DateValeur;
    std::string Devise;
    CascadeId<TSQLExercices> Exercice;
    bool Exporter = false;
    foundation::TFormeDon FormeDon = foundation::TFormeDon::fdVide;
    std::string InfoCompte;
    std::string Libelle;
    std::string Libre;
    foundation::TNumeroCompte ModePaiement; // treasury account; the destination of a transfer
    std::string ModeReglement;
    Money Montant;
    Money MontantDevise;
    bool Mutualisation = false;
    foundation::TNatureDon NatureDon = foundation::TNatureDon::ndVide;
    foundation::TNullableInteger NumCerfa; // above 0: the entry can no longer change
    foundation::TNullableUTF8Text NumeroPiece;
    foundation::TTypeOperation Origine = foundation::TTypeOperation::C_OPERATION_NULL;
    bool Pointer = false;
    foundation::TNullableInteger Proprietaire; // a TSaisieProprietaire ordinal
    std::string Releve;
    RecordId<TSQLSecteur> Secteur;
    foundation::TStatusSaisie Status = foundation::TStatusSaisie::statusBrouillard;
    foundation::TNumeroCompte Tiers;
    std::int64_t Ventilation = 0; // the multi-line header of a line, 0 for a stand-alone entry
    foundation::TRecordVersion version;

    // Every column as a new entry of that sector and fiscal year has it: no analytic code
    // ("9999"), created today, no ID.
    void Initialise(TID SecteurID, TID ExerciceID);
};

// An entry, or a line of a multi-line entry.
class TSQLSaisie : public TSQLSaisieBase {
    ARDELA_PERSISTENT(TSQLSaisie, TSQLSaisieBase)

public:
    std::int32_t Numero = 0;
    foundation::TEtatSaisie Etat = foundation::TEtatSaisie::etatValide;
    foundation::TNiveauErreur StatusErreur = foundation::TNiveauErreur::neNone;

    void Initialise(TID SecteurID, TID ExerciceID);
    // A new line of that multi-line header: its sector, year, date, value date, pointing,
    // status, label and owner.
    void Initialise(const TSQLMultiligne& Multiligne);

    // The exchange object of the entry: {"NomTable":"Saisie","Valeur":{...}}.
    std::string GetTzJson();

    // The donation form and nature a tax receipt needs, from the entry's treasury account: its
    // payment account, or for a multi-line line the account of its counter-part row. True when
    // the entry changed; the caller writes FormeDon and NatureDon.
    bool InitFormeNatureDonDefaut(TSQLRest& Rest, bool ForceReinit);
    bool InitFormeNatureDonSiVide(TSQLRest& Rest) { return InitFormeNatureDonDefaut(Rest, false); }
};

// A ledger line: "<entry number>-<position>".
class TSQLEcriture : public TSQLSaisieBase {
    ARDELA_PERSISTENT(TSQLEcriture, TSQLSaisieBase)

public:
    std::string Numero;
    foundation::TNumeroCompte Compte;
    foundation::TNumeroCompte ContrePartie;
    std::string ContrePartieInterne;
    std::string Journal; // one of CodesJournaux
    Money MontantCredit;
    Money MontantDebit;
    foundation::TNullableInteger NumeroCloture;
    foundation::TNullableInteger NumeroFec;
    std::int64_t NumeroSaisie = 0;

    // The entry number of a ledger-line number: the integer before the first "-", else 0.
    static std::int64_t GetNumeroSaisieFromNumero(std::string_view Numero);
};

// The header of a multi-line entry, whose lines are entries.
class TSQLMultiligne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLMultiligne, TSQLArDeLaRecord)

public:
    std::int32_t Numero = 0;
    bool Allecritures = false;
    bool Averifier = false;
    TDateTime DateOperation;
    foundation::TNullableDateTime DatePaiement;
    foundation::TNullableDateTime DatePointage;
    foundation::TNullableDateTime DateValeur;
    foundation::TNullableDateTime DebutPeriode;
    foundation::TNullableDateTime FinPeriode;
    CascadeId<TSQLExercices> Exercice;
    bool Exporter = false;
    std::string Infocompte;
    std::string Libelle;
    std::string Libre;
    std::int32_t NbLigneCredit = 0;
    std::int32_t NbLigneDebit = 0;
    foundation::TNullableInteger NumeroFacture; // invoice, repayment-request or quote number
    foundation::TNullableUTF8Text NumeroPiece;
    bool Pointer = false;
    foundation::TSaisieProprietaire Proprietaire = foundation::TSaisieProprietaire::spDefault;
    std::string Releve;
    RecordId<TSQLSecteur> Secteur;
    foundation::TStatusSaisie Status = foundation::TStatusSaisie::statusBrouillard;
    Money TotalCredit;
    Money TotalDebit;
    foundation::TMultiLigneType TypeMultiligne = foundation::TMultiLigneType::MultiLigneClassique;
    foundation::TEtatSaisie Etat = foundation::TEtatSaisie::etatValide;
    foundation::TRecordVersion version;
    foundation::TNiveauErreur StatusErreur = foundation::TNiveauErreur::neNone;

    // A new draft header of that sector and fiscal year: no label, lines, totals nor pointing.
    void Initialise(TID SecteurID, TID ExerciceID);

    // The exchange object of the header: {"NomTable":"Multiligne","Valeur":{...}}.
    std::string GetTzJson();
};

// One user's folders and prefixes for a fiscal year and a sector.
class TSQLLienCloud : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLienCloud, TSQLArDeLaRecord)

public:
    RecordId<TSQLExercices> IDExercice;
    RecordId<TSQLSecteur> IDSecteur;
    std::string SUIDUtilisateur;
    std::string CheminFacture;
    std::string CheminPiece;
    std::string ClientRacine;
    std::string DevisRacine;
    std::string FacturePrefix;
    std::string PiecePrefix;
    std::string DevisPrefix;
    std::string CheminSourcePiece;
    std::string DDRPrefix;
    std::string ImmobilisationPrefix;

    // The piece prefixes of a user in a fiscal year and a sector: the link row's, else the
    // fiscal year's, else the default ("P", "F", "D", "DDR", "I").
    static std::string getAchatPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                      TID ExerciceID, TID SecteurID);
    static std::string getFacturePrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                        TID ExerciceID, TID SecteurID);
    static std::string getDevisPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                      TID ExerciceID, TID SecteurID);
    static std::string getDDRPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur, TID ExerciceID,
                                    TID SecteurID);
    static std::string getImmobilisationPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                               TID ExerciceID, TID SecteurID);
};

// The column of the user's link row for that fiscal year and sector when it is set, else the
// fiscal year's column; empty without either.
std::string LinkOrFiscalYearValue(TSQLRest& rest, const std::string& suid, TID exercice, TID secteur,
                                  std::string TSQLLienCloud::*colonneLien,
                                  std::string TSQLExercices::*colonneExercice);

// The folder that a stored folder text names under the user's documents root, created when
// missing, with a final delimiter. The text may be a Windows folder: backslashes become slashes
// and a drive or leading delimiter is dropped, so the folder is always taken from the root; a path
// that would leave the root raises EQDFileProvider and nothing is created. A text of at most 2
// characters is no folder: empty. With `creationObligatoire`, a folder that cannot be created
// raises "Le repertoire ... n'est pas correct."; without, it is returned as it is.
std::string DossierSousRacine(foundation::TDiskFileProvider& documents, std::string_view stocke,
                              bool creationObligatoire);

// The exchange object of a record: its table name and its columns but the numbering, change
// counter and stamps, as compact JSON.
std::string ExchangeObject(TSQLArDeLaRecord& record);

// The donation form and nature a tax receipt needs, from the entry's treasury account: true
// when the entry changed.
bool InitFormeNatureDon(TSQLSaisieBase& saisie, std::string_view compteTresorerie, bool ForceReinit);

// Piece numbers: at least four digits ("0000") or at least two ("00").
std::string NumeroPiece4(std::int64_t numero);
std::string NumeroPiece2(std::int64_t numero);

// The table rules of the accounting records: required columns and indexes.
void RegisterAccountingRecords();

} // namespace ardela::data
