/*
 * Turns the catalogue rows of a reference base into what a server can be offered: one row to
 * download, its flags and the notes to show. ChargeMisesAJour reads the rows with a clause chosen
 * by server type and hands them to PlanMisesAJour, which works in memory only. It then logs the
 * rows the plan could not read and fetches the notes one row at a time. The walk counts on the
 * order the clause gives, highest ID first.
 */
#include "support/miseajour/catalogue_mise_ajour.h"

#include "data/orm/sql_rest.h"
#include "foundation/errors/error.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/reference/reference_tables.h"

namespace ardela::support {

using foundation::TTypeServeur;

std::string ClauseMisesAJour(TTypeServeur type)
{
    switch (type) {
    case TTypeServeur::ts_local:
        return "1=1 ORDER BY ID DESC";
    case TTypeServeur::ts_alpha:
        return "ApplicableAlpha ORDER BY ID DESC";
    case TTypeServeur::ts_release:
        return "ApplicableRelease ORDER BY ID DESC";
    default:
        // A server type not named above matches no row, so it is offered nothing instead of the
        // whole catalogue.
        return "(1=2) ORDER BY ID DESC";
    }
}

TPlanMiseAjour PlanMisesAJour(const std::vector<session::TSQLMiseAjour>& rows,
                              const foundation::TVersion& courante)
{
    TPlanMiseAjour plan;
    for (const auto& row : rows) {
        foundation::TVersion version{};
        try {
            version = foundation::StrToVersion(row.Version);
        } catch (const foundation::EConvertError&) {
            // a row the release tool wrote wrong must not stop every login
            plan.Illisibles.push_back(row.ID);
            continue;
        }
        // An equal version is skipped too, so the running version offers neither a file nor notes.
        if (foundation::CompareVersion(version, courante) <= 0) {
            continue;
        }
        // Running 5.0 with rows 5.3 then 5.2: the first sets the download and the flags, the
        // second only adds its notes.
        if (foundation::CompareVersion(version, plan.LastVersion) > 0) {
            plan.LastVersion = version;
            if (plan.IDLastVersion < row.ID) {
                plan.IDLastVersion = row.ID;
                plan.MiseAjourACharger = row.NomFichierExe;
            }
            plan.Obligatoire = plan.Obligatoire || row.isObligatoire;
            plan.MessageArret = plan.MessageArret || row.MessageArret;
        }
        plan.Notes.push_back(row.ID);
    }
    return plan;
}

TCatalogueMiseAjour ChargeMisesAJour(data::TSQLRest& bp, TTypeServeur type,
                                     const foundation::TVersion& courante)
{
    TCatalogueMiseAjour catalogue;
    const auto rows = bp.RetrieveRows<session::TSQLMiseAjour>(ClauseMisesAJour(type), {});
    catalogue.Plan = PlanMisesAJour(rows, courante);
    for (const data::TID id : catalogue.Plan.Illisibles) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->Log(foundation::TSynLogInfo::sllWarning, "Version illisible dans la ligne " +
                                                              std::to_string(id) +
                                                              " du catalogue des mises à jour");
        }
    }
    // Read in plan order, so NotesHtml[i] belongs to Plan.Notes[i].
    for (const data::TID id : catalogue.Plan.Notes) {
        catalogue.NotesHtml.push_back(session::TSQLMiseAjour::TextToEditor(bp, id));
    }
    return catalogue;
}

} // namespace ardela::support
