/*
 * Brings the member register into line with the reference base and with the user-defined fields.
 * The entry point at the end opens a batch, lends it to the audit trail and lets TPlanRegistre
 * work out the changes. The plan loads the member tables into memory and keeps those lists in step
 * with what it queues, so later stages see rows not yet written. Items must be planned before
 * processings, because links are found through the items. The batch is sent once at the end, and
 * not at all when it is empty. The column helpers also serve the reloads of the register screen.
 */
#include "members/rgpd/registre_rgpd.h"

#include "data/audit/piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ardela::members {

using data::TID;
using data::TSQLRGPDCategorieDonnee;
using data::TSQLRGPDDonnee;
using data::TSQLRGPDTraitement;
using data::TSQLRGPDTraitementBP;
using data::TSQLRGPDTraitementDonnee;
using data::TSQLTableFormatTypeChamp;
using session::TSQLRGPDDonneeBP;

namespace {

// These three texts go into the audit rows and tell where a change came from.
const char* const kAjoutBP = "Ajout depuis la base de paramétrage";
const char* const kMiseAJourBP = "Mise à jour depuis la base de paramétrage";
const char* const kMiseAJourProgramme = "Mise à jour depuis les données du programme";
// The tables whose user-defined fields the register describes, in the order they are read.
constexpr std::array<const char*, 2> kTablesPerso{"Personne", "Famille"};

const foundation::PropertyDescriptor& Colonne(const data::TSQLRecord& record, std::string_view nom)
{
    // A wrong name in a list of columns stops the work with an error instead of leaving a column
    // silently unrefreshed.
    const auto* colonne = record.ClassType().FindProperty(nom);
    if (colonne == nullptr) {
        throw foundation::Error("La colonne " + std::string(nom) + " n'existe pas dans " +
                                record.ClassType().Name());
    }
    return *colonne;
}

bool Differe(const foundation::Value& a, const foundation::Value& b, bool sansCasse)
{
    // Values are compared by their text forms, so two columns need not have the same type. Without
    // case, "Nom" and "NOM" count as equal.
    const std::string texteA = a.ToText();
    const std::string texteB = b.ToText();
    return sansCasse ? !foundation::SameText(texteA, texteB) : texteA != texteB;
}

template <class T>
TID MaxId(const std::vector<T>& rows)
{
    // An empty table gives 0, so its first planned row gets ID 1.
    TID max = 0;
    for (const auto& row : rows) {
        max = std::max(max, row.ID);
    }
    return max;
}

// An unset classification is the first of its list.
void ClassificationsParDefaut(TSQLRGPDDonnee& donnee)
{
    if (donnee.IdRGPDCategorieR90 == 0) {
        donnee.IdRGPDCategorieR90 = 1;
    }
    if (donnee.IdRGPDCategorieCnil == 0) {
        donnee.IdRGPDCategorieCnil = 1;
    }
}

// The member register as it stands, with the changes planned so far; every change is queued
// in the batch with its audit row, new rows under the IDs that follow the last ones so that
// the links can name them before they are written.
class TPlanRegistre {
public:
    // Loads the four member tables whole, then takes the highest ID of each. The counters are
    // initialised from the lists, so they must stay declared after them in the class.
    TPlanRegistre(data::TSQLRest& base, data::TSQLRest& bp, data::TPisteAudit& piste, data::TSQLBatch& batch)
        : base_(base), bp_(bp), piste_(piste), batch_(batch),
          categories_(base.RetrieveRows<TSQLRGPDCategorieDonnee>("", {})),
          donnees_(base.RetrieveRows<TSQLRGPDDonnee>("", {})),
          traitements_(base.RetrieveRows<TSQLRGPDTraitement>("", {})),
          liens_(base.RetrieveRows<TSQLRGPDTraitementDonnee>("", {})),
          prochaineCategorie_(MaxId(categories_)), prochaineDonnee_(MaxId(donnees_)),
          prochainTraitement_(MaxId(traitements_)), prochainLien_(MaxId(liens_))
    {}

