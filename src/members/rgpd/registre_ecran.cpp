/*
 * Holds the rules and the writes behind the register screen. Free functions work on values alone:
 * they derive the enabled actions from a set of facts, mark the fields in error and apply the
 * answers on security measures. TRegistreRGPD does the writing on the member base, reading the
 * reference base when a row is reloaded. Its saves and deletions pair the row with its audit row
 * inside a TChangementAudite, which must be validated at the end for the pair to stand. Saving or
 * relinking marks a row as personalised, and a reload clears that mark.
 */
#include "members/rgpd/registre_ecran.h"

#include "data/audit/piste_audit.h"
#include "data/orm/sql_rest.h"
#include "foundation/text/trim.h"
#include "members/rgpd/registre_rgpd.h"
#include "session/reference/records_reference.h"

#include <algorithm>

namespace ardela::members {

using data::TSQLRGPDCategorieDonnee;
using data::TSQLRGPDDonnee;
using data::TSQLRGPDTraitement;
using data::TSQLRGPDTraitementDonnee;
using data::TSQLTableFormatTypeChamp;

namespace {

// Describes the audit row of a reload, so that it can be told from an ordinary edit, which has no
// description.
const char* const kRechargement = "Rechargement des valeurs par défaut";
const char* const kObligatoire = "Champ obligatoire";

std::int64_t Compte(data::TSQLRest& rest, const foundation::ClassDescriptor& table, const std::string& where,
                    TID id)
{
    // Fetches the IDs of the matching rows and counts them; the condition must hold exactly one
    // parameter, bound to the ID.
    return static_cast<std::int64_t>(rest.RetrieveList(table, where, {foundation::Value(id)}, "ID").size());
}

template <class T>
T Lit(data::TSQLRest& rest, TID id)
{
    T row;
    // A row that has gone raises an error, so callers do not carry on with an empty record and
    // write it back.
    if (!rest.Retrieve(id, row)) {
        throw ERegistreRGPD("La ligne " + std::to_string(id) + " de " +
                            data::TSQLRecord::SQLTableNameOf(T::StaticClass()) + " n'existe plus");
    }
    return row;
}

// Adds or updates with its audit row: an update recorded before the write, an add after.
template <class T>
TID Enregistre(data::TSQLRest& rest, data::TPisteAudit& piste, const char* table, T& row,
               const std::string& description = {})
{
    data::TChangementAudite changement(piste);
    // An ID of 0 means a new row. The add comes before its audit row, and the caller's record then
    // holds the new ID, which is returned.
    if (row.ID == 0) {
        rest.Add(row);
        piste.RecordAdd(table, row, description);
    } else {
        // The stored row is read again to give the audit its old values; this must happen before
        // the update replaces them. It also refuses the save if the row was deleted in the
        // meantime.
        const T ancien = Lit<T>(rest, row.ID);
        piste.RecordUpdate(table, ancien, row, description);
        rest.Update(row);
    }
    // Reached once both the row and its audit row are written; an exception above leaves the
    // change without this validation.
    changement.Valide();
    return row.ID;
}

// Deletes the row with its audit row; the caller holds the change.
template <class T>
void Efface(data::TSQLRest& rest, data::TPisteAudit& piste, const char* table, const T& row)
{
    piste.RecordDelete(table, row, {});
    rest.Delete(T::StaticClass(), row.ID);
}

} // namespace

ActionsRegistre CalculeActionsRegistre(const FaitsRegistre& f)
{
    ActionsRegistre a;
    // For an open page, new and validate exclude each other: the edition flag chooses between
    // them.
    a.DonneeNouvelle = f.DonneesOuvert && !f.DonneeEdition;
    a.DonneeValider = f.DonneesOuvert && f.DonneeEdition;
    // Built on DonneeNouvelle, so it must be computed after it, and the reload after this one. An
    // external item on an open page, not being edited and with IdDonneeBP 0, can be deleted but
    // not reloaded.
    a.DonneeEffacer =
        a.DonneeNouvelle && f.DonneesLignes && f.TypeDonnee == TSQLTableFormatTypeChamp::ftc_Externe;
    a.DonneeRecharge = a.DonneeEffacer && f.IdDonneeBP > 0 && f.DonneePersonnalise;
    // Does not look at the edition flag, so a category can be added while the item is being typed.
    a.AjoutCategorie =
        f.DonneesOuvert && f.DonneesLignes && f.TypeDonnee == TSQLTableFormatTypeChamp::ftc_Externe;
    a.TraitementNouveau = f.TraitementsOuvert && !f.TraitementEdition;
    a.TraitementValider = f.TraitementsOuvert && f.TraitementEdition;
    a.TraitementEffacer = a.TraitementNouveau && f.TraitementsLignes;
    a.TraitementRecharge = a.TraitementEffacer && f.IdTraitementBP > 0 && f.TraitementPersonnalise;
    // Linking and unlinking depend on the selection in their list, not on whether the processing
    // is being edited.
    a.AjouteDonnees = f.TraitementsOuvert && f.SelectionDisponibles;
    a.RetireDonnees = f.TraitementsOuvert && f.SelectionLiees;
    a.CategorieNouvelle = f.CategoriesOuvert && !f.CategorieEdition;
    // As the page is open here, the absence of CategorieNouvelle means that a category is being
    // edited.
    a.CategorieValider = f.CategoriesOuvert && !a.CategorieNouvelle;
    a.CategorieEffacer = a.CategorieNouvelle && f.CategoriesLignes;
    a.ImprimerTraitement = f.TraitementsOuvert && f.TraitementsLignes && !f.TraitementEdition;
    return a;
}

ControlesDonnee ControlesDonneeDe(TSQLTableFormatTypeChamp Type)
{
    switch (Type) {
    case TSQLTableFormatTypeChamp::ftc_Natif:
        // The values are Categorie, Textes and PersonnaliseVisible, in that order: a native item
        // has nothing to edit and shows its personalised box.
        return {false, false, true};
    case TSQLTableFormatTypeChamp::ftc_Perso:
        return {false, true, false};
    // External items leave the switch for the return below, where category and texts are both
    // open; a value outside the three kinds would get the same answer.
    case TSQLTableFormatTypeChamp::ftc_Externe:
        break;
    }
    return {true, true, false};
}

// An empty list means the item may be saved. The tests are independent, so one call can mark
// several fields.
std::vector<MarqueErreur> ValideDonnee(const TSQLRGPDDonnee& d)
{
    std::vector<MarqueErreur> marques;
    if (d.IDRGPDCategorieDonnee.value <= 0) {
        marques.push_back({"IDRGPDCategorieDonnee", kObligatoire});
    }
    // The displayed name is required of external items alone, and one made of blanks counts as
    // missing.
    if (d.TypeChamp == TSQLTableFormatTypeChamp::ftc_Externe &&
        foundation::Trim(d.NomChampAffichage).empty()) {
        marques.push_back({"NomChampAffichage", kObligatoire});
    }
    if (d.IdRGPDCategorieR90 < 1) {
        marques.push_back({"IdRGPDCategorieR90", kObligatoire});
    }
    return marques;
}

std::vector<MarqueErreur> ValideTraitement(const data::TSQLRGPDTraitementBP& t)
{
    if (foundation::Trim(t.NomTraitement).empty()) {
        return {{"NomTraitement", kObligatoire}};
    }
    return {};
}

bool MesurePresente(const std::string& Texte)
{
    return !Texte.empty();
}

std::vector<MarqueErreur> AppliqueMesures(data::TSQLRGPDTraitementBP& Traitement,
                                          const std::map<std::string, bool>& Cochees)
{
    // The map is ordered by column name, so the marks come out in that order. With
    // ChiffrementDonnees answered no and ControleAcces answered yes over a blank text, the first
    // text is emptied and the second column is marked.
    std::vector<MarqueErreur> marques;
    for (const auto& [colonne, cochee] : Cochees) {
        const auto* propriete = Traitement.ClassType().FindProperty(colonne);
        // A column name the record lacks is an error of the calling code, not of the user, hence
        // the general error type. Columns earlier in the map have been dealt with by then.
        if (propriete == nullptr) {
            throw foundation::Error("La mesure " + colonne + " n'existe pas");
        }
        // The trimmed text serves the test only; a measure answered yes keeps its text as typed.
        const std::string texte = foundation::Trim(propriete->GetValue(Traitement).ToText());
        if (!cochee) {
            propriete->SetValue(Traitement, foundation::Value(std::string()));
        } else if (texte.empty()) {
            marques.push_back({colonne, kObligatoire});
        }
    }
    return marques;
}

// The three objects are held by reference and must outlive the register.
TRegistreRGPD::TRegistreRGPD(data::TSQLRest& Base, data::TSQLRest& BaseParametrage, data::TPisteAudit& Piste)
    : base_(Base), bp_(BaseParametrage), piste_(Piste)
{}

std::vector<std::string> TRegistreRGPD::Origines() const
{
    std::vector<std::string> origines{"Saisie par le propriétaire", "Saisie", "Importée", "Produite"};
    for (const auto& donnee : base_.RetrieveRows<TSQLRGPDDonnee>("", {})) {
        origines.push_back(donnee.Origine);
    }
    // unique drops equal neighbours only, so the sort has to come first. Items holding "Importée",
    // "Tiers" and an empty origin give Importée, Produite, Saisie, Saisie par le propriétaire,
    // Tiers.
    std::sort(origines.begin(), origines.end());
    origines.erase(std::unique(origines.begin(), origines.end()), origines.end());
    std::erase(origines, std::string());
    return origines;
}

TID TRegistreRGPD::PremiereCategorie()
{
    // The condition holds for every row; it is there to carry the ORDER BY.
    auto categories = base_.RetrieveRows<TSQLRGPDCategorieDonnee>("1=1 ORDER BY ID", {});
    if (!categories.empty()) {
        return categories.front().ID;
    }
    TSQLRGPDCategorieDonnee nonClassee;
    nonClassee.Nom = "Non classée";
    // On a register without categories this call writes: the new category is saved with its audit
    // row.
    return Enregistre(base_, piste_, kTableCategorie, nonClassee);
}

TID TRegistreRGPD::EnregistreCategorie(TSQLRGPDCategorieDonnee& Categorie)
{
    return Enregistre(base_, piste_, kTableCategorie, Categorie);
}

void TRegistreRGPD::EffaceCategorie(TID Categorie)
{
    // Deleting a category still in use would leave items naming a row that is gone.
    if (Compte(base_, TSQLRGPDDonnee::StaticClass(), "IDRGPDCategorieDonnee=?", Categorie) > 0) {
        throw ERegistreRGPD("Impossible de supprimer une catgéorie utilisée.");
    }
    // Read in full because the audit row of a deletion records the row as it was.
    const auto ancienne = Lit<TSQLRGPDCategorieDonnee>(base_, Categorie);
    data::TChangementAudite changement(piste_);
    Efface(base_, piste_, kTableCategorie, ancienne);
    changement.Valide();
}

TID TRegistreRGPD::EnregistreDonnee(TSQLRGPDDonnee& Donnee)
{
    if (!ValideDonnee(Donnee).empty()) {
        throw ERegistreRGPD(kChampsEnErreur);
    }
    // The mark protects a native item's texts from the next update from the reference base. It is
    // set on the caller's record too.
    Donnee.IsPersonnalise = true;
    return Enregistre(base_, piste_, kTableDonnee, Donnee);
}

void TRegistreRGPD::EffaceDonnee(TID Donnee)
{
    const auto ancienne = Lit<TSQLRGPDDonnee>(base_, Donnee);
    // The two refusals come before the change is opened, so a refused deletion writes nothing.
    if (ancienne.TypeChamp == TSQLTableFormatTypeChamp::ftc_Natif) {
        throw ERegistreRGPD("Impossiblee d'effacer une donnée native");
    }
    if (Compte(base_, TSQLRGPDTraitementDonnee::StaticClass(), "IdRGPDDonnee=?", Donnee) > 0) {
        throw ERegistreRGPD("Cette donnée est utilisée dans au moins un traitement\rEffacement impossible");
    }
    data::TChangementAudite changement(piste_);
    Efface(base_, piste_, kTableDonnee, ancienne);
    changement.Valide();
}

void TRegistreRGPD::RechargeDonnee(TID Donnee)
{
    auto donnee = Lit<TSQLRGPDDonnee>(base_, Donnee);
    // Throws when the reference item no longer exists, before the member's item is touched.
    const auto reference = Lit<session::TSQLRGPDDonneeBP>(bp_, donnee.IdRGPDDonneeBP);
    // the item keeps its place in the register: its category, kind and mirrored reference
    const auto categorie = donnee.IDRGPDCategorieDonnee;
    CopieColonnesCommunes(donnee, reference);
    // The copy brought in the category of the reference row, an ID of the other base, so the saved
    // one is put back.
    donnee.IDRGPDCategorieDonnee = categorie;
    donnee.TypeChamp = TSQLTableFormatTypeChamp::ftc_Natif;
    donnee.IsPersonnalise = false;
    Enregistre(base_, piste_, kTableDonnee, donnee, kRechargement);
}

TID TRegistreRGPD::EnregistreTraitement(TSQLRGPDTraitement& Traitement, foundation::TDateTime Maintenant)
{
    if (!ValideTraitement(Traitement).empty()) {
        throw ERegistreRGPD(kChampsEnErreur);
    }
    Traitement.DateModification = Maintenant;
    // Applies to a new processing without a creation date; a date already given is kept, and so is
    // that of an existing processing.
    if (Traitement.ID == 0 && Traitement.DateCreation == foundation::TDateTime()) {
        Traitement.DateCreation = Maintenant;
    }
    Traitement.IsPersonnalise = true;
    return Enregistre(base_, piste_, kTableTraitement, Traitement);
}

void TRegistreRGPD::EffaceTraitement(TID Traitement)
{
    const auto ancien = Lit<TSQLRGPDTraitement>(base_, Traitement);
    // The links are loaded before the change starts and deleted ahead of the processing, each with
    // its own audit row, so that no link is left naming a deleted processing.
    const auto liens =
        base_.RetrieveRows<TSQLRGPDTraitementDonnee>("IdRGPDTraitement=?", {foundation::Value(Traitement)});
    data::TChangementAudite changement(piste_);
    for (const auto& lien : liens) {
        Efface(base_, piste_, kTableLien, lien);
    }
    Efface(base_, piste_, kTableTraitement, ancien);
    changement.Valide();
}

void TRegistreRGPD::RechargeTraitement(TID Traitement)
{
    auto traitement = Lit<TSQLRGPDTraitement>(base_, Traitement);
    const auto reference = Lit<data::TSQLRGPDTraitementBP>(bp_, traitement.IdRGPDTraitementBP);
    // Whether the processing is in progress belongs to the member, so it is set aside before the
    // copy and restored after it.
    const bool enCours = traitement.IsEnCours;
    CopieColonnesCommunes(traitement, reference);
    traitement.IdRGPDTraitementBP = reference.ID;
    traitement.IsEnCours = enCours;
    // Links are not touched here, but clearing the mark lets the next update from the reference
    // base align them again.
    traitement.IsPersonnalise = false;
    Enregistre(base_, piste_, kTableTraitement, traitement, kRechargement);
}

// Opens no change of its own: the two callers hold one, so the mark stands or falls with the
// links.
void TRegistreRGPD::MarquePersonnalise(TID Traitement)
{
    auto traitement = Lit<TSQLRGPDTraitement>(base_, Traitement);
    // An already marked processing gets neither an update nor an audit row.
    if (traitement.IsPersonnalise) {
        return;
    }
    const TSQLRGPDTraitement ancien = traitement;
    traitement.IsPersonnalise = true;
    piste_.RecordUpdate(kTableTraitement, ancien, traitement, {});
    // Writes the one column, leaving the others as they are in the base.
    base_.Update(traitement, {"IsPersonnalise"});
}

void TRegistreRGPD::AjouteDonnees(TID Traitement, const std::vector<TID>& Donnees)
{
    data::TChangementAudite changement(piste_);
    bool ajout = false;
    for (const TID donnee : Donnees) {
        // Links already present are passed over. An ID listed twice is linked once, because the
        // second turn finds the link added by the first.
        if (!base_
                 .RetrieveRows<TSQLRGPDTraitementDonnee>(
                     "(IdRGPDTraitement=?)and(IdRGPDDonnee=?)",
                     {foundation::Value(Traitement), foundation::Value(donnee)})
                 .empty()) {
            continue;
        }
        TSQLRGPDTraitementDonnee lien;
        lien.IdRGPDTraitement = Traitement;
        lien.IdRGPDDonnee = donnee;
        base_.Add(lien);
        piste_.RecordAdd(kTableLien, lien, {});
        ajout = true;
    }
    // Asking for links that were all there already changes nothing, so the processing is not
    // marked.
    if (ajout) {
        MarquePersonnalise(Traitement);
    }
    changement.Valide();
}

void TRegistreRGPD::RetireDonnees(TID Traitement, const std::vector<TID>& Donnees)
{
    data::TChangementAudite changement(piste_);
    bool retrait = false;
    for (const TID donnee : Donnees) {
        // Removes every link found for the pair, and an item that is not linked is simply passed
        // over.
        for (const auto& lien : base_.RetrieveRows<TSQLRGPDTraitementDonnee>(
                 "(IdRGPDTraitement=?)and(IdRGPDDonnee=?)",
                 {foundation::Value(Traitement), foundation::Value(donnee)})) {
            Efface(base_, piste_, kTableLien, lien);
            retrait = true;
        }
    }
    if (retrait) {
        MarquePersonnalise(Traitement);
    }
    changement.Valide();
}

bool TRegistreRGPD::CopieSecurite(TID Source, data::TSQLRGPDTraitementBP& Cible)
{
    TSQLRGPDTraitement source;
    // On failure the target is left as it was. On success the texts are copied in memory, and
    // saving them is up to the caller.
    if (Source <= 0 || !base_.Retrieve(Source, source)) {
        return false;
    }
    CopieMesuresSecurite(source, Cible);
    return true;
}

} // namespace ardela::members
