/*
 * Keeps grid configurations as text-file rows in two databases, the reference base and the open
 * base, and tells them apart by the sign of the ID. Chemin builds the folder that prefixes a row's
 * name; Liste finds rows by that prefix, and Sauve adds the short name to it. Liste gives out
 * signed IDs, which Contenu and Efface turn back into a base and a row ID. Changes to the
 * reference base first pass VerifieAssistance, which also guarantees that the reference pointer is
 * not null.
 */
#include "ui/lists/grid_configurations.h"

#include "data/files/record_fichier_texte.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/reference/reference_tables.h"

#include <utility>

namespace ardela::ui {

using foundation::Value;

namespace {

constexpr std::int64_t kFiltreGrille = static_cast<std::int64_t>(data::TVFormat::tvFiltreGrille);

const char* const kAssistanceSeulement =
    "Les configurations proposées par l'assistance ne peuvent être supprimés que par elle";

// The rows of one place whose name starts with the folder, each by its short name.
template <class Record>
void Charge(data::TSQLRest& rest, const std::string& chemin, int signe, const std::string& where,
            std::vector<Value> values, std::vector<GridConfiguration>& liste)
{
    // The sign doubles as the name of the base in the log: positive for the reference base,
    // negative for the open one.
    foundation::LogDebug("Charge % (%)",
                         {Value(chemin), Value(std::string(signe > 0 ? "base de paramétrage" : "base"))});
    for (const auto& row : rest.RetrieveList(Record::StaticClass(), where, values, "ID,NomFichier")) {
        const auto& fichier = static_cast<const Record&>(*row);
        // Row 42 of the open base is listed as -42, the same row of the reference base as 42. The
        // name loses its folder: with "/Filtres/Personne/" (18 characters),
        // "/Filtres/Personne/Tri" becomes "Tri". The cut relies on the where clause having matched
        // that very prefix.
        liste.push_back({signe * fichier.ID, fichier.nomfichier.substr(chemin.size())});
    }
}

// The configurations whose name matches the bound pattern.
std::string ParNom()
{
    // Callers bind the format first and the name pattern second; conditions added after this text
    // take the values that follow.
    return std::string("(vFormat=?) and (") + data::kNomFichierLike + ")";
}

// `complete` sets the place's own columns once the row is read.
template <class Record, class Complete>
bool Stocke(data::TSQLRest& rest, const std::string& chemin, const std::string& contenu,
            const std::function<bool()>& remplacer, Complete complete)
{
    Record record;
    foundation::LogDebug("sauve %", {Value(chemin)});
    // The row is looked up by its full path, escaped and without a trailing "%", so a name holding
    // "_" or "%" finds only itself. The && keeps the question for an existing row: a new name is
    // stored without calling remplacer.
    if (rest.Retrieve(data::kNomFichierLike, {Value(data::EscapeLikePattern(chemin))}, record) &&
        !remplacer()) {
        return false;
    }
    complete(record);
    record.nomfichier = chemin;
    record.memo = foundation::Bytes(contenu.begin(), contenu.end());
    record.size = static_cast<std::int64_t>(contenu.size());
    record.vformat = data::TVFormat::tvFiltreGrille;
    // An ID of 0 means the lookup filled nothing in, so the row is new. Otherwise the record still
    // carries the ID it was read with and that row is overwritten.
    if (record.ID == 0) {
        rest.Add(record);
    } else {
        rest.Update(record);
    }
    // The content is sent on its own, and only now, because a new row has no ID to address before
    // Add.
    rest.UpdateBlob(Record::StaticClass(), record.ID, "memo", record.memo);
    return true;
}

} // namespace

GridConfigurationStore::GridConfigurationStore(data::TSQLRest& base, data::TSQLRest* reference,
                                               std::string logon, std::int64_t typeBase, std::string nomVue,
                                               std::function<bool()> membreAssistance)
    : base_(base), reference_(reference), logon_(std::move(logon)), typeBase_(typeBase),
      nomVue_(std::move(nomVue)), membreAssistance_(std::move(membreAssistance))
{}

std::string GridConfigurationStore::Chemin(GridConfigurationPlace place) const
{
    const std::string dossier = "/Filtres/" + nomVue_ + "/";
    return place == GridConfigurationPlace::User ? "/USERS/" + logon_ + dossier : dossier;
}

std::vector<GridConfiguration> GridConfigurationStore::Liste() const
{
    std::vector<GridConfiguration> liste;
    const std::string parNom = ParNom();
    const auto dossier = [&](GridConfigurationPlace place) {
        // The folder is escaped first and the "%" added afterwards, so that this last sign alone
        // acts as a wildcard.
        return Value(data::EscapeLikePattern(Chemin(place)) + "%");
    };
    if (reference_ != nullptr) {
        // Values follow the order of the placeholders: format, name pattern, type of the open
        // base, then 0.
        Charge<session::TSQLFichierTexteBP>(*reference_, Chemin(GridConfigurationPlace::Reference), 1,
                                            parNom + " and ((IdTypeBase=?) or (IdTypeBase=?))",
                                            {Value(kFiltreGrille), dossier(GridConfigurationPlace::Reference),
                                             Value(typeBase_), Value(std::int64_t{0})},
                                            liste);
    }
    // The two folders cannot overlap in the results: one pattern starts with "/Filtres/", the
    // other with "/USERS/".
    for (const auto place : {GridConfigurationPlace::Base, GridConfigurationPlace::User}) {
        Charge<data::TSQLFichierTexte>(base_, Chemin(place), -1, parNom,
                                       {Value(kFiltreGrille), dossier(place)}, liste);
    }
    return liste;
}

std::string GridConfigurationStore::Contenu(data::TID id) const
{
    if (IsReference(id) && reference_ == nullptr) {
        throw EGridConfiguration("La base de paramétrage n'est pas accessible");
    }
    // The minus undoes the sign given by Liste: -42 reads row 42 of the open base.
    const auto contenu = IsReference(id) ? session::TSQLFichierTexteBP::GetFileContent(*reference_, id)
                                         : data::TSQLFichierTexte::GetFileContent(base_, -id);
    if (!contenu) {
        throw EGridConfiguration("La configuration " + std::to_string(id) + " n'existe plus");
    }
    return *contenu;
}

void GridConfigurationStore::VerifieAssistance() const
{
    // The member is asked before the reference base is tested, so someone outside support gets the
    // refusal message even when that base is unreachable.
    if (!membreAssistance_()) {
        throw EGridConfiguration(kAssistanceSeulement);
    }
    if (reference_ == nullptr) {
        throw EGridConfiguration("La base de paramétrage n'est pas accessible");
    }
}

bool GridConfigurationStore::Sauve(GridConfigurationPlace place, std::int64_t typeBase,
                                   const std::string& nom, const std::string& contenu,
                                   const std::function<bool()>& remplacer)
{
    const std::string chemin = Chemin(place) + nom;
    if (place == GridConfigurationPlace::Reference) {
        VerifieAssistance();
        // reference_ can be dereferenced because VerifieAssistance has just thrown if it was null.
        // typeBase is stored for this place only; the other two ignore it.
        return Stocke<session::TSQLFichierTexteBP>(
            *reference_, chemin, contenu, remplacer,
            [typeBase](auto& record) { record.IdTypeBase = typeBase; });
    }
    return Stocke<data::TSQLFichierTexte>(base_, chemin, contenu, remplacer, [](auto&) {});
}

void GridConfigurationStore::Efface(data::TID id)
{
    if (IsReference(id)) {
        VerifieAssistance();
        reference_->Delete(session::TSQLFichierTexteBP::StaticClass(), id);
    } else {
        base_.Delete(data::TSQLFichierTexte::StaticClass(), -id);
    }
}

} // namespace ardela::ui