    // Has to run before Traitements, which looks up its links among the items planned here.
    void Donnees(foundation::TProgress* progress)
    {
        const auto categoriesBP = bp_.RetrieveRows<TSQLRGPDCategorieDonnee>("", {});
        const auto donneesBP = bp_.RetrieveRows<TSQLRGPDDonneeBP>("", {});
        // One step for each reference category and one for each table of user-defined fields: 10
        // categories make 12 steps.
        const auto etapes = foundation::TProgress::CreateSubProgress(
            progress, static_cast<std::uint32_t>(categoriesBP.size() + kTablesPerso.size()),
            "Mise à jour des données du RGPD en cours, veuillez patienter ...");
        // The walk follows the reference categories, so native items under a member category that
        // the reference does not have are left alone.
        for (const auto& categorieBP : categoriesBP) {
            DonneesNatives(categorieBP, donneesBP);
            etapes->Next();
        }
        const auto formats = base_.RetrieveRows<data::TSQLTableFormat>("", {});
        for (const char* table : kTablesPerso) {
            DonneesPerso(table, formats);
            etapes->Next();
        }
    }

    void Traitements()
    {
        const auto traitementsBP = bp_.RetrieveRows<TSQLRGPDTraitementBP>("", {});
        const auto liensBP = bp_.RetrieveRows<TSQLRGPDTraitementDonnee>("", {});
        // Starts with every reference processing and loses those the member base already mirrors;
        // what is left is added at the end.
        std::vector<TID> nouveaux;
        for (const auto& traitementBP : traitementsBP) {
            nouveaux.push_back(traitementBP.ID);
        }
        // the list grows as processings are added: walk the rows that were there
        const std::size_t existants = traitements_.size();
        for (std::size_t i = 0; i < existants; ++i) {
            auto& traitement = traitements_[i];
            // No mirrored reference: this processing is the member's own and takes no part in the
            // update.
            if (traitement.IdRGPDTraitementBP <= 0) {
                continue;
            }
            // Comes before the test on personalised rows, otherwise a personalised processing
            // would be added a second time from its reference.
            std::erase(nouveaux, traitement.IdRGPDTraitementBP);
            if (traitement.IsPersonnalise) {
                continue;
            }
            const auto* reference = Trouve(traitementsBP, traitement.IdRGPDTraitementBP);
            // a processing gone from the reference keeps its texts and its links: the user decides
            if (reference == nullptr) {
                continue;
            }
            // The row is changed in place, so the audit needs this copy of its old values.
            const TSQLRGPDTraitement ancien = traitement;
            // Case counts here: a text that differs from its reference by case alone is taken
            // over.
            if (ReprendColonnes(traitement, *reference, ColonnesTraitementReprises(), false)) {
                batch_.Update(traitement);
                piste_.RecordUpdate(kTableTraitement, ancien, traitement, kMiseAJourBP);
            }
            // Runs even when no column changed, since the links of the reference can change on
            // their own.
            AligneLiens(traitement.ID, reference->ID, liensBP);
        }
        for (const TID id : nouveaux) {
            // The ID comes from this same list, so the search cannot come back empty.
            const auto& reference = *Trouve(traitementsBP, id);
            TSQLRGPDTraitement traitement;
            ReprendColonnes(traitement, reference, ColonnesTraitementReprises(), false);
            traitement.IdRGPDTraitementBP = id;
            traitement.IsPersonnalise = false;
            // The ID is set before the audit row is recorded and before AligneLiens writes it into
            // the links.
            traitement.ID = ++prochainTraitement_;
            batch_.Add(traitement, true, true);
            piste_.RecordAdd(kTableTraitement, traitement, kAjoutBP);
            traitements_.push_back(traitement);
            AligneLiens(traitement.ID, id, liensBP);
        }
    }

private:
    template <class T>
    static const T* Trouve(const std::vector<T>& rows, TID id)
    {
        // The pointer leads into the list given and holds as long as that list is not changed;
        // null when no row has the ID.
        const auto it = std::find_if(rows.begin(), rows.end(), [id](const T& row) { return row.ID == id; });
        return it == rows.end() ? nullptr : &*it;
    }

    // The member category of that name (compared as the base's LIKE does), planned when missing
    // with the retention of the reference category it comes from.
    TID Categorie(const std::string& nom, bool tableArDeLa,
                  const TSQLRGPDCategorieDonnee* reference = nullptr)
    {
        // The search includes categories planned earlier in this run. If the reference has a
        // category "Famille", the user-defined fields of that table join it instead of creating a
        // second one.
        for (const auto& categorie : categories_) {
            if (foundation::SameText(categorie.Nom, nom)) {
                return categorie.ID;
            }
        }
        TSQLRGPDCategorieDonnee categorie;
        categorie.Nom = nom;
        categorie.Description = session::DescriptionCategorie(tableArDeLa);
        // Retention and comment are taken at creation only; a category found by its name above is
        // returned as it stands. The user-defined tables pass no reference and leave both at their
        // defaults.
        if (reference != nullptr) {
            categorie.DureeConservation = reference->DureeConservation;
            categorie.Commentaire = reference->Commentaire;
        }
        categorie.ID = ++prochaineCategorie_;
        batch_.Add(categorie, true, true);
        piste_.RecordAdd(kTableCategorie, categorie, kAjoutBP);
        // Kept in the list so that the next search for this name finds it.
        categories_.push_back(categorie);
        return categorie.ID;
    }

