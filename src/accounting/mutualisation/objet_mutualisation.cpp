/*
 * Keeps the settings of a cost-sharing group in a sectioned text file and works out, from the
 * ledger, what each party has been asked for and what is still to be asked. Party 0 is the support
 * and reads its own section like the partners, while group-wide values sit in common sections.
 * Setters change the loaded file object, and some of them also update database rows at once; the
 * file itself reaches the store only through Enregistre. The amounts are a snapshot taken by
 * ReCalculMontantRemboursement, so it must run before they are read and again after entries,
 * percentages or partners change.
 */
#include "accounting/mutualisation/objet_mutualisation.h"

#include "accounting/charts/gestion_plan.h"
#include "data/connection/qd_connection.h"
#include "data/files/db_file_provider.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

#include <cmath>
#include <optional>
#include <sstream>

namespace ardela::accounting {

namespace {

using foundation::Value;

constexpr const char* kFichier = "Mutualisation";
constexpr const char* kGeneral = "General";
constexpr const char* kPivot = "Pivot";
constexpr const char* kSautDeLigne = "%RL%";
constexpr int kErreurIndex = 1;
// The internal account of the partners' repayments: not a product to share again.
constexpr const char* kCompteInterneRemboursement = "19-112";

// A percentage to the ten-thousandth, as the shares and their total are computed.
std::int64_t PourcentageExact(double pourcentage)
{
    // Rounds instead of truncating, because a double such as 33.3333 times 10,000 may land just
    // under 333,333. Totals and zero tests are then exact integer comparisons.
    return std::llround(pourcentage * foundation::Money::kScale);
}

// Pourcentage % of Total, to the cent, an exact half to the even cent.
Money Part(Money Total, double Pourcentage)
{
    // Two 64-bit factors can exceed 64 bits when multiplied but always fit in 128.
    const __int128 produit = static_cast<__int128>(Total.Raw()) * PourcentageExact(Pourcentage);
    // Both factors carry a scale of 10,000, and the division by 100 of a percentage cancels the
    // 100 cents of a unit. For 100.00 at 33.3333 %, 1,000,000 x 333,333 / 100,000,000 gives 3,333
    // cents with a remainder of 33,000,000, hence 33.33.
    constexpr __int128 kDiviseur = 100'000'000; // raw units and percentage to cents
    __int128 cents = produit / kDiviseur;
    const __int128 reste = produit % kDiviseur;
    const __int128 double_reste = 2 * (reste < 0 ? -reste : reste);
    // Integer division truncates towards zero, so the correction moves away from zero, in the
    // direction of the product's sign. At 50 %, 0.25 gives 12.5 cents and stays at the even 12,
    // while 0.35 gives 17.5 cents and goes up to 18.
    if (double_reste > kDiviseur || (double_reste == kDiviseur && cents % 2 != 0)) {
        cents += produit < 0 ? -1 : 1;
    }
    return Money::FromCents(static_cast<std::int64_t>(cents));
}

std::string VersStockage(const std::string& texte)
{
    // The pair must go first: replacing "\r" before it would turn one Windows line break into two
    // markers.
    std::string s = foundation::ReplaceAll(texte, "\r\n", kSautDeLigne);
    s = foundation::ReplaceAll(s, "\r", kSautDeLigne);
    return foundation::ReplaceAll(s, "\n", kSautDeLigne);
}

// Whichever kind of break went in, "\r" comes out, so a text does not necessarily return byte for
// byte.
std::string DepuisStockage(const std::string& texte)
{
    return foundation::ReplaceAll(texte, kSautDeLigne, "\r");
}

// The credit minus the debit (or the reverse) of the shared ledger lines of the year.
Money Solde(data::TSQLRest& Rest, const std::string& Where, std::vector<Value> Valeurs, bool Produits)
{
    // Stays at zero when no line matches. Valeurs must follow the order of the question marks in
    // Where. A product account with 500 in credit and 100 in debit counts for 400, and a charge
    // account with the same figures for -400.
    Money solde;
    for (const auto& ligne : Rest.RetrieveRows<data::TSQLEcriture>(Where, Valeurs)) {
        solde +=
            Produits ? ligne.MontantCredit - ligne.MontantDebit : ligne.MontantDebit - ligne.MontantCredit;
    }
    return solde;
}

} // namespace

// fBq points to the file object held by Base and is not owned here, so Base must outlive this
// object. Loading a user's text replaces the content of that same object; no separate copy is
// made.
TObjetMutualisation::TObjetMutualisation(session::IBaseComptable& Base, const std::string& UserKey)
    : fBq(&Base.Fichiers().Bloquefile(kFichier, false)), FBase(&Base)
{
    if (UserKey.empty()) {
        return;
    }
    data::TSQLFichierTexte fichier;
    // If the user's file row or its content is not found, the settings loaded from the base stay
    // in place.
    if (Base.RestClient().Retrieve("NomFichier=?", {Value("/USERS/" + UserKey + "/" + kFichier)}, fichier)) {
        if (const auto contenu = data::TSQLFichierTexte::GetFileContent(Base.RestClient(), fichier.ID)) {
            fBq->SetText(*contenu);
        }
    }
}

// Opens the settings without a user key, so only the base's own partner count decides.
bool TObjetMutualisation::EstUneBaseUtilisantLaMutualisation(session::IBaseComptable& Base)
{
    return TObjetMutualisation(Base).NbPartenaire() > 0;
}

// The target is always the base's file kFichier, whichever text the constructor loaded.
void TObjetMutualisation::Enregistre()
{
    std::stringstream contenu;
    fBq->SaveToStream(contenu);
    FBase->Connection().FileProvider().FileFromStream(kFichier, contenu);
}

std::string TObjetMutualisation::Section(int Index)
{
    return "Partenaire" + std::to_string(Index);
}

// Index 0 passes even without partners. The upper bound follows the stored count, so the count
// must be raised before a new partner's section can be read or written.
void TObjetMutualisation::VerifieIndex(int Index) const
{
    if (Index < 0 || Index > NbPartenaire()) {
        throw EMutualisation("Partenaire " + std::to_string(Index) + " inexistant (" +
                                 std::to_string(NbPartenaire()) + " partenaires)",
                             kErreurIndex);
    }
}

std::string TObjetMutualisation::ReadPartie(int Index, const char* Cle, const std::string& Defaut) const
{
    VerifieIndex(Index);
    return fBq->ReadString(Section(Index), Cle, Defaut);
}

void TObjetMutualisation::WritePartie(int Index, const char* Cle, const std::string& Value)
{
    VerifieIndex(Index);
    fBq->WriteString(Section(Index), Cle, Value);
}

// A negative stored count is read as 0, which keeps the party loops and the sizes of the amount
// vectors valid.
int TObjetMutualisation::NbPartenaire() const
{
    return std::max(fBq->ReadInteger(kGeneral, "NbPartenaire", 0), 0);
}

// Changes the count alone: no section is created or erased, and no account is made.
void TObjetMutualisation::SetNbPartenaire(int Value)
{
    fBq->WriteInteger(kGeneral, "NbPartenaire", Value);
}

void TObjetMutualisation::AjoutePartenaire()
{
    // The count goes up first, because InitComptes goes through accessors that reject an index
    // beyond it. With two partners, the count becomes 3 and then party 3 gets its accounts.
    SetNbPartenaire(NbPartenaire() + 1);
    InitComptes(NbPartenaire());
}

// Fills in only the accounts that are still empty, so calling it again keeps those already chosen.
void TObjetMutualisation::InitComptes(int Index)
{
    if (GetIsPivot(Index)) {
        if (GetFondRoulement(Index).empty()) {
            SetFondRoulement(Index, GetRacineCompteFondRoulement(Index));
        }
        if (GetCompteTiers(Index).empty() && !GetRacineCompteTiers(Index).empty()) {
            SetCompteTiers(Index, GetRacineCompteTiers(Index));
        }
        return;
    }
    TGestionPlan plan(*FBase);
    const auto nouveau = [&](const std::string& racine) {
        // An empty result means that no account was obtained. The callers then leave the setting
        // empty, and a later call can try again.
        return plan.AddComptePerso(racine, 0, GetNom(Index), true);
    };
    if (GetFondRoulement(Index).empty()) {
        if (const std::string compte = nouveau(GetRacineCompteFondRoulement(Index)); !compte.empty()) {
            SetFondRoulement(Index, compte);
        }
    }
    if (GetCompteTiers(Index).empty()) {
        if (const std::string compte = nouveau(GetRacineCompteTiers(Index)); !compte.empty()) {
            SetCompteTiers(Index, compte);
        }
    }
    // Second attempt, reached only when the fund root yielded no account: the sub-account is then
    // taken from the mutualisation root.
    if (GetFondRoulement(Index).empty()) {
        if (const std::string compte = nouveau(GetRacineCompteMutualisation(Index)); !compte.empty()) {
            SetFondRoulement(Index, compte);
        }
    }
}

void TObjetMutualisation::SupprimePartenaire(int Index)
{
    const int nombre = NbPartenaire();
    // Stricter than VerifieIndex: the support, index 0, cannot be removed.
    if (Index < 1 || Index > nombre) {
        throw EMutualisation("Partenaire " + std::to_string(Index) + " inexistant (" +
                                 std::to_string(nombre) + " partenaires)",
                             kErreurIndex);
    }
    // Sections must stay numbered without gaps, since parties are found by number alone. Removing
    // partner 2 of 4 copies section 3 into 2 and section 4 into 3, then erases 4. Each target is
    // erased before it is written, so that no key of its former partner survives.
    for (int j = Index; j < nombre; ++j) {
        fBq->EraseSection(Section(j));
        fBq->WriteSection(Section(j), fBq->ReadSectionComplet(Section(j + 1)));
    }
    fBq->EraseSection(Section(nombre));
    // Amounts computed earlier are not shifted with the sections; run ReCalculMontantRemboursement
    // before reading them by index again.
    SetNbPartenaire(nombre - 1);
}

std::string TObjetMutualisation::GetAbrege(int Index) const
{
    return ReadPartie(Index, "Abrege", "");
}
void TObjetMutualisation::SetAbrege(int Index, const std::string& Value)
{
    WritePartie(Index, "Abrege", Value);
}
std::string TObjetMutualisation::GetAna1(int Index) const
{
    // The default is the same code that the repayment requests pass as kAucunAnalytique.
    return ReadPartie(Index, "Ana1", "9999");
}
void TObjetMutualisation::SetAna1(int Index, const std::string& Value)
{
    WritePartie(Index, "Ana1", Value);
}
std::string TObjetMutualisation::GetAna2(int Index) const
{
    return ReadPartie(Index, "Ana2", "9999");
}
void TObjetMutualisation::SetAna2(int Index, const std::string& Value)
{
    WritePartie(Index, "Ana2", Value);
}
std::string TObjetMutualisation::GetCompteBanque(int Index) const
{
    // With this default, a party whose bank account was never set still passes the bank rule in
    // Valid.
    return ReadPartie(Index, "CompteBanque", "5121");
}
void TObjetMutualisation::SetCompteBanque(int Index, const std::string& Value)
{
    WritePartie(Index, "CompteBanque", Value);
}
std::string TObjetMutualisation::GetCompteTiers(int Index) const
{
    // Empty stands for "not made yet", which is what InitComptes tests.
    return ReadPartie(Index, "CompteTiers", "");
}
std::string TObjetMutualisation::GetFondRoulement(int Index) const
{
    return ReadPartie(Index, "CompteFondRoulement", "");
}

// Touches only the chart rows of the current fiscal year and writes only their title; other years
// keep theirs. Nothing happens when the account has no row.
void TObjetMutualisation::NommeCompte(int Index, const std::string& Compte)
{
    auto& rest = FBase->RestClient();
    for (auto& compte : rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Numero=?) and (Exercice=?)", {Value(Compte), Value(FBase->AnneeExercice())})) {
        compte.Intitule = GetNom(Index);
        rest.Update(compte, {"Intitule"});
    }
}

