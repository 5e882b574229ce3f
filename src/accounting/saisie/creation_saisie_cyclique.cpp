/*
 * Turns forecast lines into accounting entries in three steps. ChargeOccurrences lists the dates
 * still to be entered, AffecteModes writes a mode text on each row, and CreeSaisies reads that
 * text back through KindMode to decide what to build. A Creation object holds the state of one
 * run: it fills one TComptaLignes at a time, closes it, and at the end hands the whole list to
 * GenereEnsemble together with the callback that marks the forecast lines. It keeps pointers to
 * the caller's rows, so the vector must not change during the run.
 */
#include "accounting/saisie/creation_saisie_cyclique.h"

#include "accounting/saisie/compta_lignes.h"
#include "data/connection/qd_connection.h"
#include "data/model/record_previsionnel.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_numerotation.h"

#include <memory>
#include <set>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TTypePiece;
using foundation::Value;

// The index is the TKindCyclique value, so the order must follow that enum. KindMode looks these
// texts up to recover the kind: rewording one changes both what is displayed and what is
// recognised.
const char* const kModes[] = {"",
                              "Recette",
                              "Dépense",
                              "Multi-lignes \"Ventilation recettes\"",
                              "Multi-lignes \"Ventilation dépenses\"",
                              "Multi-lignes \"Bordereau\"",
                              "Multi-lignes \"Facture\"",
                              "Multi-lignes \"Devis\"",
                              "Multi-lignes \"OD\"",
                              "Multi-ligne unique",
                              "Non crée"};

// Decides by the first character alone: "606" is an expense, while "706" and an empty account both
// count as receipts. AffecteModes and AjouteLignes share this test, so the mode and the side of a
// row follow the same rule.
bool EstDepense(const std::string& Compte)
{
    return Compte.starts_with('6');
}

// True for kinds 1 to 8. kcMultiUnique is offered in the column but lies above the range, as does
// kcNonCree, and an unrecognised text gives kcAucun below it; Fait reports such rows and leaves
// them unmarked.
bool Cree(int Kind)
{
    return Kind >= kcRecette && Kind <= kcOD;
}

TMultiLigneType TypeDe(int Kind)
{
    switch (Kind) {
    case kcBordereau:
        return TMultiLigneType::MultiLigneBordereau;
    case kcFacture:
        return TMultiLigneType::MultiLigneFacture;
    case kcDevis:
        return TMultiLigneType::MultiLigneDevis;
    default:
        return TMultiLigneType::MultiLigneClassique;
    }
}

std::string Jour(TDateTime date)
{
    return foundation::FormatDateTime("dd/mm/yyyy", date, foundation::FrenchFormatSettings());
}

constexpr const char* kContrepartieUnique =
    "Erreur de paramétrage : Dans le cas d'un regroupement de saisie (hors "
    "OD) les contrepartie doivent être sur un compte unique";
constexpr const char* kMemeNature =
    "Erreur de paramétrage : Dans le cas d'un regroupement de saisie (hors OD) les "
    "écritures doivent être de même nature (débit ou crédit)";

// One run: the builders made so far, the rows each one makes, and what a grouping accumulates.
class Creation {
public:
    // Both arguments are kept by reference and must outlive the object.
    Creation(session::IBaseComptable& Base, const TOptionsCreation& Options) : base_(Base), options_(Options)
    {}

