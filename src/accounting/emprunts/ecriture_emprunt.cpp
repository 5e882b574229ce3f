/*
 * Builds the tree of loans with their repayments in the accounting year, and posts or erases the
 * entries of each. ConstruitArbreEmprunt copies the stored rows into node data, and the other
 * functions work on that data. LigneSaisie is the state they share: empty means no entry,
 * otherwise it holds the entry's number and blocks a second posting. Posting and erasing also name
 * the table, column and row that belong to the entry, so that the base and the node can agree.
 */
#include "accounting/emprunts/ecriture_emprunt.h"

#include "accounting/immobilisations/verifie_noeud.h"
#include "accounting/saisie/compta_lignes.h"
#include "data/model/records_immobilisations.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/display_text.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

using foundation::TDateTime;
using foundation::Value;

namespace {

// std::stol throws when the text does not start with a number, an empty text included. The numbers
// passed here were written by std::to_string when the tree was built.
std::int32_t Numero(const std::string& texte)
{
    return static_cast<std::int32_t>(std::stol(texte));
}

// This fills loan nodes and repayment nodes alike, so a repayment carries its loan's accounts and
// codes and can be posted without looking up its parent.
void CopieEmprunt(const data::TSQLEmprunt& emprunt, TTreeDataType_Emp& data)
{
    data.NumeroEmp = std::to_string(emprunt.Numero);
    data.DateAnniversaire = emprunt.DateAnniversaire;
    data.DatePret = emprunt.DatePret;
    data.fMontantEmprunt = emprunt.Montant;
    data.CompteEmprunt = emprunt.CompteEmprunt;
    data.CompteRembInteret = emprunt.CompteRembInteret;
    data.CompteRembAssurance = emprunt.CompteRembAssurance;
    data.CompteInterneEmprunt = emprunt.CompteInterneEmprunt;
    data.CompteInterneRembInteret = emprunt.CompteInterneRembInteret;
    data.CompteInterneRembAssurance = emprunt.CompteInterneRembAssurance;
    data.CodeAnalytique1 = emprunt.CodeAnalytique1;
    data.CodeAnalytique2 = emprunt.CodeAnalytique2;
    data.CodeAnalytique3 = emprunt.CodeAnalytique3;
    data.Preteur_nom = emprunt.Preteur_nom;
}

void AjouteNoeudEmprunt(session::IBaseComptable& Base, NoeudEcriture& Noeud, const data::TSQLEmprunt& emprunt,
                        TDateTime Maintenant)
{
    Noeud.Nom = emprunt.Preteur_nom + " - " + foundation::DisplayDate(emprunt.DateAnniversaire);
    Noeud.Data = InitData(TTtreeType::Emprunt, Base.DebutExercice());
    // The cast is unchecked: it relies on InitData creating a TTreeDataType_Emp for this node
    // type, as it must for PaiementEmprunt below.
    auto& data = static_cast<TTreeDataType_Emp&>(*Noeud.Data);
    CopieEmprunt(emprunt, data);
    data.LigneSaisie = emprunt.NumeroSaisieInitial;
    // The upper bound is the day after the year's end, excluded, so an operation on the last day
    // is kept even if its date carries a time.
    for (const auto& ligne : Base.RestClient().RetrieveRows<data::TSQLLigneEmprunt>(
             "(NEmprunt=?) AND (DateOperation>=?) AND (DateOperation<?) ORDER BY DateOperation",
             {Value(emprunt.Numero), Value(Base.DebutExercice()), Value(Base.FinExercice() + 1)})) {
        auto remb = InitData(TTtreeType::PaiementEmprunt, Base.DebutExercice());
        auto& r = static_cast<TTreeDataType_Emp&>(*remb);
        CopieEmprunt(emprunt, r);
        r.fMontantCapital = ligne.MontantCapital;
        r.fMontantInteret = ligne.MontantInteret;
        r.fMontantAssurance = ligne.MontantAssurance;
        r.fCapitalRestant = ligne.CapitalRestant;
        r.DateOperation = ligne.DateOperation;
        r.LigneSaisie = ligne.NumeroSaisie;
        r.fIgnoreErreur = ligne.IgnoreErreur;
        r.NumeroRemb = std::to_string(ligne.Numero);
        Noeud.Ajoute("Remboursement du " + foundation::DisplayDate(ligne.DateOperation), std::move(remb))
            .Icone = 1;
    }
    // The check runs last, when the node already holds its repayments.
    VerifieEmprunt(Base, Noeud, Maintenant);
}

} // namespace