void TObjetMutualisation::SetCompteTiers(int Index, const std::string& Value)
{
    // Comes before the transaction, so an invalid index throws before any row is touched. The
    // setting itself lies outside the transaction, which groups the account title and the family
    // row.
    WritePartie(Index, "CompteTiers", Value);
    auto& rest = FBase->RestClient();
    data::TScopedTransaction transaction(rest);
    NommeCompte(Index, Value);
    for (auto& famille :
         rest.RetrieveRows<data::TSQLFamille>("Numero=?", {foundation::Value(GetNumeroFamille(Index))})) {
        famille.CompteTiers = Value;
        rest.Update(famille, {"CompteTiers"});
    }
    transaction.Commit();
}

// Unlike the counterparty account, this one is not copied to the family row. For the support,
// InitComptes passes the root itself, so the root account takes the support's name.
void TObjetMutualisation::SetFondRoulement(int Index, const std::string& Value)
{
    WritePartie(Index, "CompteFondRoulement", Value);
    NommeCompte(Index, Value);
}

std::int64_t TObjetMutualisation::GetNumeroFamille(int Index) const
{
    VerifieIndex(Index);
    return GetIsPivot(Index) ? 0 : fBq->ReadInteger(Section(Index), "NumeroFamille", 0);
}

void TObjetMutualisation::SetNumeroFamille(int Index, std::int64_t Value)
{
    VerifieIndex(Index);
    if (!GetIsPivot(Index)) {
        fBq->WriteString(Section(Index), "NumeroFamille", std::to_string(Value));
    }
}