    // An item is known by category, field name and kind together, with the field name compared
    // exactly. The pointer is good until an item is added to or removed from the list.
    TSQLRGPDDonnee* Donnee(TID categorie, const std::string& nom, TSQLTableFormatTypeChamp type)
    {
        for (auto& donnee : donnees_) {
            if (donnee.IDRGPDCategorieDonnee.value == categorie && donnee.NomChamp == nom &&
                donnee.TypeChamp == type) {
                return &donnee;
            }
        }
        return nullptr;
    }

    // Gives the callers a checklist: they strike off the names that still have a source and delete
    // the items of those left over.
    std::vector<std::string> Noms(TID categorie, TSQLTableFormatTypeChamp type) const
    {
        std::vector<std::string> noms;
        for (const auto& donnee : donnees_) {
            if (donnee.IDRGPDCategorieDonnee.value == categorie && donnee.TypeChamp == type) {
                noms.push_back(donnee.NomChamp);
            }
        }
        return noms;
    }

    void Ajoute(TSQLRGPDDonnee donnee, const char* description)
    {
        // The ID is fixed first, so that the batch, the audit row and the list in memory agree on
        // it.
        donnee.ID = ++prochaineDonnee_;
        batch_.Add(donnee, true, true);
        piste_.RecordAdd(kTableDonnee, donnee, description);
        // Adding can move the list in memory, so no pointer or reference to an item may be used
        // after this call.
        donnees_.push_back(std::move(donnee));
    }

    // The row in the list has already been changed by the caller; this queues the update and its
    // audit row.
    void MetAJour(const TSQLRGPDDonnee& ancienne, const TSQLRGPDDonnee& donnee, const char* description)
    {
        batch_.Update(donnee);
        piste_.RecordUpdate(kTableDonnee, ancienne, donnee, description);
    }

    // The item and every link that names it.
    void Efface(TID categorie, const std::string& nom, TSQLTableFormatTypeChamp type)
    {
        const auto* donnee = Donnee(categorie, nom, type);
        if (donnee == nullptr) {
            return;
        }
        // Copied because the filters below need it, the last one while the item itself is being
        // removed.
        const TID id = donnee->ID;
        // The links are queued for deletion ahead of their item, whichever processing they belong
        // to, personalised ones included.
        for (const auto& lien : liens_) {
            if (lien.IdRGPDDonnee == id) {
                batch_.Delete(TSQLRGPDTraitementDonnee::StaticClass(), lien.ID);
                piste_.RecordDelete(kTableLien, lien, kMiseAJourBP);
            }
        }
        // Dropped from memory as well, so that AligneLiens does not count them or delete them
        // again.
        std::erase_if(liens_, [id](const TSQLRGPDTraitementDonnee& lien) { return lien.IdRGPDDonnee == id; });
        batch_.Delete(TSQLRGPDDonnee::StaticClass(), id);
        // Must stay before the removal below, after which the pointer no longer leads to this
        // item.
        piste_.RecordDelete(kTableDonnee, *donnee, kMiseAJourBP);
        std::erase_if(donnees_, [id](const TSQLRGPDDonnee& row) { return row.ID == id; });
    }

