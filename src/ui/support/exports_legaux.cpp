/*
 * Gives the main window's factory three utilities, each stored under an action name as a handler
 * that receives the accounting base and a parent widget. The two FEC handlers open their window at
 * once, while the import of persons first checks rights and then asks for confirmation. All of
 * them return nullopt, so the caller cannot tell a finished run from a refused or cancelled one.
 */
#include "ui/support/exports_legaux.h"

#include "data/model/sql_droits_secteur.h"
#include "foundation/messages/interaction.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/exchange/chargement_fichier_csv.h"
#include "ui/exchange/exporter_fec.h"
#include "ui/exchange/importer_fec.h"
#include "ui/shell/fabrique_cadres.h"

namespace ardela::ui {

void RegisterExportsLegaux(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionEXportFEc", [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TExporterFEC::Execute(Base, parent);
            return std::nullopt;
        });
    fabrique.EnregistreUtilitaire(
        "AdminImportFEC", [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TImporterFEC::Execute(Base, parent);
            return std::nullopt;
        });
    fabrique.EnregistreUtilitaire(
        "ActionImportPersonne",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            // Checked before the warning, so a person without the rights is never asked to
            // confirm. The call names the data import right together with reading, editing and
            // adding, which matches an import that can replace existing records.
            if (!session::TVerifDroit::TestDroit(Base.Autorisations(), {data::TDroitAdmin::daImportData}, {},
                                                 {data::TDroitFichier::dfLecture,
                                                  data::TDroitFichier::dfEdition,
                                                  data::TDroitFichier::dfAjout},
                                                 {}, "TEcranArDeLa.ActionImportPersonneExecute", true)) {
                return std::nullopt;
            }
            // Any answer other than Ok leaves before the import window is opened.
            if (foundation::Interaction().MessageDialog(
                    {"Cet utilitaire permet d'importer des fichiers contenant des personnes et leurs "
                     "familles \n"
                     "ATTENTION : Certaines fonctions permettent de remplacer le fichier existant\n"
                     "            N'utilisez cette fonction que si vous avez été formé dessus\n"
                     " voulez-vous continuer?",
                     foundation::DialogType::Confirmation,
                     {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
                return std::nullopt;
            }
            TChargementFichierCSV::ExecuteChargementFichierCSV(Base, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