double TObjetMutualisation::GetPourcentage(int Index) const
{
    VerifieIndex(Index);
    // The fallback of 0 is what Valid reports as an uninitialised percentage.
    return fBq->ReadExtended(Section(Index), "Pourcentage", 0);
}

void TObjetMutualisation::SetPourcentage(int Index, double Value)
{
    VerifieIndex(Index);
    fBq->WriteExtended(Section(Index), "Pourcentage", Value);
}

// One key for the fund root of every party: the one it is read from.
std::string TObjetMutualisation::GetRacineCompteFondRoulement(int Index) const
{
    VerifieIndex(Index);
    return fBq->ReadString(kGeneral, "RacineCompteFondRoulementPivot", "1034");
}
void TObjetMutualisation::SetRacineCompteFondRoulement(int Index, const std::string& Value)
{
    // Index is only checked, never used to choose a key: a change made for one party applies to
    // all.
    VerifieIndex(Index);
    fBq->WriteString(kGeneral, "RacineCompteFondRoulementPivot", Value);
}

// One root serves all partners, and the support has none. GenereDemande passes it as the account
// of the first line of a request.
std::string TObjetMutualisation::GetRacineCompteMutualisation(int Index) const
{
    VerifieIndex(Index);
    return GetIsPivot(Index) ? std::string() : fBq->ReadString(kGeneral, "RacineMutualisation", "7019");
}
void TObjetMutualisation::SetRacineCompteMutualisation(int Index, const std::string& Value)
{
    VerifieIndex(Index);
    fBq->WriteString(kGeneral, GetIsPivot(Index) ? "RacineMutualisationPivot" : "RacineMutualisation", Value);
}

