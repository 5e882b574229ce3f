/*
 * Builds the tree of assets and components with the year's figures, then posts or erases the
 * accounting entries of its components. The construction runs from ConstruitArbreImmobilisation
 * through each asset down to its components, reading the records as it goes. The entry numbers
 * kept in a component's data, LigneSaisie for depreciation and NumeroSaisieInitial for the
 * purchase, decide what may still be posted or erased. The batches apply the single-component
 * functions through ParImmobilisation, so both routes follow the same rules.
 */
#include "accounting/immobilisations/ecriture_immobilisation.h"

#include "accounting/immobilisations/verifie_noeud.h"
#include "accounting/saisie/compta_lignes.h"
#include "data/model/records_immobilisations.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/display_text.h"
#include "foundation/messages/confirm.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_numerotation.h"

namespace ardela::accounting {

using foundation::TDateTime;
using foundation::Value;

namespace {

// Rereads a component by number just before posting, since the tree may be older than the
// database. A component deleted in the meantime stops the posting with an exception rather than
// yielding an empty record.
data::TSQLComposante LitComposante(session::IBaseComptable& Base, std::int32_t Numero)
{
    data::TSQLComposante composante;
    if (!Base.RestClient().Retrieve("Numero=?", {Value(Numero)}, composante)) {
        throw EComptaLignes("La composante " + std::to_string(Numero) + " n'existe plus");
    }
    return composante;
}

// Takes the component's figures from its stored line of the current fiscal year when there is one.
// Without it, only the purchase value is known and no operation date is set. The accounts,
// analytic codes and purchase entry number come from the component itself in both cases.
void AjouteComposante(session::IBaseComptable& Base, NoeudEcriture& Immo,
                      const data::TSQLImmobilisation& immobilisation, const data::TSQLComposante& composante)
{
    auto data = InitData(TTtreeType::Composante, Base.DebutExercice());
    auto& c = static_cast<TTreeDataType_Immo&>(*data);
    data::TSQLLigneImmobilisation ligne;
    // The upper bound is the day after the year's end, excluded, so a line dated on the last day
    // is found even if it carries a time: for a year ending 31/12, everything before 1/1.
    if (Base.RestClient().Retrieve(
            "(NImmobilisation=?) AND (NComposante=?) AND (DateOperation>=?) AND (DateOperation<?)",
            {Value(immobilisation.Numero), Value(composante.Numero), Value(Base.DebutExercice()),
             Value(Base.FinExercice() + 1)},
            ligne)) {
        c.fValeurAchat = ligne.ValeurAchat;
        c.fValeurResiduel = ligne.ValeurResiduel;
        c.fValeurAmmortissment = ligne.ValeurAmmortissment;
        c.DateOperation = ligne.DateOperation;
        c.NumeroLigneImmobilisation = ligne.Numero;
        c.LigneSaisie = ligne.NumeroSaisie;
    } else {
        c.fValeurAchat = composante.ValeurAchat;
        c.DateOperation = TDateTime();
        if (composante.TypeImmobilisation2 == data::kMethodeNonAmortie) {
            c.fNonAmortissable = true;
            // One component that is not depreciated is enough to mark the whole asset; the
            // components that follow do not reset the mark.
            static_cast<TTreeDataType_Immo&>(*Immo.Data).fNonAmortissable = true;
        }
    }
    // The disposal flag belongs to the asset and is copied to each component, where it blocks the
    // posting of depreciation.
    c.FSortieInventaire = immobilisation.Sortie;
    c.fDateAchat = composante.DateAchat;
    c.CodeAnalytique1 = composante.CodeAnalytique1;
    c.CodeAnalytique2 = composante.CodeAnalytique2;
    c.CodeAnalytique3 = composante.CodeAnalytique3;
    c.CompteCredit = composante.CompteCredit;
    c.CompteDebit = composante.CompteDebit;
    c.CompteImmo = composante.CompteImmo;
    c.CompteInterneImmo = composante.CompteInterneImmo;
    c.Nom = composante.Nom;
    c.NumeroSaisieInitial = composante.NumeroSaisieInitial;
    c.NumeroComp = composante.Numero;
    // The node takes over the data here, so the fields are filled beforehand, and the check that
    // follows sees a complete component.
    auto& noeud = Immo.Ajoute(composante.Nom, std::move(data));
    noeud.Icone = 1;
    // no check of a component looks at the time
    VerifieNoeud(Base, noeud, TDateTime());
}

// Fills a node that already exists instead of creating one, so that the same code serves a lone
// asset used as the root and an asset placed under "Toutes".
void AjouteNoeudImmobilisation(session::IBaseComptable& Base, NoeudEcriture& Noeud,
                               const data::TSQLImmobilisation& immobilisation)
{
    Noeud.Nom = immobilisation.Nom;
    Noeud.Data = InitData(TTtreeType::Amortissement, Base.DebutExercice());
    auto& immo = static_cast<TTreeDataType_Immo&>(*Noeud.Data);
    immo.Nom = immobilisation.Nom;
    immo.FSortieInventaire = immobilisation.Sortie;
    for (const auto& composante : Base.RestClient().RetrieveRows<data::TSQLComposante>(
             "Numero_Immobilisation=? ORDER BY Numero", {Value(immobilisation.Numero)})) {
        AjouteComposante(Base, Noeud, immobilisation, composante);
    }
    // The sums come after the loop because they need the components already attached.
    SommeEnfants(Noeud);
}

// Runs the action on the components of each asset under the node.
int ParImmobilisation(NoeudEcriture& Noeud, foundation::TProgress* Progress,
                      const std::function<bool(TTreeDataType_Immo&)>& Action)
{
    // An asset node stands for itself; any other node is taken as a root whose children are the
    // assets.
    std::vector<NoeudEcriture*> immobilisations;
    if (Noeud.Data && Noeud.Data->DataType == TTtreeType::Amortissement) {
        immobilisations.push_back(&Noeud);
    } else {
        for (auto& enfant : Noeud.Enfants) {
            immobilisations.push_back(enfant.get());
        }
    }
    if (Progress != nullptr) {
        // The range is the number of assets, not of components, to match the single Next made per
        // asset below.
        Progress->SetValues(0, static_cast<std::uint32_t>(immobilisations.size()), {});
    }
    int faites = 0;
    for (auto* immobilisation : immobilisations) {
        if (Progress != nullptr) {
            Progress->Next(immobilisation->Nom);
        }
        for (auto* composante : ComposantesSous(*immobilisation)) {
            // Only the actions that answer true are counted, so the result is the number of
            // entries really posted or erased.
            faites += Action(*composante) ? 1 : 0;
        }
    }
    return faites;
}

} // namespace

std::unique_ptr<NoeudEcriture> ConstruitArbreImmobilisation(session::IBaseComptable& Base,
                                                            std::optional<std::int32_t> NumeroImmobilisation)
{
    const auto immobilisations =
        NumeroImmobilisation
            ? Base.RestClient().RetrieveRows<data::TSQLImmobilisation>("Numero=?",
                                                                       {Value(*NumeroImmobilisation)})
            : Base.RestClient().RetrieveRows<data::TSQLImmobilisation>("1=1 ORDER BY Numero", {});
    auto racine = std::make_unique<NoeudEcriture>();
    // The test is on the number of rows found, not on the argument: a database holding a single
    // asset also gives that asset as root. When nothing is found, the result is a "Toutes" root
    // without children.
    if (immobilisations.size() == 1) {
        AjouteNoeudImmobilisation(Base, *racine, immobilisations.front());
        return racine;
    }
    racine->Nom = "Toutes";
    racine->Data = InitData(TTtreeType::RacineImmo, Base.DebutExercice());
    for (const auto& immobilisation : immobilisations) {
        auto& noeud = racine->Ajoute({}, nullptr);
        AjouteNoeudImmobilisation(Base, noeud, immobilisation);
    }
    SommeEnfants(*racine);
    return racine;
}

// Relies on the tree's data alone, without reading the database. The amount only has to differ
// from zero, so a negative one passes.
bool PeutPasserAmortissement(const TTreeDataType_Immo& Composante)
{
    return !Composante.FSortieInventaire && Composante.LigneSaisie.empty() &&
           !Composante.fValeurAmmortissment.IsZero();
}

bool PeutEffacerAmortissement(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante)
{
    return TComptaLignes::IsEffacable(Base, Composante.LigneSaisie);
}

// A purchase belongs to the year in which it was made: for a year from 1/1 to 31/12, both of these
// days are accepted and the day before or after is refused. PasseAchat does not repeat the date
// and zero-amount tests.
bool PeutPasserAchat(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante)
{
    return Composante.NumeroSaisieInitial.empty() && !Composante.fValeurAchat.IsZero() &&
           Composante.fDateAchat >= Base.DebutExercice() && Composante.fDateAchat <= Base.FinExercice();
}

bool PeutEffacerAchat(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante)
{
    return TComptaLignes::IsEffacable(Base, Composante.NumeroSaisieInitial);
}

// Posts at the year's end date, with the amount and accounts held in the tree. The record is
// reread only to check that the component still exists and is depreciated. A disposed asset is
// passed over silently, whereas an entry already posted is reported to the user.
bool PasseAmortissement(session::IBaseComptable& Base, TTreeDataType_Immo& Composante)
{
    const auto deja = [&](const std::string& numero) {
        return "L'écriture d'amortissement de la composante " + Composante.Nom + " est déjà enregistrée " +
               numero + " elle n'est donc pas générée";
    };
    if (Composante.FSortieInventaire) {
        return false;
    }
    if (!Composante.LigneSaisie.empty()) {
        foundation::Interaction().ShowMessage(deja(Composante.LigneSaisie));
        return false;
    }
    const auto composante = LitComposante(Base, Composante.NumeroComp);
    // no line in the year, or a component not depreciated: nothing to post
    if (Composante.NumeroLigneImmobilisation == 0 ||
        composante.TypeImmobilisation1 == data::kMethodeNonAmortie) {
        return false;
    }
    const TDateTime date = Base.FinExercice();
    TComptaLignes builder("Amortissement " + EntreGuillemets(Composante.Nom) + " achat du " +
                              foundation::DisplayDate(Composante.fDateAchat),
                          foundation::TSaisieProprietaire::spComposanteAmort, date, Base,
                          Base.Numerotation().NumeroPieceNormalise(foundation::TTypePiece::tpImmobilisation,
                                                                   date, Composante.NumeroComp));
    // The target names the year's LigneImmobilisation row as the place of the entry number;
    // EffaceAmortissement names the same row and column.
    return PosteEcriture(
        Base, {"LigneImmobilisation", "NumeroSaisie", Composante.NumeroLigneImmobilisation, {}}, builder,
        [&](TComptaLignes& b) {
            const std::string nom = EntreGuillemets("amortissement");
            // Debit and credit carry the same amount and analytic codes, which keeps the entry
            // balanced: 1,200 on CompteDebit is matched by 1,200 on CompteCredit.
            b.AddDebit(Composante.CompteDebit, Composante.fValeurAmmortissment, Composante.CodeAnalytique1,
                       Composante.CodeAnalytique2, Composante.CodeAnalytique3, nom);
            b.AddCredit(Composante.CompteCredit, Composante.fValeurAmmortissment, Composante.CodeAnalytique1,
                        Composante.CodeAnalytique2, Composante.CodeAnalytique3, nom);
        },
        deja, Composante.LigneSaisie);
}

// The steps run from the cheapest refusal to the posting: already posted, no bank chosen,
// component gone, user declines. The amount, date and accounts come from the reread record, so the
// confirmation shows exactly what will be posted.
bool PasseAchat(session::IBaseComptable& Base, TTreeDataType_Immo& Composante, std::string& CompteBanque,
                const TChoixBanque& Choix)
{
    const auto deja = [&](const std::string& numero) {
        return "L'écriture d'achat de la composante " + Composante.Nom + " est déjà enregistrée " + numero +
               " elle n'est donc pas générée";
    };
    if (!Composante.NumeroSaisieInitial.empty()) {
        foundation::Interaction().ShowMessage(deja(Composante.NumeroSaisieInitial));
        return false;
    }
    const auto banque = CompteBanqueOuChoix(CompteBanque, Choix);
    if (!banque) {
        return false;
    }
    // Stored before the confirmation, so the chosen bank is kept for the next purchase even if the
    // user answers no to this one.
    CompteBanque = *banque;
    const auto composante = LitComposante(Base, Composante.NumeroComp);
    if (foundation::MessageConfirmer("Passer l'écriture d'achat de la composante " + Composante.Nom + " : " +
                                         foundation::DisplayAmount(composante.ValeurAchat) +
                                         " au débit du compte " + composante.CompteImmo +
                                         " et au crédit du compte " + CompteBanque + " ?",
                                     foundation::kButtonsYesNo) != foundation::Answer::Yes) {
        return false;
    }
    TComptaLignes builder(
        "Achat " + EntreGuillemets(Composante.Nom) + " du " + foundation::DisplayDate(composante.DateAchat),
        foundation::TSaisieProprietaire::spComposanteAchat, composante.DateAchat, Base,
        Base.Numerotation().NumeroPieceNormalise(foundation::TTypePiece::tpImmobilisation,
                                                 composante.DateAchat, Composante.NumeroComp));
    return PosteEcriture(
        Base, {"Composante", "NumeroSaisieInitial", Composante.NumeroComp, {}}, builder,
        [&](TComptaLignes& b) {
            // The full form of Add is used because this line also carries the internal account of
            // the asset. Unlike depreciation, the purchase is posted without analytic codes.
            b.Add(true, composante.CompteImmo, composante.ValeurAchat, {}, {}, {}, false, 0, 0, 0,
                  EntreGuillemets("immobilisation"), composante.CompteInterneImmo);
            b.AddCredit(CompteBanque, composante.ValeurAchat, {}, {}, {}, EntreGuillemets("banque"));
        },
        deja, Composante.NumeroSaisieInitial);
}

bool EffaceAmortissement(session::IBaseComptable& Base, TTreeDataType_Immo& Composante)
{
    if (Composante.LigneSaisie.empty() ||
        !EffaceEcriture(Base,
                        {"LigneImmobilisation", "NumeroSaisie", Composante.NumeroLigneImmobilisation, {}},
                        Composante.LigneSaisie, foundation::TSaisieProprietaire::spComposanteAmort)) {
        return false;
    }
    // Cleared only after the erasing succeeded; on failure the component keeps its number and
    // still counts as posted. Once empty, PasseAmortissement accepts the component again.
    Composante.LigneSaisie.clear();
    return true;
}

int PasseAmortissements(session::IBaseComptable& Base, NoeudEcriture& Noeud, foundation::TProgress* Progress)
{
    return ParImmobilisation(Noeud, Progress, [&](TTreeDataType_Immo& c) {
        // The zero test is made here because PasseAmortissement does not look at the amount. A
        // component already posted still brings up its message and is not counted.
        return !c.fValeurAmmortissment.IsZero() && PasseAmortissement(Base, c);
    });
}

int EffaceAmortissements(session::IBaseComptable& Base, NoeudEcriture& Noeud, foundation::TProgress* Progress)
{
    return ParImmobilisation(Noeud, Progress,
                             [&](TTreeDataType_Immo& c) { return EffaceAmortissement(Base, c); });
}

// The pointers lead into the tree's own data: changes made through them show in the tree, and they
// must not be used after it is destroyed.
std::vector<TTreeDataType_Immo*> ComposantesSous(NoeudEcriture& Noeud)
{
    std::vector<TTreeDataType_Immo*> donnees;
    DonneesSous(Noeud, TTtreeType::Composante, donnees);
    return donnees;
}

std::string TitreGroupeAmortissement(session::IBaseComptable& Base, TDateTime Date)
{
    const auto annee = [](TDateTime d) { return std::to_string(foundation::YearOf(d)); };
    if (foundation::YearOf(Base.DebutExercice()) == foundation::YearOf(Base.FinExercice())) {
        return "Opération d'amortissement à passer pour l'exercice " + annee(Date);
    }
    // For a year from 1/7/2023 to 30/6/2024 and a Date of 30/6/2024, going back 12 months and
    // forward one day gives 1/7/2023, hence "2024-2023".
    return "Pour l'exercice " + annee(Date) + "-" + annee(foundation::IncMonth(Date, -12) + 1);
}

} // namespace ardela::accounting
