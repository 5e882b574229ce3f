/*
 * Lets an administrator back up, test, restore or add a base on the local server from the main
 * window. Each action checks SurServeurLocal and an administrator right, asks what it needs, does
 * the work and shows the result. The backup and the test run under a CrochetFermeEcran with a
 * FenetreAvancement declared after it, so the current screen is closed first and comes back once
 * the progress window has gone. The restore closes the base itself and the creation hands over to
 * OuvreBaseDuServeur; after either step the old base pointer must not be used.
 */
#include "ui/window/actions_locales.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_session.h"
#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_model.h"
#include "data/signatures/sql_signed_record.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/errors/error.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "session/base/sauvegarde_base.h"
#include "session/rights/base_droits.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/service_local.h"
#include "session/users/utilisateurs_locaux.h"
#include "ui/foundation/form_progress.h"
#include "ui/window/ecran_ardela.h"

#include <QDir>

#include <filesystem>
#include <optional>

namespace ardela::ui {

namespace {

constexpr const char* kFiltreSauvegarde = "Sauvegarde ArDeLa|*.ardela";

void Affiche(const std::string& texte, foundation::DialogType type = foundation::DialogType::Information)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

// Gives back the chosen path, or nothing when the dialog is cancelled, in which case the callers
// stop before they touch the base.
std::optional<std::string> ChoisitSauvegarde(session::IBaseComptable& base,
                                             foundation::FileChoiceRequest::Mode mode,
                                             const std::string& titre)
{
    // The proposed name carries the day in an order that sorts by date: a base "Demo" on 5 March
    // 2024 gives "Demo 2024-03-05" followed by the extension.
    const std::string nom =
        base.NomBase() + " " +
        foundation::FormatDateTime("yyyy-mm-dd", base.Maintenant(), foundation::FrenchFormatSettings()) +
        session::kExtensionSauvegarde;
    // without a folder of its own (or a desktop that is missing) the dialog opens in the person's
    // home, not where the program runs
    std::string dossier = base.Fichiers().CheminExportDefault();
    if (dossier.empty() || !std::filesystem::is_directory(dossier)) {
        dossier = QDir::homePath().toStdString();
    }
    // A name typed without an extension gets the backup's own when saving: "copie" is completed,
    // while "copie.v2" counts as having one and stays as typed. When opening, the path must name
    // an existing file, so it is left alone.
    auto choisi = foundation::Interaction().ChooseFile({mode, titre, kFiltreSauvegarde, dossier, nom});
    if (choisi && mode == foundation::FileChoiceRequest::Mode::Save &&
        std::filesystem::path(*choisi).extension().empty()) {
        *choisi += session::kExtensionSauvegarde;
    }
    return choisi;
}

// A progress window over the main window for as long as the work runs.
struct FenetreAvancement {
    FenetreAvancement(TEcranArDeLa& ecran, const char* titre) : fenetre(&ecran)
    {
        fenetre.SetTitre(QString::fromUtf8(titre));
        fenetre.show();
    }
    // The function returned holds this struct's address, so it must not be called once the struct
    // is gone; the callers use it inside the block that declares the struct.
    foundation::TProgressEvent Evenement()
    {
        return [this](int position, int maximum, const std::string& texte) {
            fenetre.ProgressEvent(position, maximum, texte);
        };
    }
    TFormProgress fenetre;
};

} // namespace

bool SurServeurLocal(const session::IBaseComptable* base)
{
    // No base, or a base without a session, counts as not local. The actions below rely on this:
    // their rights test dereferences the base only because this test came first in the condition.
    const auto* session = base != nullptr ? base->Session() : nullptr;
    return session != nullptr && session::EstServeurLocal(*session);
}

void EnregistreSauvegardeLocale(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    if (!SurServeurLocal(base) ||
        !session::TVerifDroit::TestDroitAdmin(base->Autorisations(), {data::TDroitAdmin::daSauvegarde},
                                              "TEcranArDeLa.ActionSauveEnLigneExecute")) {
        return;
    }
    const auto fichier =
        ChoisitSauvegarde(*base, foundation::FileChoiceRequest::Mode::Save, "Enregistrer une sauvegarde");
    if (!fichier) {
        return;
    }
    {
        // the screen's pending edit is saved or given up before the base is read
        const CrochetFermeEcran crochet(ecran, true);
        // Declared after the hook, so destroyed before it: the progress window goes, then the
        // screen is reopened. An exception from the backup leaves by the same path and skips the
        // success message.
        FenetreAvancement avancement(ecran, "Sauvegarde en cours");
        session::EnregistreSauvegardeBase(*base, *fichier, avancement.Evenement());
    }
    Affiche("La sauvegarde de la base \"" + base->NomBase() + "\" est enregistrée dans \"" + *fichier + "\".",
            foundation::DialogType::Information);
}

void TesteIntegriteLocale(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    if (!SurServeurLocal(base) ||
        !session::TVerifDroit::TestDroitAdmin(base->Autorisations(), {data::TDroitAdmin::daSauvegarde},
                                              "TEcranArDeLa.actTestModifEcritureExecute")) {
        return;
    }
    auto* piste = base->Autorisations().PisteAudit();
    const auto* utilisateur = base->Utilisateur();
    // Checked before the screen is closed, because both pointers are used throughout the test: the
    // trail runs the checks and the logon name is given to each of them.
    if (piste == nullptr || utilisateur == nullptr) {
        throw foundation::Error("La piste d'audit de la base n'est pas ouverte");
    }
    // Lives outside the block, so that the result is shown after the progress window has gone and
    // the screen is back. It stays empty as long as no check finds a fault, which is what chooses
    // the message at the end.
    std::string defauts;
    {
        const CrochetFermeEcran crochet(ecran, true);
        FenetreAvancement avancement(ecran, "Test de l'intégrité physique des données");
        const data::TSQLModel& modele = piste->Rest().Model();
        for (std::size_t i = 0; i < modele.TablesCount(); ++i) {
            const auto& table = modele.Props(i).Table();
            // A table whose class does not derive from TSQLSignedRecord is passed over, since
            // there is no signature to compare with its content.
            if (!table.InheritsFrom(data::TSQLSignedRecord::StaticClass())) {
                continue;
            }
            const auto fautes = piste->TestIntegrite(table, utilisateur->LogonName);
            // One line for each faulty table, with the number of rows and not their details: three
            // bad rows in one table add a single line ending in "3 enregistrement(s)...".
            if (!fautes.empty()) {
                defauts += "\n- " + modele.Props(i).SQLTableName() + " : " + std::to_string(fautes.size()) +
                           " enregistrement(s) dont la signature ne correspond pas au contenu";
            }
        }
        // The sequence is tested once, after the tables, as it concerns the trail as a whole and
        // not one table.
        const auto ruptures = piste->TestSequence(utilisateur->LogonName);
        if (!ruptures.empty()) {
            defauts += "\n- piste d'audit : " + std::to_string(ruptures.size()) +
                       " événement(s) hors de la suite des numéros ou des dates";
        }
    }
    if (defauts.empty()) {
        Affiche("Le test de l'intégrité de la base \"" + base->NomBase() +
                    "\" est terminé : aucun défaut n'a été trouvé.\nLes signatures des tables signées et la "
                    "suite de la piste d'audit sont correctes.",
                foundation::DialogType::Information);
        return;
    }
    Affiche(
        "Le test de l'intégrité de la base \"" + base->NomBase() + "\" a trouvé des défauts :" + defauts +
            "\nChaque défaut est écrit dans la piste d'audit (menu \"Administration\", \"Piste d'audit\").",
        foundation::DialogType::Warning);
}

void RestaureSauvegardeLocale(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    if (!SurServeurLocal(base) ||
        !session::TVerifDroit::TestDroitAdmin(base->Autorisations(), {data::TDroitAdmin::daRestaure},
                                              "TEcranArDeLa.ActionRestaureSauvegardeExecute")) {
        return;
    }
    const auto fichier =
        ChoisitSauvegarde(*base, foundation::FileChoiceRequest::Mode::Open, "Restaurer une sauvegarde");
    if (!fichier) {
        return;
    }
    // Prepared while the base is still open, since it takes the base as an argument. What follows
    // the closing uses this value and no longer the base pointer, which is dangling by then.
    const auto restauration = session::PrepareRestauration(*base, *fichier);
    // An answer other than Ok, such as closing the dialog, leaves the base open and unchanged.
    if (foundation::Interaction().MessageDialog(
            {"La base \"" + restauration.NomBase + "\" va être remplacée par sa sauvegarde du " +
                 restauration.DateSauvegarde +
                 ".\nTout ce qui a été enregistré depuis sera perdu.\nVoulez-vous continuer ?",
             foundation::DialogType::Custom,
             {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
        return;
    }
    // the file is replaced once no open base holds it
    ecran.ActionFermerBaseExecute();
    // A base that is still held here means the closing did not go through, and its file must not
    // be replaced. A screen kept over its pending edit stops the restore earlier, by the exception
    // that leaves ActionFermerBaseExecute.
    if (ecran.Base() != nullptr) {
        return;
    }
    {
        FenetreAvancement avancement(ecran, "Restauration en cours");
        session::RestaureSauvegardeBase(restauration, avancement.Evenement());
    }
    Affiche("La base \"" + restauration.NomBase +
                "\" a été restaurée.\nOuvrez-la de nouveau par le menu Base, Ouvrir.",
            foundation::DialogType::Information);
}

void CreeBaseLocale(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    if (!SurServeurLocal(base) || !session::TVerifDroit::TestDroitAdmin(
                                      base->Autorisations(), {data::TDroitAdmin::daGestionUtilisateur},
                                      "TEcranArDeLa.ActionCreerBaseExecute")) {
        return;
    }
    const auto titre = foundation::Interaction().InputBox(
        {"Créer une nouvelle base", "Nom de la nouvelle base (celui de l'organisme) :", {}, false});
    if (!titre) {
        return;
    }
    // Needs the current base, so it runs before the opening below closes that base. It returns the
    // name by which the new one is found in the server's directory.
    const std::string fichier = session::CreeBaseLocale(*base, *titre);
    Affiche("La base \"" + foundation::Trim(*titre) +
                "\" est créée.\nDonnez-lui maintenant son type, son premier exercice et son plan comptable, "
                "puis cliquez sur \"Appliquer\" et fermez la fenêtre.",
            foundation::DialogType::Information);
    // Comes last because it closes the current base. The new one has no type yet, so
    // EssaiOuverture shows the creation window, then opens the base again once a type is set; the
    // message above prepares the user for that.
    ecran.OuvreBaseDuServeur(fichier);
}

} // namespace ardela::ui