// The default equals kCompteInterneRemboursement, the fixed account that
// ReCalculMontantRemboursement leaves out of the products already shared.
std::string TObjetMutualisation::GetRacineCompteMutualisationInterne(int Index) const
{
    VerifieIndex(Index);
    return GetIsPivot(Index) ? std::string()
                             : fBq->ReadString(kGeneral, "RacineMutualisationInterne", "19-112");
}
void TObjetMutualisation::SetRacineCompteMutualisationInterne(int Index, const std::string& Value)
{
    VerifieIndex(Index);
    fBq->WriteString(kGeneral,
                     GetIsPivot(Index) ? "RacineMutualisationPivotInterne" : "RacineMutualisationInterne",
                     Value);
}

std::string TObjetMutualisation::GetRacineCompteTiers(int Index) const
{
    VerifieIndex(Index);
    return GetIsPivot(Index) ? std::string() : fBq->ReadString(kGeneral, "RacineCompteTiers", "4562");
}
void TObjetMutualisation::SetRacineCompteTiers(int Index, const std::string& Value)
{
    VerifieIndex(Index);
    fBq->WriteString(kGeneral, GetIsPivot(Index) ? "RacineCompteTiersPivot" : "RacineCompteTiers", Value);
}

// Finds the column by its name at run time. The property is dereferenced at once, so Colonne must
// be an exact property name of TSQLFamille. A party without a family row gives an empty text.
std::string TObjetMutualisation::ChampFamille(int Index, const std::string& Colonne) const
{
    data::TSQLFamille famille;
    if (!FBase->RestClient().Retrieve("Numero=?", {Value(GetNumeroFamille(Index))}, famille)) {
        return {};
    }
    return famille.ClassType().FindProperty(Colonne)->GetValue(famille).ToTextOr("");
}

