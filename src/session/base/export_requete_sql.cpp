/*
 * Runs a query file chosen by the user and writes its rows to a CSV file, leaving a trace of the
 * export. The rows are first read into a memory table inside a transaction that is rolled back;
 * the rest works on that table, without running the query again. The destination and the purpose
 * are then asked, the audit entry is recorded, and the file is written last. Cancelling any of the
 * dialogs ends the action with neither entry nor file.
 */
#include "session/base/export_requete_sql.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/messages/interaction.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

#include <filesystem>
#include <memory>

namespace ardela::session {

namespace {

// Whatever the query writes is undone: the rows are read and the base is left as it was. The
// transaction ends before the export is recorded, so that its trail is not undone with it.
std::unique_ptr<data::TQDMemoryTable> LitRequete(IBaseComptable& Base, const std::string& requete)
{
    data::ConnectionTransaction transaction(Base.Connection());
    auto table = Base.Connection().CreateMemory(requete, {});
    transaction.Rollback();
    return table;
}

} // namespace

void ActionExportSQLExecute(IBaseComptable& Base)
{
    if (!TVerifDroit::TestDroit(Base.Autorisations(), {data::TDroitAdmin::daExportData},
                                {data::TDroitCompta::dcLecture}, {data::TDroitFichier::dfLecture}, {},
                                "TEcranArDeLa.ActionExportSQLExecute", true)) {
        return;
    }
    auto& interaction = foundation::Interaction();
    const auto fichierSQL = interaction.ChooseFile({foundation::FileChoiceRequest::Mode::Open,
                                                    {},
                                                    "Requete SQL|*.SQL",
                                                    Base.Fichiers().CheminRequeteSQLDefault(),
                                                    {}});
    if (!fichierSQL) {
        return;
    }
    try {
        // Remembered before the query runs, so the folder is kept even when the query fails; the
        // dialog for the CSV file starts from the same setting.
        Base.Fichiers().SetCheminRequeteSQLDefault(std::filesystem::path(*fichierSQL).parent_path().string());
        const std::string requete = Base.Connection().SQLFromFile(*fichierSQL);
        const auto table = LitRequete(Base, requete);
        // Tested before the next dialogs, so the user is not asked for a file and a purpose when
        // there is nothing to export.
        if (table->RecordCount() == 0) {
            interaction.ShowMessage("Requette sans résultat");
            return;
        }
        const auto choisi = interaction.ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                    {},
                                                    "Fichier CSV|*.CSV",
                                                    Base.Fichiers().CheminRequeteSQLDefault(),
                                                    {}});
        if (!choisi) {
            return;
        }
        std::filesystem::path fichier(*choisi);
        // A name typed without an extension is completed: "clients" becomes "clients.csv", while
        // "clients.txt" stays. It is done before the tracking is filled, so that the entry names
        // the file really written.
        if (fichier.extension().empty()) {
            fichier += ".csv";
        }
        const auto finalite =
            interaction.InputBox({"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""});
        if (!finalite) {
            return;
        }
        const auto* user = Base.Utilisateur();
        data::TSuiviExport suivi;
        suivi.Exporteur = user != nullptr ? user->LogonName : std::string();
        suivi.SUIDExporteur = user != nullptr ? user->SUID : std::string();
        suivi.NomTable = "SQL";
        suivi.Finalite = *finalite;
        suivi.NomFichier = fichier.filename().string();
        suivi.Extension = fichier.extension().string();
        const std::string json = data::GetJsonFromTQDMemoryTable(*table, std::move(suivi));
        // Recorded ahead of the writing: if the entry raises, no file is produced, whereas a
        // failed write leaves an entry behind.
        Base.PisteAuditDataset().DataExportRGPD("EXPORT SQL \"" + requete + "\"", json, "");
        table->SaveToCSV(fichier.string(), nullptr);
    } catch (const std::exception& e) {
        interaction.ShowMessage(std::string("Requette incorrecte : ") + e.what());
    }
}

} // namespace ardela::session