    // Without grouping, each row opens and closes its own entry; with grouping, the first row that
    // can be made opens an entry which stays open until the loop ends. Nothing is generated before
    // every row has been added, so an exception from AjouteLignes leaves before GenereEnsemble is
    // called.
    TResultatCreation Fait(const std::vector<TOccurrence>& Lignes)
    {
        TResultatCreation resultat;
        resultat.Rapport = "Saisies crées ";
        const bool groupe = options_.Choix.Regroupement;
        std::string piece;
        int kind = kcAucun;
        for (const auto& ligne : Lignes) {
            if (!ligne.Coche) {
                continue;
            }
            kind = KindMode(ligne.Mode);
            if (!Cree(kind)) {
                resultat.Rapport += "\r\n" + ligne.Libelle + " du " + Jour(ligne.Date) +
                                    " : aucune saisie pour le mode \"" + ligne.Mode +
                                    "\", la ligne n'est pas marquée";
                continue;
            }
            // Termine moves courant_ away, which leaves it null: this test therefore opens an
            // entry for each ungrouped row, but only once for a group, whose piece number and
            // default label come from its first row.
            if (!courant_) {
                // Must run before facture_ is read below, because NumeroPiece also sets that
                // field.
                piece = NumeroPiece(kind, ligne);
                std::string libelle =
                    groupe ? (options_.LibelleRegroupement.empty() ? piece + " Regroupement"
                                                                   : options_.LibelleRegroupement)
                           : ligne.Libelle;
                if (kind == kcFacture) {
                    libelle = ligne.LibelleCompte + " : " + libelle;
                }
                courant_ = std::make_unique<TComptaLignes>(
                    libelle, foundation::TSaisieProprietaire::spDefault,
                    groupe ? options_.DateRegroupement : ligne.Date, base_, piece);
                courant_->Numerofacture = facture_;
            }
            // Choice 5 is the OD entry of the recettes table in AffecteModes. With it each row
            // writes its own counterpart, so accounts and sides may differ within the group;
            // otherwise the counterparts are summed for a single line after the loop.
            AjouteLignes(ligne, groupe && options_.Choix.ChoixRecette != 5);
            lignes_.push_back(&ligne);
            if (!groupe) {
                Termine(kind);
            }
        }
        // Writes the one counterpart of a cumulated group, on the side opposite to its rows:
        // receipts of 100.00 and 50.00 without VAT give one debit of 150.00. When the rows wrote
        // their own counterparts the total is still zero and no line is added here.
        if (groupe && courant_) {
            if (totalGroupe_ > Money()) {
                const auto& derniere = *lignes_.back();
                if (depensesGroupees_) {
                    courant_->AddCredit(contrepartieGroupe_, totalGroupe_, {}, {}, {}, derniere.Libelle);
                } else {
                    courant_->AddDebit(contrepartieGroupe_, totalGroupe_, {}, {}, {}, derniere.Libelle);
                }
            }
            Termine(kind);
        }
        // Leaves early so that GenereEnsemble is not called with an empty list.
        if (ecritures_.empty()) {
            resultat.Rapport += "\r\naucune";
            return resultat;
        }
        // The raw pointers only lend the entries to GenereEnsemble; ecritures_ keeps owning them.
        std::vector<std::pair<TComptaLignes*, TMultiLigneType>> liste;
        for (auto& [ecriture, type] : ecritures_) {
            liste.emplace_back(ecriture.get(), type);
        }
        // the forecast lines are marked with their entries, or not at all
        resultat.Numeros = TComptaLignes::GenereEnsemble(liste, [&] { Marque(base_, faites_); });
        // Pairs numbers and labels by position: Termine pushes one label for each entry, and the
        // numbers are expected in the order of the list.
        for (std::size_t i = 0; i < resultat.Numeros.size(); ++i) {
            resultat.Rapport += "\r\n" + std::to_string(resultat.Numeros[i]) + " : " + libelles_[i];
        }
        resultat.Avertissements = avertissements_;
        return resultat;
    }

    // Opens no transaction of its own. Fait runs it inside GenereEnsemble's callback, and
    // MarqueCreees wraps it in a transaction. The date written is the limit that ChargeOccurrences
    // compares against at the next load.
    static void Marque(session::IBaseComptable& Base, const std::vector<const TOccurrence*>& Lignes)
    {
        // in list order: the latest date of a line stays
        for (const auto* ligne : Lignes) {
            Base.Connection().ExecSQL("UPDATE Previsionnel SET DateFinCreationSaisie=:d WHERE ID=:i",
                                      {Value(ligne->Date), Value(ligne->NumPrevisionnel)});
        }
    }

private:
    // Every kind other than invoice and quote draws its number from the tpAchat series. The raw
    // number is kept in facture_ for an invoice and reset to 0 for the others, so that an earlier
    // invoice number cannot carry over to the next entry; the normalised text is returned.
    std::string NumeroPiece(int Kind, const TOccurrence& Ligne)
    {
        auto& numeros = base_.Numerotation();
        const TTypePiece type = Kind == kcFacture ? TTypePiece::tpFacture
                                : Kind == kcDevis ? TTypePiece::tpDevis
                                                  : TTypePiece::tpAchat;
        const std::int64_t numero = numeros.NumeroPieceCreer(type, Ligne.Date);
        facture_ = Kind == kcFacture ? numero : 0;
        return numeros.NumeroPieceNormalise(type, Ligne.Date, numero);
    }