std::string TObjetMutualisation::GetNom(int Index) const
{
    VerifieIndex(Index);
    if (GetIsPivot(Index)) {
        // The base may have no sector; the support's identity then reads as empty, and Valid
        // reports the missing parts.
        const auto* secteur = FBase->Secteur();
        return secteur != nullptr ? secteur->NomStructureOfficiel : std::string();
    }
    return ChampFamille(Index, "Intitule");
}

std::string TObjetMutualisation::GetAdresse(int Index, int Ligne) const
{
    VerifieIndex(Index);
    static const char* const kLignesFamille[] = {"Adresse1", "Adresse2", "Adresse3", "Lieudit"};
    // Lines run from 1 to 4, the fourth being the locality; any other number gives an empty text,
    // whereas a bad Index has already thrown. The two arrays must keep the same order, since both
    // are indexed by Ligne - 1.
    if (Ligne < 1 || Ligne > 4) {
        return {};
    }
    if (GetIsPivot(Index)) {
        const auto* secteur = FBase->Secteur();
        if (secteur == nullptr) {
            return {};
        }
        const std::string* lignes[] = {&secteur->add1, &secteur->add2, &secteur->add3, &secteur->LieuDit};
        return *lignes[Ligne - 1];
    }
    return ChampFamille(Index, kLignesFamille[Ligne - 1]);
}

std::string TObjetMutualisation::GetCodePostal(int Index) const
{
    VerifieIndex(Index);
    const auto* secteur = FBase->Secteur();
    return GetIsPivot(Index) ? (secteur != nullptr ? secteur->CP : std::string())
                             : ChampFamille(Index, "CodePostal");
}

std::string TObjetMutualisation::GetVille(int Index) const
{
    VerifieIndex(Index);
    const auto* secteur = FBase->Secteur();
    return GetIsPivot(Index) ? (secteur != nullptr ? secteur->Ville : std::string())
                             : ChampFamille(Index, "Ville");
}

std::string TObjetMutualisation::GetEmail(int Index) const
{
    VerifieIndex(Index);
    const auto* secteur = FBase->Secteur();
    return GetIsPivot(Index) ? (secteur != nullptr ? secteur->Courriel : std::string())
                             : ChampFamille(Index, "Email");
}

// Distinct from GetCompteBanque(0), which is read from the support's own section. The repayment
// run can post a transfer between the two when they differ.
std::string TObjetMutualisation::CompteBanqueMutualisation() const
{
    return fBq->ReadString(kPivot, "CompteBanque", "");
}
void TObjetMutualisation::SetCompteBanqueMutualisation(const std::string& Value)
{
    fBq->WriteString(kPivot, "CompteBanque", Value);
}
std::string TObjetMutualisation::CompteCaisseMutualisation() const
{
    return fBq->ReadString(kPivot, "CompteCaisse", "");
}
void TObjetMutualisation::SetCompteCaisseMutualisation(const std::string& Value)
{
    fBq->WriteString(kPivot, "CompteCaisse", Value);
}
std::string TObjetMutualisation::MailExpediteur() const
{
    return fBq->ReadString(kGeneral, "MailExpediteur", "");
}
void TObjetMutualisation::SetMailExpediteur(const std::string& Value)
{
    fBq->WriteString(kGeneral, "MailExpediteur", Value);
}
std::string TObjetMutualisation::MailSujet() const
{
    return fBq->ReadString(kGeneral, "MailSujet", "");
}
void TObjetMutualisation::SetMailSujet(const std::string& Value)
{
    fBq->WriteString(kGeneral, "MailSujet", Value);
}
std::string TObjetMutualisation::MailTexte() const
{
    return DepuisStockage(fBq->ReadString(kGeneral, "MailTexte", ""));
}
void TObjetMutualisation::SetMailTexte(const std::string& Value)
{
    fBq->WriteString(kGeneral, "MailTexte", VersStockage(Value));
}
std::string TObjetMutualisation::MailSignature() const
{
    return DepuisStockage(fBq->ReadString(kGeneral, "MailSignature", ""));
}
void TObjetMutualisation::SetMailSignature(const std::string& Value)
{
    fBq->WriteString(kGeneral, "MailSignature", VersStockage(Value));
}