    // Matches the items of one reference category with the member's by field name: unknown names
    // are added, known ones refreshed, and names without a reference deleted.
    void DonneesNatives(const TSQLRGPDCategorieDonnee& categorieBP,
                        const std::vector<TSQLRGPDDonneeBP>& donneesBP)
    {
        // The columns refreshed on an item that is not personalised. The field name is missing
        // because it is the key of the match.
        static const std::vector<TColonneReprise> reprises{{"NomChampAffichage"},
                                                           {"Finalite"},
                                                           {"Origine"},
                                                           {"IsNominative"},
                                                           {"IsSensible"},
                                                           {"IsObligatoire"},
                                                           {"IdRGPDCategorieR90"},
                                                           {"IdRGPDCategorieCnil"},
                                                           {"IdRGPDDonneeBP"}};
        const TID categorie = Categorie(categorieBP.Nom, true, &categorieBP);
        auto restants = Noms(categorie, TSQLTableFormatTypeChamp::ftc_Natif);
        for (const auto& reference : donneesBP) {
            if (reference.IDRGPDCategorieDonnee != categorieBP.ID) {
                continue;
            }
            // The reference is first recast as a member row, so that both sides have the same
            // columns when compared.
            TSQLRGPDDonnee depuisBP;
            CopieColonnesCommunes(depuisBP, reference);
            depuisBP.IdRGPDDonneeBP = reference.ID;
            // Applied before the comparison: a reference classification of 0 becomes 1 and equals
            // the 1 already stored, instead of showing up as a change at each update.
            ClassificationsParDefaut(depuisBP);
            const auto nom = std::find(restants.begin(), restants.end(), reference.NomChamp);
            if (nom == restants.end()) {
                // Set after the copy, which brought the category ID of the reference base; the
                // member's own ID must replace it.
                depuisBP.IDRGPDCategorieDonnee.value = categorie;
                depuisBP.TypeChamp = TSQLTableFormatTypeChamp::ftc_Natif;
                depuisBP.IsPersonnalise = false;
                Ajoute(std::move(depuisBP), kAjoutBP);
                continue;
            }
            restants.erase(nom);
            // The name was taken from the items of this category and kind, so the lookup finds
            // one. The reference stays valid because nothing is added to the list before its last
            // use.
            auto& donnee = *Donnee(categorie, reference.NomChamp, TSQLTableFormatTypeChamp::ftc_Natif);
            const TSQLRGPDDonnee ancienne = donnee;
            // a personalised item keeps its texts; the mirrored reference is its identity
            const bool change = donnee.IsPersonnalise
                                    ? ReprendColonnes(donnee, depuisBP, {{"IdRGPDDonneeBP"}}, false)
                                    : ReprendColonnes(donnee, depuisBP, reprises, true);
            // Case is ignored for items that are not personalised: a label differing from its
            // reference by capitals alone causes no update.
            if (change) {
                MetAJour(ancienne, donnee, kMiseAJourBP);
            }
        }
        // Personalised items are in this list too, so an item whose field left the reference goes
        // even if the user had edited it.
        for (const auto& nom : restants) {
            Efface(categorie, nom, TSQLTableFormatTypeChamp::ftc_Natif);
        }
    }

    // Does for user-defined fields what DonneesNatives does for the reference: the field
    // definitions of one table are the source, and the table's name serves as the category name.
    void DonneesPerso(const std::string& table, const std::vector<data::TSQLTableFormat>& formats)
    {
        const TID categorie = Categorie(table, false);
        // Restricted to this kind, so native items sharing the category are not in the list and
        // cannot be deleted by this method.
        auto restants = Noms(categorie, TSQLTableFormatTypeChamp::ftc_Perso);
        for (const auto& format : formats) {
            if (format.NomTable != table) {
                continue;
            }
            // The item as the definition describes it: label, comment and required flag become
            // displayed name, purpose and obligatory flag.
            TSQLRGPDDonnee depuisFormat;
            depuisFormat.IdTableFormat = format.ID;
            depuisFormat.NomChamp = format.FieldName;
            depuisFormat.NomChampAffichage = format.DisplayLabel;
            depuisFormat.Finalite = format.Commentaire;
            depuisFormat.IsObligatoire = format.Required;
            const auto nom = std::find(restants.begin(), restants.end(), format.FieldName);
            if (nom == restants.end()) {
                depuisFormat.TypeChamp = TSQLTableFormatTypeChamp::ftc_Perso;
                depuisFormat.IDRGPDCategorieDonnee.value = categorie;
                Ajoute(std::move(depuisFormat), kMiseAJourProgramme);
                continue;
            }
            restants.erase(nom);
            auto& donnee = *Donnee(categorie, format.FieldName, TSQLTableFormatTypeChamp::ftc_Perso);
            const TSQLRGPDDonnee ancienne = donnee;
            // the definition of the field rules its item, personalised or not
            bool change = ReprendColonnes(
                donnee, depuisFormat,
                {{"IdTableFormat"}, {"NomChamp"}, {"NomChampAffichage"}, {"Finalite"}, {"IsObligatoire"}},
                false);
            // The classifications have no source in the field definition, so they are compared
            // before and after the defaults. An item stored with 0 becomes 1 and is updated even
            // when its other columns match.
            const TSQLRGPDDonnee avantClassification = donnee;
            ClassificationsParDefaut(donnee);
            change = change || avantClassification.IdRGPDCategorieR90 != donnee.IdRGPDCategorieR90 ||
                     avantClassification.IdRGPDCategorieCnil != donnee.IdRGPDCategorieCnil;
            if (change) {
                MetAJour(ancienne, donnee, kMiseAJourProgramme);
            }
        }
        // A field removed from the definitions takes its item and the item's links with it.
        for (const auto& nom : restants) {
            Efface(categorie, nom, TSQLTableFormatTypeChamp::ftc_Perso);
        }
    }

