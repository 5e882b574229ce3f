/*
 * Loads the presence grid of one group into memory, lets single cells or whole columns change, and
 * writes the result back in one transaction. The cells live in one flat array whose layout depends
 * on the loaded persons and sessions, so each cell is reached through the same index computation,
 * which also checks the bounds. Loading has to come first, since the save works with the group,
 * rows and columns it left behind. Ticks stay in memory until the save, which replaces the stored
 * rows and recomputes the head counts.
 */
#include "members/groupes/presence_groupe.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/errors/error.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <map>
#include <set>

namespace ardela::members {

using foundation::Value;

// Can be called again, for the same group or another: both lists and the cells are rebuilt, so
// ticks not yet saved are lost.
void TMatricePresence::Charge(data::TQDConnection& Connection, TID Groupe)
{
    groupe_ = Groupe;
    membres_.clear();
    seances_.clear();
    const std::vector<Value> groupe{Value(Groupe)};
    const auto personnes = data::CreateQuery(
        Connection,
        "SELECT p.Numero AS numero, p.Titre AS titre, p.Prenom AS prenom, p.Nom AS nom FROM personne p "
        "WHERE p.Numero IN (SELECT Adherent FROM inscription WHERE Groupe=:groupe) ORDER BY p.Nom, p.Prenom, "
        "p.Numero",
        groupe);
    for (personnes->First(); !personnes->Eof(); personnes->Next()) {
        // Blank parts are left out together with their separator, so an empty title does not leave
        // a leading blank.
        std::string nom;
        for (const char* champ : {"titre", "prenom", "nom"}) {
            const std::string partie = foundation::Trim(personnes->FieldValue(champ).ToTextOr(""));
            if (!partie.empty()) {
                nom += (nom.empty() ? "" : " ") + partie;
            }
        }
        membres_.push_back({personnes->FieldValue("numero").ToInt64(), nom});
    }
    const auto seances = data::CreateQuery(
        Connection, "SELECT ID, Debut, Fin FROM groupeperiode WHERE Groupe=:groupe ORDER BY Debut, ID",
        groupe);
    for (seances->First(); !seances->Eof(); seances->Next()) {
        seances_.push_back({seances->FieldValue("ID").ToInt64(),
                            seances->FieldValue("Debut").ToDateTimeOr({}),
                            seances->FieldValue("Fin").ToDateTimeOr({})});
    }
    // The size is known only now that both lists are full: 4 persons and 3 sessions give 12 cells,
    // all absent until the stored rows are read.
    presents_.assign(membres_.size() * seances_.size(), false);
    const auto stockees = data::CreateQuery(
        Connection, "SELECT Adherent, Periode FROM groupepresence WHERE Groupe=:groupe", groupe);
    for (stockees->First(); !stockees->Eof(); stockees->Next()) {
        const TID adherent = stockees->FieldValue("Adherent").ToInt64Or(0);
        const TID periode = stockees->FieldValue("Periode").ToInt64Or(0);
        const auto m = std::find_if(membres_.begin(), membres_.end(),
                                    [&](const Membre& x) { return x.Adherent == adherent; });
        const auto s = std::find_if(seances_.begin(), seances_.end(),
                                    [&](const Seance& x) { return x.Numero == periode; });
        // A stored row of a person no longer inscribed, or of a session not listed, has no cell
        // and is passed over.
        if (m != membres_.end() && s != seances_.end()) {
            presents_[Index(static_cast<std::size_t>(m - membres_.begin()),
                            static_cast<std::size_t>(s - seances_.begin()))] = true;
        }
    }
}

std::size_t TMatricePresence::Index(std::size_t Ligne, std::size_t Colonne) const
{
    // Each bound is tested on its own: with 3 sessions, row 0 and column 3 would otherwise give 3,
    // which is the first cell of row 1.
    if (Ligne >= membres_.size() || Colonne >= seances_.size()) {
        throw foundation::Error("Case de présence hors de la grille");
    }
    // Row by row: with 3 sessions, row 2 and column 1 give 2 * 3 + 1 = 7.
    return Ligne * seances_.size() + Colonne;
}

bool TMatricePresence::Present(std::size_t Ligne, std::size_t Colonne) const
{
    return presents_[Index(Ligne, Colonne)];
}

void TMatricePresence::Bascule(std::size_t Ligne, std::size_t Colonne)
{
    const std::size_t i = Index(Ligne, Colonne);
    presents_[i] = !presents_[i];
}

void TMatricePresence::Tous(std::size_t Colonne, bool Present)
{
    for (std::size_t m = 0; m < membres_.size(); ++m) {
        presents_[Index(m, Colonne)] = Present;
    }
}

void TMatricePresence::Sauve(data::TQDConnection& Connection) const
{
    auto& rest = *Connection.RestClient();
    std::set<TID> listes;
    for (const auto& m : membres_) {
        listes.insert(m.Adherent);
    }
    data::TScopedTransaction transaction(rest);
    data::TSQLBatch batch(rest, data::TSQLGroupepresence::StaticClass());
    std::map<TID, std::int32_t> compte;
    for (auto& ancienne : rest.RetrieveRows<data::TSQLGroupepresence>("Groupe=?", {Value(groupe_)})) {
        if (listes.contains(ancienne.Adherent.value)) {
            batch.Delete(ancienne.ID);
        } else {
            // These rows stay in the table, so they start the session's count: 1 kept row and 2
            // ticks give 3.
            ++compte[ancienne.Periode.value];
        }
    }
    for (std::size_t s = 0; s < seances_.size(); ++s) {
        for (std::size_t m = 0; m < membres_.size(); ++m) {
            if (presents_[Index(m, s)]) {
                data::TSQLGroupepresence presence;
                presence.Adherent.value = membres_[m].Adherent;
                presence.Groupe.value = groupe_;
                presence.Periode.value = seances_[s].Numero;
                batch.Add(presence);
                ++compte[seances_[s].Numero];
            }
        }
    }
    rest.BatchSend(batch);
    // Sessions without any presence are visited too: the map then yields 0, which overwrites an
    // older count.
    for (const auto& s : seances_) {
        data::TSQLGroupeperiode seance;
        if (rest.Retrieve(s.Numero, seance)) {
            seance.Nbpers = compte[s.Numero];
            rest.Update(seance, {"Nbpers"});
        }
    }
    transaction.Commit();
}

std::string TMatricePresence::Entete(const Seance& S)
{
    // The quotes keep the letter à as plain text, and nn stands for the minutes.
    const auto& fr = foundation::FrenchFormatSettings();
    return foundation::FormatDateTime("dd/mm/yy 'à' hh:nn", S.Debut, fr) + " au \n" +
           foundation::FormatDateTime("dd/mm/yy 'à' hh:nn", S.Fin, fr);
}

} // namespace ardela::members