    // Closes the open entry. It is labelled in the report by its first row, and its rows move to
    // faites_ to be marked later; clearing lignes_ keeps them from being counted again with the
    // next entry.
    void Termine(int Kind)
    {
        libelles_.push_back(lignes_.empty() ? std::string() : lignes_.front()->Libelle);
        ecritures_.emplace_back(std::move(courant_), TypeDe(Kind));
        faites_.insert(faites_.end(), lignes_.begin(), lignes_.end());
        lignes_.clear();
    }

    // Reads the forecast line again because the occurrence does not carry its VAT, analytic
    // accounts or member. With Cumule the counterpart is added to the group total instead of being
    // written.
    void AjouteLignes(const TOccurrence& Ligne, bool Cumule)
    {
        data::TSQLPrevisionnel prevision;
        if (!base_.RestClient().Retrieve(Ligne.NumPrevisionnel, prevision)) {
            throw ECreationCyclique("La ligne de prévisionnel " + std::to_string(Ligne.NumPrevisionnel) +
                                    " n'existe plus");
        }
        courant_->Libre = Ligne.Libre;
        // The answer stays in natureForme_, so later dues rows do not ask again. A missing
        // callback is treated like a cancelled choice and stops the run.
        if (base_.IsCotisation(Ligne.Compte) && !natureForme_) {
            natureForme_ = options_.NatureFormeDon ? options_.NatureFormeDon() : std::nullopt;
            if (!natureForme_) {
                throw ECreationCyclique("La nature et la forme du don n'ont pas été choisies");
            }
        }
        const int nature = natureForme_ ? natureForme_->first : 0;
        const int forme = natureForme_ ? natureForme_->second : 0;
        Money tva;
        const std::string taux =
            foundation::FormatFloat("0.##", prevision.TauxTVA.ToDouble(), foundation::FrenchFormatSettings());
        // The VAT is computed on top of the amount and rounded to the cent: 12.35 at 20 % gives
        // 2.47, hence a counterpart of 14.82.
        if (prevision.TauxTVA > Money()) {
            tva = Ligne.Montant.Multiply(prevision.TauxTVA.ToDouble() / 100.0,
                                         foundation::Rounding::HalfEvenToCent);
            // Remembers the last VAT account seen. A different one only adds a warning and becomes
            // the new reference, so the sequence A, B, A warns twice; each row's VAT is still
            // posted to its own account.
            if (compteTVA_.empty()) {
                compteTVA_ = prevision.CompteTVA;
            } else if (!foundation::SameText(compteTVA_, prevision.CompteTVA)) {
                avertissements_.push_back("Incohérance dans les compte de TVA : Un seul compte géré \"" +
                                          compteTVA_ + "\"");
                compteTVA_ = prevision.CompteTVA;
            }
        }
        const auto& a1 = prevision.CompteAnalytique1;
        const auto& a2 = prevision.CompteAnalytique2;
        const auto& a3 = prevision.CompteAnalytique3;
        const bool depense = EstDepense(Ligne.Compte);
        // the line on its account and its VAT on one side, the counterpart on the other
        courant_->Add(depense, Ligne.Compte, Ligne.Montant, a1, a2, a3, Ligne.Mutualise,
                      prevision.Adherent.value, nature, forme, prevision.Libelle, Ligne.CompteInterne);
        // Also skips a VAT that rounds to nothing, such as 5 % of 0.02.
        if (!tva.IsZero()) {
            courant_->Add(depense, prevision.CompteTVA, tva, a1, a2, a3, false, prevision.Adherent.value,
                          nature, forme, "TVA " + taux + "%", {});
        }
        const Money ttc = Ligne.Montant + tva;
        if (!Cumule) {
            // Member, nature and form go on the counterpart only for an expense; a receipt passes
            // zeros there.
            courant_->Add(!depense, Ligne.ContrePartie, ttc, {}, {}, {}, false,
                          depense ? prevision.Adherent.value : 0, depense ? nature : 0, depense ? forme : 0,
                          prevision.Libelle, {});
            return;
        }
        // A positive total means the group has begun, so the first row sets the account and side
        // that later rows must match. A group starting on counterpart 512 refuses a row on 530.
        if (totalGroupe_ > Money() && contrepartieGroupe_ != Ligne.ContrePartie) {
            throw ECreationCyclique(kContrepartieUnique);
        }
        if (totalGroupe_ > Money() && depensesGroupees_ != depense) {
            throw ECreationCyclique(kMemeNature);
        }
        contrepartieGroupe_ = Ligne.ContrePartie;
        totalGroupe_ = totalGroupe_ + ttc;
        depensesGroupees_ = depense;
    }

