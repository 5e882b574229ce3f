/*
 * Splits a member's dues into rows of a remittance list and copies the resulting figures into the
 * person's user-defined fields. The constructor loads the lookup lists, then opens a memory table
 * whose single row holds the amounts and accounts being entered. One table of parts drives both
 * the creation of that row's fields and the saving, so the two stay in step. Values derived from
 * the chosen list or the dates are recomputed only by their own methods, which have to run after a
 * change and before the save. Saving checks the input first, then writes the rows and the person
 * in one transaction.
 */
#include "members/ecrans/cotisation_lirandel.h"

#include "accounting/saisie/gere_multiligne.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/trim.h"
#include "members/gestion/contexte_membres.h"
#include "members/gestion/gere_personne.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <array>

namespace ardela::members {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

namespace {

// A part of the dues: its amount and account fields, and the account its row's label is built on
// (none: the account chosen, the twinning committee's).
struct Part {
    // Both this and the account are field names of the entry row, not values: the save passes the
    // names on together with the row.
    const char* Montant;
    const char* Compte;
    // Null marks the part whose account has no default: the constructor leaves its account field
    // empty, and the save uses the account picked from the twinning list.
    const char* CompteLibelle;
};

// The order here is the order in which the rows are added to the remittance list. An account field
// named here must also be in the constructor's list of text fields.
constexpr std::array<Part, 5> kParts{{
    {"MontantLirandel", "CompteLirandel", TCotisationLirandel::kCompteLirandel},
    {"MontantAntenneLocal", "CompteAntenneLocal", TCotisationLirandel::kCompteAntenneLocal},
    {"MontantJumelage", "CompteJumelage", nullptr},
    {"MontantAutreDon", "CompteAutreDon", TCotisationLirandel::kCompteAutreDon},
    {"MontantRevue", "CompteRevue", TCotisationLirandel::kCompteRevue},
}};

// Raising here stops the constructor before the twinning query is built, as that query takes its
// table name from the chart of accounts.
const foundation::ClassDescriptor& PlanOfficiel(session::IBaseComptable& Base)
{
    const auto* plan = Base.ContexteUtilisateur().ContexteComptable().PlanComptableOfficiel();
    if (plan == nullptr) {
        throw ECotisation("Le plan comptable de l'exercice n'est pas chargé");
    }
    return *plan;
}

} // namespace

std::unique_ptr<data::TQDVue> ListeBordereauxOuverts(session::IBaseComptable& Base)
{
    auto& contexte = Base.ContexteUtilisateur().ContexteComptable();
    // The ascending order matters: the constructor goes to the last row to preselect the list with
    // the highest number.
    return data::CreateView(Base.Connection(),
                            "SELECT Numero as id, Libelle as value FROM " +
                                NomTable(data::TSQLMultiligne::StaticClass()) + " WHERE " +
                                contexte.SaisieWhere() +
                                " and ((nblignecredit>0) or (nblignedebit>0)) and (Status=0) and "
                                "(TypeMultiligne = 1) ORDER BY Numero");
}

TCotisationLirandel::TCotisationLirandel(session::IBaseComptable& Base, TID NumeroAdherent,
                                         TDateTime PremiereAdhesion)
    : base_(Base), adherent_(NumeroAdherent)
{
    auto& connexion = Base.Connection();
    Value nom;
    connexion.TryValueFromSQL("SELECT Titre||' '||Prenom||' '||Nom FROM " +
                                  NomTable(data::TSQLPersonne::StaticClass()) + " WHERE Numero=:Num",
                              {Value(NumeroAdherent)}, nom);
    nomCotisant_ = nom.HoldsNoValue() ? "Erreur" : "Cotisation : " + nom.ToTextOr("");
    // The pattern compares the number as text, so 7563 and 75631 are both offered while 7564, the
    // account of another part, is not.
    jumelages_ = data::CreateView(
        connexion,
        "SELECT Numero as id, Intitule as value FROM " + NomTable(PlanOfficiel(Base)) + " WHERE " +
            Base.ContexteUtilisateur().ContexteComptable().GetPlanComptableOfficielWhere(true) +
            " and (Numero like :Num) ORDER BY Numero",
        {Value("7563%")});
    // the kinds of dues are the items of the person's field that keeps them
    for (const auto& format : Base.RestClient().RetrieveRows<data::TSQLTableFormat>(
             "(lower(NomTable)=?) AND (lower(FieldName)=?)",
             {Value("personne"), Value("fp_type_de_cotisation")})) {
        // Blank lines are dropped, but a line that is kept goes in as written, with its
        // surrounding spaces.
        for (const auto& ligne : foundation::TextToLines(format.Memo)) {
            if (!foundation::Trim(ligne).empty()) {
                typesCotisation_.push_back(ligne);
            }
        }
    }
    bordereaux_ = ListeBordereauxOuverts(Base);

    informations_ = std::make_unique<data::TQDMemoryTable>();
    auto& i = *informations_;
    i.AddFieldDef("Bordereau", data::TFieldType::ftLargeint);
    i.AddFieldDef("dateoperation", data::TFieldType::ftDateTime);
    for (const auto& part : kParts) {
        i.AddFieldDef(part.Montant, data::TFieldType::ftCurrency);
    }
    for (const char* champ :
         {"Infocompte", "CompteJumelage", "CompteLirandel", "CompteAntenneLocal", "CompteAutreDon",
          "CompteRevue", "CodeTresorerie", "CompteInterne", "TypeCotisation", "Libre", "CodeAnalytique1",
          "CodeAnalytique2", "CodeAnalytique3"}) {
        i.AddFieldDef(champ, data::TFieldType::ftString, 300);
    }
    i.AddFieldDef("NatureDon", data::TFieldType::ftInteger);
    i.AddFieldDef("FormeDon", data::TFieldType::ftInteger);
    i.Open();
    // The row stays in insert state while it is being filled in; the save posts it.
    i.Append();
    i.SetFieldValue("dateoperation", Value(foundation::DateOf(Base.Maintenant())));
    // With no open list the field stays empty, and the save then refuses any amount that is not
    // zero until a list is chosen or created.
    if (!bordereaux_->IsEmpty()) {
        bordereaux_->Last();
        i.SetFieldValue("Bordereau", bordereaux_->FieldValue("id"));
    }
    for (const char* champ : {"CodeAnalytique1", "CodeAnalytique2", "CodeAnalytique3"}) {
        i.SetFieldValue(champ, Value("9999"));
    }
    i.SetFieldValue("FormeDon", Value(2));
    i.SetFieldValue("NatureDon", Value(2));
    for (const auto& part : kParts) {
        if (part.CompteLibelle != nullptr) {
            i.SetFieldValue(part.Compte, Value(part.CompteLibelle));
        }
    }
    DateReAdhesion = foundation::DateOf(Base.Maintenant());
    DatePremiereAdhesion = PremiereAdhesion;
    // These two calls come last because they read the dates and the list number set above.
    ChangeDates();
    ChangeBordereau();
}

TCotisationLirandel::~TCotisationLirandel() = default;

bool TCotisationLirandel::ChangeBordereau()
{
    Value tresorerie;
    // When no entry matches, the value stays empty: the treasury code of the row is cleared and
    // the answer is false.
    base_.Connection().TryValueFromSQL("Select S.CodeArticle from " +
                                           NomTable(data::TSQLSaisie::StaticClass()) +
                                           " S Where (Ventilation=:Ventilation) and (Origine=:Origine)",
                                       {informations_->FieldValue("Bordereau"), Value(6)}, tresorerie);
    const std::string compte = tresorerie.ToTextOr("");
    informations_->SetFieldValue("CodeTresorerie", Value(compte));
    // A prefix test: 531 counts as cash, 512 does not.
    return compte.starts_with("53");
}

TID TCotisationLirandel::NouveauBordereau(const std::string& Compte, const std::string& LibelleCompte,
                                          TDateTime Date)
{
    // The number is known only once this call returns, so the label carries the %NUMERO% marker in
    // its place.
    const TID numero = accounting::CreeMultiligneBordereau(
        base_,
        "Bordereau de remise n° " + std::to_string(base_.AnneeExercice()) + "-%NUMERO% du " +
            foundation::FormatDateTime("dd/mm/yyyy", Date, foundation::FrenchFormatSettings()) + " sur " +
            LibelleCompte,
        Compte, Date);
    // The view was read before this list was created, so it is read again.
    bordereaux_->Refresh();
    informations_->SetFieldValue("Bordereau", Value(numero));
    informations_->SetFieldValue("CodeTresorerie", Value(Compte));
    // Reads the treasury code back from the saved entries, replacing the value just set.
    ChangeBordereau();
    return numero;
}

TDateTime TCotisationLirandel::DateVersement(TDateTime PremiereAdhesion, TDateTime ReAdhesion,
                                             TDateTime Maintenant)
{
    // With adhesions on 10/03/2023 and 15/01/2024 and a current date of 05/02/2024, the latest is
    // the current date and the result is the end of 29/02/2024.
    return foundation::EndOfTheMonth(std::max({PremiereAdhesion, ReAdhesion, Maintenant}));
}

void TCotisationLirandel::ChangeDates()
{
    // To be called after either adhesion date changes: the save writes this date without computing
    // it again.
    DateVersementKWZ = DateVersement(DatePremiereAdhesion, DateReAdhesion, base_.Maintenant());
}

std::vector<std::string> TCotisationLirandel::Enregistre(TGerePersonne& GP)
{
    auto& i = *informations_;
    // An amount never filled in counts as zero.
    const auto montant = [&](const char* champ) { return i.FieldValue(champ).ToMoneyOr({}); };
    // a twinning account is one of the list, none otherwise
    std::string jumelage = foundation::Trim(i.FieldValue("CompteJumelage").ToTextOr(""));
    std::string libelleJumelage;
    // Locate also moves the list to the account found, which is why its label can be read next.
    if (!jumelage.empty() && jumelages_->Locate("id", {Value(jumelage)})) {
        libelleJumelage = jumelages_->FieldValue("value").ToTextOr("");
        // Keeps what follows the first colon: "7563 : Lyon" gives " Lyon", trimmed when it is
        // written to the person. A label without a colon is kept whole.
        if (const auto deuxPoints = libelleJumelage.find(':'); deuxPoints != std::string::npos) {
            libelleJumelage = libelleJumelage.substr(deuxPoints + 1);
        }
    } else {
        jumelage.clear();
    }
    // This check and the next come before the post and the transaction, so a refusal leaves the
    // entry open and the base unchanged.
    if (montant("MontantJumelage") != Money{} && jumelage.empty()) {
        throw ECotisation(kJumelageManquant);
    }
    // A list is required only when there is something to put in it; with all amounts at zero, only
    // the person is updated.
    if (i.FieldValue("Bordereau").ToInt64Or(0) <= 0 &&
        std::ranges::any_of(kParts, [&](const Part& p) { return montant(p.Montant) != Money{}; })) {
        throw ECotisation("Choisissez le bordereau de la cotisation.");
    }
    if (i.FieldValue("NatureDon").HoldsNoValue()) {
        i.SetFieldValue("NatureDon", Value(0));
    }
    if (i.FieldValue("FormeDon").HoldsNoValue()) {
        i.SetFieldValue("FormeDon", Value(2));
    }
    // A row already posted by an earlier attempt that failed is in browse state and needs no
    // second post.
    if (i.State() != data::TDataSetState::dsBrowse) {
        i.Post();
    }
    // the rows and the person, together or not at all
    data::TScopedTransaction transaction(base_.RestClient());
    for (const auto& part : kParts) {
        // Only an exact zero is skipped; a negative amount still makes a row.
        if (montant(part.Montant) == Money{}) {
            continue;
        }
        // This account serves for the label alone; the row's own account goes through the field
        // name in part.Compte.
        const std::string compte = part.CompteLibelle != nullptr ? part.CompteLibelle : jumelage;
        accounting::TGereMultiligne::AjouterLigneBordereau(base_,
                                                           base_.GetLibelleBordereaux(1, compte, adherent_),
                                                           adherent_, i, false, part.Compte, part.Montant);
    }
    std::vector<std::string> champs;
    data::TSQLPersonne personne;
    // Without a person to update, the rows are still committed and the returned list is empty.
    if (adherent_ > 0 && base_.RestClient().Retrieve(adherent_, personne)) {
        personne.Membreac = true;
        const std::vector<std::pair<const char*, Value>> valeurs{
            {"fp_NombreRevue", Value(NombreRevue)},
            {"fp_Jumelage", Value(foundation::Trim(libelleJumelage))},
            {"fp_Renouvellement", Value(DateReAdhesion)},
            {"fp_premiere_adhesion", Value(DatePremiereAdhesion)},
            {"fp_quote_part_kwz_f", Value(montant("MontantLirandel"))},
            {"fp_montant_cotisation",
             Value(montant("MontantLirandel") + montant("MontantAntenneLocal") + montant("MontantJumelage"))},
            {"fp_type_de_cotisation", Value(TypeCotisation)},
            {"fp_date_versement_kwz", Value(DateVersementKWZ)},
        };
        for (const auto& [champ, valeur] : valeurs) {
            personne.PersoUpdateField(champ, valeur);
            champs.emplace_back(champ);
        }
        // saved as any edit of the person: checked, signed and recorded
        if (GP.Valider(personne) == 0) {
            throw foundation::EAbort();
        }
    }
    transaction.Commit();
    return champs;
}

} // namespace ardela::members