std::unique_ptr<NoeudEcriture> ConstruitArbreEmprunt(session::IBaseComptable& Base,
                                                     std::optional<std::int32_t> NumeroEmprunt,
                                                     foundation::TDateTime Maintenant)
{
    // The condition text also carries the ORDER BY, so a condition that is true for every row
    // stands where there is no filter.
    const auto emprunts =
        NumeroEmprunt ? Base.RestClient().RetrieveRows<data::TSQLEmprunt>("Numero=?", {Value(*NumeroEmprunt)})
                      : Base.RestClient().RetrieveRows<data::TSQLEmprunt>("1=1 ORDER BY Numero", {});
    auto racine = std::make_unique<NoeudEcriture>();
    // A single loan becomes the root itself, even when no number was asked for, so callers must
    // not expect a RacineEmprunt root. When no loan is found, the result is a "Tous" root without
    // children.
    if (emprunts.size() == 1) {
        AjouteNoeudEmprunt(Base, *racine, emprunts.front(), Maintenant);
        return racine;
    }
    racine->Nom = "Tous";
    racine->Data = InitData(TTtreeType::RacineEmprunt, Base.DebutExercice());
    for (const auto& emprunt : emprunts) {
        // The child is added empty and then filled in place through the returned reference.
        AjouteNoeudEmprunt(Base, racine->Ajoute({}, nullptr), emprunt, Maintenant);
    }
    // The sums need the children's amounts, so they come after the loop.
    SommeEnfants(*racine);
    return racine;
}

bool PeutPasserEmpruntInitial(session::IBaseComptable& Base, const TTreeDataType_Emp& Emprunt)
{
    return Emprunt.LigneSaisie.empty() && Emprunt.DatePret >= Base.DebutExercice() &&
           Emprunt.DatePret <= Base.FinExercice();
}

bool PeutPasserRemboursement(session::IBaseComptable& Base, const TTreeDataType_Emp& Remboursement)
{
    return Remboursement.LigneSaisie.empty() && Remboursement.DateOperation >= Base.DebutExercice() &&
           Remboursement.DateOperation < Base.FinExercice();
}

bool PeutEffacerRemboursement(session::IBaseComptable& Base, const TTreeDataType_Emp& Remboursement)
{
    // The dates are those of PeutPasserRemboursement and the test on LigneSaisie is the opposite,
    // so a repayment can never be both postable and erasable.
    return !Remboursement.LigneSaisie.empty() && Remboursement.DateOperation >= Base.DebutExercice() &&
           Remboursement.DateOperation < Base.FinExercice();
}

bool PasseEmpruntInitial(session::IBaseComptable& Base, TTreeDataType_Emp& Emprunt, std::string& CompteBanque,
                         const TChoixBanque& Choix)
{
    const auto deja = [&](const std::string& numero) {
        return "L'emprunt du " + foundation::DisplayDate(Emprunt.DateOperation) + " est déjà enregistré " +
               numero + " il n'est donc pas généré";
    };
    if (!Emprunt.LigneSaisie.empty()) {
        foundation::Interaction().ShowMessage(deja(Emprunt.LigneSaisie));
        return false;
    }
    // No account means that none was chosen: the function returns false before anything is posted.
    // Otherwise the account is written back to the caller's variable, which can then serve for the
    // next posting.
    const auto banque = CompteBanqueOuChoix(CompteBanque, Choix);
    if (!banque) {
        return false;
    }
    CompteBanque = *banque;
    // The loan is read again to make sure that it still exists and to get its ID, which goes into
    // the reference: ID 42 gives PRET42. The amounts and accounts posted come from the node, not
    // from this row.
    data::TSQLEmprunt emprunt;
    if (!Base.RestClient().Retrieve("Numero=?", {Value(Numero(Emprunt.NumeroEmp))}, emprunt)) {
        throw EComptaLignes("L'emprunt " + Emprunt.NumeroEmp + " n'existe plus");
    }
    TComptaLignes builder("Emprunt " + EntreGuillemets(Emprunt.Preteur_nom) + " du " +
                              foundation::DisplayDate(Emprunt.DatePret),
                          foundation::TSaisieProprietaire::spEmpruntContracte, Emprunt.DatePret, Base,
                          "PRET" + std::to_string(emprunt.ID));
    return PosteEcriture(
        Base, {"Emprunt", "NumeroSaisieInitial", emprunt.Numero, {}}, builder,
        [&](TComptaLignes& b) {
            // The first argument false makes this a credit. The loan account is credited and the
            // bank debited with the same amount, so the entry balances.
            b.Add(false, Emprunt.CompteEmprunt, Emprunt.fMontantEmprunt, {}, {}, {}, false, 0, 0, 0,
                  EntreGuillemets("emprunt"), Emprunt.CompteInterneEmprunt);
            b.AddDebit(CompteBanque, Emprunt.fMontantEmprunt, {}, {}, {}, EntreGuillemets("banque"));
        },
        deja, Emprunt.LigneSaisie);
}