// A report chosen in the settings wins over the server's default, and without a server parameter
// base the default is empty. EtatFacture, by contrast, uses the server's default alone.
std::string TObjetMutualisation::EtatEtat() const
{
    auto* reference = FBase->BaseParametrageServeur();
    const std::string defaut = reference != nullptr
                                   ? reference->GetEtatDefaut(static_cast<std::int32_t>(
                                         foundation::TEtatDefaut::C_DEFAUT_ETAT_MUTUALISATION_BILAN))
                                   : std::string();
    return fBq->ReadString("Etat", "Etat", defaut);
}

std::string TObjetMutualisation::EtatFacture() const
{
    auto* reference = FBase->BaseParametrageServeur();
    return reference != nullptr ? reference->GetEtatDefaut(static_cast<std::int32_t>(
                                      foundation::TEtatDefaut::C_DEFAUT_ETAT_FACTURE))
                                : std::string();
}

// Entries with a DateMutualisation count as already shared, those without one as still to share;
// each half yields a net cost, charges minus products. It sums ledger lines, so newly posted
// entries count only once the ledger holds them.
void TObjetMutualisation::ReCalculMontantRemboursement()
{
    auto& rest = FBase->RestClient();
    const Value exercice(FBase->AnneeExercice());
    const int nombre = NbPartenaire();
    // One slot more than there are partners, for the support at 0. Assigning also wipes the
    // amounts of an earlier call.
    FMontantARembourser.assign(static_cast<std::size_t>(nombre) + 1, Money());
    FMontantRembourser.assign(static_cast<std::size_t>(nombre) + 1, Money());

    const Money produitsPartages = Solde(
        rest,
        "(Mutualisation=?) and (Compte like '7%') and (DateMutualisation is not Null) and (CompteInterne<>?) "
        "and (Exercice=?)",
        {Value(true), Value(kCompteInterneRemboursement), exercice}, true);
    const Money chargesPartagees = Solde(
        rest, "(Mutualisation=?) and (Compte like '6%') and (DateMutualisation is not Null) and (Exercice=?)",
        {Value(true), exercice}, false);
    FTotalRembourser = chargesPartagees - produitsPartages;

    FTotalRemboursementPartenaire = Money();
    for (int i = 1; i <= nombre; ++i) {
        // What a partner was asked this year is read from its counterparty account: the debit
        // total less the previous year's debit balance. A total of 900 with 300 from the previous
        // year gives 600.
        const std::string compte = GetCompteTiers(i);
        const Money demande =
            FBase->GetValuePO("TotalDebit", compte) - FBase->GetValuePOH("SoldeDebitNmoins1", compte);
        FMontantRembourser[static_cast<std::size_t>(i)] = demande;
        FTotalRemboursementPartenaire += demande;
    }
    // The support carries whatever the partners were not asked for: 800 already shared with 600
    // requested leaves 200. It turns negative when the requests exceed the shared cost.
    FTotalRemboursementPivot = FTotalRembourser - FTotalRemboursementPartenaire;
    FMontantRembourser[0] = FTotalRemboursementPivot;

    const Money produitsAPartager = Solde(
        rest, "(Mutualisation=?) and (Compte like '7%') and (DateMutualisation is Null) and (Exercice=?)",
        {Value(true), exercice}, true);
    const Money chargesAPartager = Solde(
        rest, "(Mutualisation=?) and (Compte like '6%') and (DateMutualisation is Null) and (Exercice=?)",
        {Value(true), exercice}, false);
    FTotalARembourser = chargesAPartager - produitsAPartager;

    Money parts;
    // The support's own percentage is not used here; it takes what is left. For 0.05 with partners
    // at 50 % and 25 %, the parts are 2 cents (2.5 to the even cent) and 1 cent, and the support
    // gets 2. The parts therefore always add up to the total.
    for (int i = 1; i <= nombre; ++i) {
        const Money part = Part(FTotalARembourser, GetPourcentage(i));
        FMontantARembourser[static_cast<std::size_t>(i)] = part;
        parts += part;
    }
    FTotalARemboursementPartenaire = parts;
    // Every rounding difference falls on the support.
    FMontantARembourser[0] = FTotalARembourser - parts;
    FTotalARemboursementPivot = FMontantARembourser[0];
}