    session::IBaseComptable& base_;
    const TOptionsCreation& options_;
    std::unique_ptr<TComptaLignes> courant_;
    std::int64_t facture_ = 0;
    // Rows of the entry being built; faites_ holds those of the closed entries, in list order,
    // which Marque relies on.
    std::vector<const TOccurrence*> lignes_;
    std::vector<const TOccurrence*> faites_;
    // Parallel to libelles_: Termine adds to both together.
    std::vector<std::pair<std::unique_ptr<TComptaLignes>, TMultiLigneType>> ecritures_;
    std::vector<std::string> libelles_;
    std::vector<std::string> avertissements_;
    std::optional<std::pair<int, int>> natureForme_;
    std::string compteTVA_;
    std::string contrepartieGroupe_;
    Money totalGroupe_;
    bool depensesGroupees_ = false;
};

} // namespace

// The bounds test keeps an unknown kind from reading outside kModes; such a kind, like 0, gives an
// empty text.
std::string TexteMode(int Kind)
{
    return Kind > 0 && Kind <= kcNonCree ? kModes[Kind] : std::string();
}

int KindMode(const std::string& Mode)
{
    for (int kind = kcRecette; kind <= kcNonCree; ++kind) {
        if (foundation::SameText(Mode, kModes[kind])) {
            return kind;
        }
    }
    return kcAucun;
}

std::vector<std::string> TextesModes()
{
    // The end iterator points at kcNonCree and is excluded, which leaves out the empty text and
    // "Non crée".
    return {std::begin(kModes) + 1, std::begin(kModes) + kcNonCree};
}

std::vector<TOccurrence> ChargeOccurrences(const std::vector<data::TSQLPrevisionnel>& Lignes, TDateTime Debut,
                                           TDateTime Fin, const std::map<std::string, std::string>& Intitules)
{
    std::vector<TOccurrence> occurrences;
    for (const auto& ligne : Lignes) {
        // The title looked up is that of the counterpart account. Fait puts it in front of an
        // invoice's label; it stays empty when the account is not in the map.
        const auto intitule = Intitules.find(ligne.ContrePartie);
        for (const TDateTime date :
             data::TSQLPrevisionnel::CalculDates(ligne.DateReference, Debut, Fin, ligne.DateFin,
                                                 ligne.DateFinCreationSaisie, ligne.Periode)) {
            // The comparison includes equality, so an occurrence already marked is not offered
            // twice: with a line marked up to 31/03, the dates 31/03 and 30/04 leave only 30/04.
            if (date <= ligne.DateFinCreationSaisie) {
                continue;
            }
            TOccurrence o;
            o.Date = date;
            o.Libelle = ligne.Libelle;
            o.NumPrevisionnel = ligne.ID;
            o.Montant = ligne.Montant;
            o.Compte = ligne.Compte;
            o.ContrePartie = ligne.ContrePartie;
            o.LibelleCompte = intitule != Intitules.end() ? intitule->second : std::string();
            o.CompteInterne = ligne.CompteInterne;
            o.Libre = ligne.Libre;
            o.Mutualise = ligne.Mutualise;
            occurrences.push_back(std::move(o));
        }
    }
    return occurrences;
}