bool EffaceEmpruntInitial(session::IBaseComptable& Base, TTreeDataType_Emp& Emprunt)
{
    // With no entry number the test stops here and EffaceEcriture is not called.
    if (Emprunt.LigneSaisie.empty() ||
        !EffaceEcriture(Base, {"Emprunt", "NumeroSaisieInitial", Numero(Emprunt.NumeroEmp), {}},
                        Emprunt.LigneSaisie, foundation::TSaisieProprietaire::spEmpruntContracte)) {
        return false;
    }
    // The number is cleared only after a successful erasure; the loan then counts as not posted
    // and can be posted again.
    Emprunt.LigneSaisie.clear();
    return true;
}

bool PasseRemboursement(session::IBaseComptable& Base, TTreeDataType_Emp& Remboursement,
                        std::string& CompteBanque, const TChoixBanque& Choix)
{
    // One wording serves both the check just below and PosteEcriture, which receives this function
    // to report an entry already recorded.
    const auto deja = [&](const std::string& numero) {
        return "Le remboursement du " + foundation::DisplayDate(Remboursement.DateOperation) +
               " est déjà enregistré " + numero + " il n'est donc pas généré";
    };
    if (!Remboursement.LigneSaisie.empty()) {
        foundation::Interaction().ShowMessage(deja(Remboursement.LigneSaisie));
        return false;
    }
    const auto banque = CompteBanqueOuChoix(CompteBanque, Choix);
    if (!banque) {
        return false;
    }
    CompteBanque = *banque;
    // The bank account is kept on the node too, and the posting below names the CompteBanque
    // column so that it goes with the repayment's row.
    Remboursement.CompteBanque = CompteBanque;
    const auto& r = Remboursement;
    TComptaLignes builder("Remboursement du prêt " + EntreGuillemets(r.Preteur_nom) + " du " +
                              foundation::DisplayDate(r.DateAnniversaire),
                          foundation::TSaisieProprietaire::spEmpruntRembourse, r.DateOperation, Base, {});
    return PosteEcriture(
        Base, {"LigneEmprunt", "NumeroSaisie", Numero(r.NumeroRemb), "CompteBanque"}, builder,
        [&](TComptaLignes& b) {
            // The three debits share the loan's analytic codes; the bank line carries none.
            const auto debit = [&](const std::string& compte, const std::string& interne,
                                   foundation::Money montant, const char* nom) {
                b.Add(true, compte, montant, r.CodeAnalytique1, r.CodeAnalytique2, r.CodeAnalytique3, false,
                      0, 0, 0, EntreGuillemets(nom), interne);
            };
            debit(r.CompteEmprunt, r.CompteInterneEmprunt, r.fMontantCapital, "emprunt");
            debit(r.CompteRembInteret, r.CompteInterneRembInteret, r.fMontantInteret, "intêret");
            debit(r.CompteRembAssurance, r.CompteInterneRembAssurance, r.fMontantAssurance, "assurance");
            // The bank is credited with the sum of the three debits, which keeps the entry
            // balanced: capital 800, interest 150 and insurance 10 give 960.
            b.AddCredit(CompteBanque, r.fMontantCapital + r.fMontantInteret + r.fMontantAssurance, {}, {}, {},
                        EntreGuillemets("banque"));
        },
        deja, Remboursement.LigneSaisie, CompteBanque);
}

bool EffaceRemboursement(session::IBaseComptable& Base, TTreeDataType_Emp& Remboursement)
{
    if (Remboursement.LigneSaisie.empty() ||
        !EffaceEcriture(Base, {"LigneEmprunt", "NumeroSaisie", Numero(Remboursement.NumeroRemb), {}},
                        Remboursement.LigneSaisie, foundation::TSaisieProprietaire::spEmpruntRembourse)) {
        return false;
    }
    // As for the loan, the node forgets its entry only once the erasure has succeeded; a refusal
    // leaves the number in place.
    Remboursement.LigneSaisie.clear();
    return true;
}

std::vector<TTreeDataType_Emp*> RemboursementsSous(NoeudEcriture& Noeud)
{
    // The pointers lead to data owned by the tree. They must not outlive it, and posting through
    // one of them updates the node itself.
    std::vector<TTreeDataType_Emp*> donnees;
    DonneesSous(Noeud, TTtreeType::PaiementEmprunt, donnees);
    return donnees;
}

} // namespace ardela::accounting