    // The links of the member processing become those of its reference activity; a reference
    // item that the member base does not mirror gives no link.
    void AligneLiens(TID traitement, TID traitementBP, const std::vector<TSQLRGPDTraitementDonnee>& liensBP)
    {
        // Items linked now; those the reference also links are struck off, and the rest lose their
        // link. If the reference links items mirrored by 12 and 14 and the member processing has
        // 12 and 20, then 12 stays, 14 is linked and 20 is unlinked.
        std::vector<TID> restants;
        for (const auto& lien : liens_) {
            if (lien.IdRGPDTraitement == traitement) {
                restants.push_back(lien.IdRGPDDonnee);
            }
        }
        for (const auto& lienBP : liensBP) {
            if (lienBP.IdRGPDTraitement != traitementBP) {
                continue;
            }
            // Translates an item ID of the reference base into the member's item that mirrors it;
            // the two bases number their rows separately.
            const auto donnee = std::find_if(donnees_.begin(), donnees_.end(), [&](const TSQLRGPDDonnee& d) {
                return d.TypeChamp == TSQLTableFormatTypeChamp::ftc_Natif &&
                       d.IdRGPDDonneeBP == lienBP.IdRGPDDonnee;
            });
            if (donnee == donnees_.end()) {
                continue;
            }
            if (std::find(restants.begin(), restants.end(), donnee->ID) != restants.end()) {
                // Removes every occurrence, so an item linked twice to this processing keeps both
                // links.
                std::erase(restants, donnee->ID);
                continue;
            }
            TSQLRGPDTraitementDonnee lien;
            lien.IdRGPDTraitement = traitement;
            lien.IdRGPDDonnee = donnee->ID;
            lien.ID = ++prochainLien_;
            batch_.Add(lien, true, true);
            piste_.RecordAdd(kTableLien, lien, kMiseAJourBP);
            liens_.push_back(lien);
        }
        for (const TID donnee : restants) {
            // Each entry left over came from a link of this processing, so the search succeeds. An
            // item present twice is met twice, and each turn removes one of its links.
            const auto lien =
                std::find_if(liens_.begin(), liens_.end(), [&](const TSQLRGPDTraitementDonnee& l) {
                    return l.IdRGPDTraitement == traitement && l.IdRGPDDonnee == donnee;
                });
            batch_.Delete(TSQLRGPDTraitementDonnee::StaticClass(), lien->ID);
            // The iterator is still needed for the audit row, so the link leaves the list last.
            piste_.RecordDelete(kTableLien, *lien, kMiseAJourBP);
            liens_.erase(lien);
        }
    }

    data::TSQLRest& base_;
    data::TSQLRest& bp_;
    data::TPisteAudit& piste_;
    data::TSQLBatch& batch_;
    // Working copies of the member tables: they show the register as it will be once the batch is
    // written.
    std::vector<TSQLRGPDCategorieDonnee> categories_;
    std::vector<TSQLRGPDDonnee> donnees_;
    std::vector<TSQLRGPDTraitement> traitements_;
    std::vector<TSQLRGPDTraitementDonnee> liens_;
    // The four counters hold the last ID in use and are raised before being given out: with 41 as
    // the highest category, the next one gets 42.
    TID prochaineCategorie_;
    TID prochaineDonnee_;
    TID prochainTraitement_;
    TID prochainLien_;
};

} // namespace