Money TObjetMutualisation::GetMontantARembourser(int Index) const
{
    VerifieIndex(Index);
    const auto i = static_cast<std::size_t>(Index);
    // A valid index can lie beyond the vector, either before the first calculation or for a
    // partner added since; it then reads as zero.
    return i < FMontantARembourser.size() ? FMontantARembourser[i] : Money();
}

Money TObjetMutualisation::GetMontantRembourser(int Index) const
{
    VerifieIndex(Index);
    const auto i = static_cast<std::size_t>(Index);
    return i < FMontantRembourser.size() ? FMontantRembourser[i] : Money();
}

// Stops at the first broken rule. The short name is tested first because the later messages begin
// with it. An index out of range throws instead of giving a message.
bool TObjetMutualisation::Valid(int Index, std::string& Message) const
{
    Message.clear();
    const bool pivot = GetIsPivot(Index);
    const std::string abrege = GetAbrege(Index);
    const std::string ou =
        pivot ? " (dans \"Adminsitration\\Option de la base courante\")" : " (dans sa fiche \"Famille\")";
    if (abrege.empty()) {
        Message = "Le nom abrégé du partenaire " + std::to_string(Index) + " n'est pas initialisé";
    } else if (!pivot && GetNumeroFamille(Index) == 0) {
        Message = abrege + " : la fiche \"famille\" n'est pas initialisé";
    } else if (GetCompteBanque(Index).empty()) {
        Message = abrege + " : Compte de Banque de la mutualisation n'est pas initialisé";
    } else if (PourcentageExact(GetPourcentage(Index)) == 0) {
        Message = abrege + " : Le pourcentage de la mutualisation n'est pas initialisé";
    } else if (GetEmail(Index).empty()) {
        Message = abrege + " : L'email n'est pas initialisé" + ou;
    } else if (GetAdresse(Index, 1).empty() && GetAdresse(Index, 2).empty() && GetAdresse(Index, 3).empty() &&
               GetAdresse(Index, 4).empty()) {
        Message = abrege + " : L'adresse n'est pas initialisée" + ou;
    } else if (GetCodePostal(Index).empty()) {
        Message = abrege + " : Le code postal n'est pas initialisé" + ou;
    } else if (GetVille(Index).empty()) {
        Message = abrege + " : La ville n'est pas initialisé" + ou;
    }
    return Message.empty();
}

// The first failing party ends the check, and its message is kept. After the loop Message is
// empty, so only the total can still fill it.
bool TObjetMutualisation::ValidTous(std::string& Message) const
{
    std::int64_t total = 0;
    for (int i = 0; i <= NbPartenaire(); ++i) {
        if (!Valid(i, Message)) {
            return false;
        }
        total += PourcentageExact(GetPourcentage(i));
    }
    // The comparison is exact: three parties at 33.3333 make 999,999 instead of 1,000,000 and
    // fail, so one of them has to hold 33.3334.
    if (total != 100 * foundation::Money::kScale) {
        Message = "ATTENTION : Total des % de prise en charge <> 100%";
    }
    return Message.empty();
}

std::int64_t TObjetMutualisation::FamilleTiersMutualisaton(const std::string& Compte) const
{
    for (int i = 0; i <= NbPartenaire(); ++i) {
        // Ignores case and takes the first match, starting with the support. An empty Compte
        // matches the first party whose account is still empty.
        if (foundation::SameText(GetCompteTiers(i), Compte)) {
            return GetNumeroFamille(i);
        }
    }
    return 0;
}

void TObjetMutualisation::SauveInfoGrille(const std::string& NomGrille, const std::vector<int>& Largeurs)
{
    // NbCol says how many widths are current: going from five columns to three leaves the old
    // ColWidth3 and ColWidth4 in the section.
    fBq->WriteInteger(NomGrille, "NbCol", static_cast<int>(Largeurs.size()));
    for (std::size_t n = 0; n < Largeurs.size(); ++n) {
        fBq->WriteInteger(NomGrille, "ColWidth" + std::to_string(n), Largeurs[n]);
    }
}

} // namespace ardela::accounting