std::string AffecteModes(std::vector<TOccurrence>& Lignes, const TChoixModes& Choix)
{
    // Both tables are indexed by the choices of TChoixModes, so their order must follow those
    // lists. The clamps below keep the index inside them: a receipt choice of 7 is read as 5,
    // which is OD.
    static const int recettes[] = {kcRecette, kcVentilationRecettes, kcBordereau, kcFacture, kcDevis, kcOD};
    static const int depenses[] = {kcDepense, kcVentilationDepenses, kcOD};
    const int choixRecette = std::clamp(Choix.ChoixRecette, 0, 5);
    const int choixDepense = std::clamp(Choix.ChoixDepense, 0, 2);
    if (!Choix.Regroupement) {
        for (auto& ligne : Lignes) {
            if (!ligne.Coche) {
                ligne.Mode = TexteMode(kcNonCree);
                continue;
            }
            const int kind = EstDepense(ligne.Compte) ? depenses[choixDepense] : recettes[choixRecette];
            ligne.Mode = TexteMode(kind);
            // The row's own date is replaced, and Fait later uses it for the piece number and,
            // without grouping, for the entry.
            if (kind == kcFacture) {
                ligne.Date = Choix.DateFacture;
            }
        }
        return {};
    }
    // The first two count ticked rows, whereas the set counts distinct counterpart accounts.
    int nbDepenses = 0;
    int nbRecettes = 0;
    std::set<std::string> contreparties;
    for (const auto& ligne : Lignes) {
        if (ligne.Coche) {
            (EstDepense(ligne.Compte) ? nbDepenses : nbRecettes) += 1;
            contreparties.insert(ligne.ContrePartie);
        }
    }
    // OD remains the kind when the ticked rows mix expenses and receipts or use several
    // counterparts. Otherwise choice 0 adapts to the number of rows: one expense gives kcDepense,
    // three give kcVentilationDepenses.
    int kind = kcOD;
    if (contreparties.size() < 2 && nbDepenses == 0 && nbRecettes > 0) {
        kind = choixRecette == 0 ? (nbRecettes == 1 ? kcRecette : kcVentilationRecettes)
                                 : recettes[choixRecette];
        if (choixRecette == 1) {
            kind = kcVentilationRecettes;
        }
    } else if (contreparties.size() < 2 && nbRecettes == 0 && nbDepenses > 0) {
        kind = choixDepense == 0 ? (nbDepenses == 1 ? kcDepense : kcVentilationDepenses)
                                 : depenses[choixDepense];
    }
    for (auto& ligne : Lignes) {
        ligne.Mode = TexteMode(ligne.Coche ? kind : kcNonCree);
        if (ligne.Coche && kind == kcFacture) {
            ligne.Date = Choix.DateFacture;
        }
    }
    return std::to_string(nbDepenses) + " comptes utilisés sur l'imputation des dépenses\n" +
           std::to_string(nbRecettes) + " comptes utilisés sur l'imputation des recettes\n" +
           std::to_string(contreparties.size()) + " comptes utilisés sur l'imputation des contreparties";
}

TResultatCreation CreeSaisies(session::IBaseComptable& Base, const std::vector<TOccurrence>& Lignes,
                              const TOptionsCreation& Options)
{
    return Creation(Base, Options).Fait(Lignes);
}

// Marque runs one update per ticked row, so the transaction is committed only after the last of
// them.
void MarqueCreees(session::IBaseComptable& Base, const std::vector<TOccurrence>& Lignes)
{
    std::vector<const TOccurrence*> cochees;
    for (const auto& ligne : Lignes) {
        if (ligne.Coche) {
            cochees.push_back(&ligne);
        }
    }
    data::ConnectionTransaction transaction(Base.Connection());
    Creation::Marque(Base, cochees);
    transaction.Commit();
}

} // namespace ardela::accounting