bool ReprendColonnes(data::TSQLRecord& Cible, const data::TSQLRecord& Source,
                     const std::vector<TColonneReprise>& Colonnes, bool sansCasse)
{
    bool change = false;
    // Only columns that differ are written, and the result tells whether any did, which lets
    // callers skip the update and its audit row. A fixed value in the list entry takes the place
    // of the source's column. Every name must exist in the target, and in the source when the
    // value comes from there.
    for (const auto& reprise : Colonnes) {
        const auto& cible = Colonne(Cible, reprise.Nom);
        const foundation::Value valeur = reprise.Valeur == kValeurReference
                                             ? Colonne(Source, reprise.Nom).GetValue(Source)
                                             : foundation::Value(reprise.Valeur);
        if (Differe(cible.GetValue(Cible), valeur, sansCasse)) {
            cible.SetValue(Cible, valeur);
            change = true;
        }
    }
    return change;
}

void CopieColonnesCommunes(data::TSQLRecord& Cible, const data::TSQLRecord& Source)
{
    for (const auto* colonne : Source.ClassType().Properties()) {
        // The target keeps its own ID; copying the source's would make it stand for another row.
        if (foundation::SameText(colonne->Name(), "ID")) {
            continue;
        }
        // Columns present on one side only are passed over without error, unlike in
        // ReprendColonnes. Callers restore afterwards the shared columns that belong to the
        // member.
        if (const auto* cible = Cible.ClassType().FindProperty(colonne->Name())) {
            cible->SetValue(Cible, colonne->GetValue(Source));
        }
    }
}

const std::vector<TColonneReprise>& ColonnesTraitementReprises()
{
    // The last seven names are the security measures, the same ones CopieMesuresSecurite copies.
    // IsEnCours is left out, so an update does not alter it on an existing processing; the
    // mirrored reference and the personalised mark are set by the callers.
    static const std::vector<TColonneReprise> colonnes{
        {"NomTraitement"},       {"DateCreation"},         {"DateModification"},
        {"NomResponsable"},      {"NomLogiciel"},          {"Finalite"},
        {"CatPersonneConcerne"}, {"CatDestInterne"},       {"CatDestExterne"},
        {"CatDestSousTraitant"}, {"TransfertHorsUE"},      {"ControleAcces"},
        {"MesureTracabilite"},   {"MesureProtection"},     {"SauvegardeDonnees"},
        {"ChiffrementDonnees"},  {"ControleSousTraitant"}, {"MesureSecuAutre"}};
    return colonnes;
}

void CopieMesuresSecurite(const data::TSQLRGPDTraitementBP& Source, data::TSQLRGPDTraitementBP& Cible)
{
    // The seven texts are replaced whatever the target held, so an empty one in the source empties
    // it there.
    Cible.ControleAcces = Source.ControleAcces;
    Cible.MesureTracabilite = Source.MesureTracabilite;
    Cible.MesureProtection = Source.MesureProtection;
    Cible.SauvegardeDonnees = Source.SauvegardeDonnees;
    Cible.ChiffrementDonnees = Source.ChiffrementDonnees;
    Cible.ControleSousTraitant = Source.ControleSousTraitant;
    Cible.MesureSecuAutre = Source.MesureSecuAutre;
}

void MiseAJourRegistreDepuisBP(data::TSQLRest& Base, data::TSQLRest& BaseParametrage,
                               data::TPisteAudit& Piste, int IdTypeBase, foundation::TProgress* Progress)
{
    // This kind of base has no register to update; leaving here avoids reading either base.
    if (IdTypeBase == kTypeBaseSansRegistre) {
        return;
    }
    data::TSQLBatch batch(Base, TSQLRGPDDonnee::StaticClass());
    // From here the audit rows join the same batch as the changes they describe, so both are sent
    // together.
    Piste.SetBatch(&batch);
    // The batch is a local object, so the audit trail must let go of it on every way out,
    // exceptions included. Declared after the batch, the guard runs before the batch is destroyed.
    // It leaves the trail alone if another batch has been set on it since.
    const foundation::ScopeGuard rendLot([&] {
        if (Piste.Batch() == &batch) {
            Piste.SetBatch(nullptr);
        }
    });
    TPlanRegistre plan(Base, BaseParametrage, Piste, batch);
    // Items first: new processings link to them by the IDs planned in this call.
    plan.Donnees(Progress);
    plan.Traitements();
    // Nothing differs from the sources, so nothing is sent.
    if (batch.Count() == 0) {
        return;
    }
    // Sent through the audit trail that holds the batch; a false answer is turned into an
    // exception so that the caller cannot miss the failure.
    if (!Piste.SendBatchCustom("[TSQLRGPDDonnee.Update]")) {
        throw EMiseAJourRGPD("La mise à jour du registre RGPD depuis la base de paramétrage a échoué : "
                             "le registre est resté tel qu'il était.");
    }
}

} // namespace ardela::members
