// The main window's items whose work is a window of the program, and the support staff's menu of
// the reference base.
#include "data/connection/qd_connection.h"
#include "data/model/records_immobilisations.h"
#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "foundation/platform/program_folders.h"
#include "session/aide/gestion_aide.h"
#include "session/config/info_config.h"
#include "session/rights/base_droits.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/data/auto_edition_table_form.h"
#include "ui/data/dialog_reinit_champ.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/perso/db_edit_tables_perso.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QMenu>

namespace ardela::ui {

namespace {

// Start of the function name given to the rights tests, for example
// "TEcranArDeLa.ActionReinitChampTableExecute".
constexpr const char* kFonction = "TEcranArDeLa.";
// A std::string and not a literal, so that the captions below can be joined with + between two
// literals.
const std::string kQ = "\"";

// The user-defined fields changed: every family and then every person takes them, on the server.
void InitialiseChampsPerso(session::IBaseComptable& base, QWidget* fenetre)
{
    // Sets the stored date 30 months back from now: run on 15 July 2024, it writes 15 January
    // 2022. It is done before the two updates, so it stays changed even if one of them fails.
    base.Fichiers().InfoConfig().SetDateHeure("RGPDLastMiseAJourData",
                                              foundation::IncMonth(foundation::Now(), -30));
    fenetre->setEnabled(false);
    // Enables the window again however the function ends, including when a server call throws.
    // Declared before the progress window, it is destroyed after it, so the main window answers
    // again once the progress window has gone.
    const struct Reactive {
        QWidget* fenetre;
        ~Reactive() { fenetre->setEnabled(true); }
    } reactive{fenetre};
    TFormProgress progression(fenetre);
    progression.SetTitre(QStringLiteral("Initialisation des champs personnalisés..."));
    progression.show();
    // Two steps, one for each server call below. If the families fail, the exception leaves the
    // function and the persons are not updated.
    progression.Progress().SetMaximum(2);
    base.Services().UpdateChampsPersos(data::TSQLFamille());
    progression.Progress().Next();
    base.Services().UpdateChampsPersos(data::TSQLPersonne());
    progression.Progress().Next();
}

// The three spellings of the natures of goods of the former annexes.
void CorrigeNaturesInventaire(session::IBaseComptable& base)
{
    // The name comes from the record class, so the statement follows the model if the table is
    // renamed there.
    const std::string table = data::TSQLRecord::SQLTableNameOf(data::TSQLInventairebien::StaticClass());
    for (const auto& [ancienne, nouvelle] : {std::pair{"Biens attribués", "Bien attribué"},
                                             std::pair{"Biens acquis en remploi", "Bien acquis en remploi"},
                                             std::pair{"Biens propres", "Bien propre"}}) {
        // The pattern has no wildcard, so a row changes when its whole Nature is the old plural:
        // "Biens propres" becomes "Bien propre", while longer texts that contain it are kept. Once
        // corrected, a row no longer matches, so running this at each opening of the edit window
        // does no further work.
        base.Connection().ExecSQL("UPDATE " + table + " SET Nature=:Nouvelle WHERE Nature like :Ancienne",
                                  {foundation::Value(nouvelle), foundation::Value(ancienne)});
    }
}

} // namespace

void TEcranArDeLa::ConnecteOutils()
{
    auto& menus = *menus_;
    // Finds the menu item by name and ties it to its handler. The window is given as the
    // connection's context, so Qt drops the connection when the window is destroyed. The handlers
    // below capture the window alone and ask Base() at each click, since the base can change
    // between two clicks.
    const auto relie = [this, &menus](const char* nom, std::function<void()> handler) {
        QAction* action = menus.Action(nom);
        connect(action, &QAction::triggered, this, Guarded(std::move(handler)));
    };
    using data::TDroitAdmin;
    relie("ActionGestionTablePersonneFamille", [this] {
        auto* base = Base();
        if (base == nullptr || !session::TVerifDroit::TestDroitAdmin(
                                   base->Autorisations(), {TDroitAdmin::daGestionChampPerso},
                                   std::string(kFonction) + "ActionGestionTablePersonneFamilleExecute")) {
            return;
        }
        {
            // The block must end before the base is closed. If the hook were still alive then, its
            // end would find no base and post an opening of its own, besides the one sent below,
            // and the person would be asked for a base twice.
            const CrochetFermeEcran crochet(*this, true);
            // The server updates run only when the window reports a change.
            if (TDBEditTablesPerso::Execute(*base, session::ReglagesAide().AdresseWiki)) {
                InitialiseChampsPerso(*base, this);
            }
        }
        // the screens read the fields when the base opens
        ActionFermerBaseExecute();
        // Posted, so the opening starts after this handler has returned. The closing and the new
        // opening take place whatever the window answered.
        SendOuvreBase();
    });
    relie("ActionReinitChampTable", [this] {
        auto* base = Base();
        if (base == nullptr ||
            !session::TVerifDroit::TestDroitAdmin(base->Autorisations(), {TDroitAdmin::daGestionChampPerso},
                                                  std::string(kFonction) + "ActionReinitChampTableExecute")) {
            return;
        }
        // Declared before the dialog, so the dialog is destroyed first and the screen then comes
        // back with the reset fields.
        const CrochetFermeEcran crochet(*this, true);
        TDialogReinitChamp dialogue(this, *base);
        dialogue.AdresseDocumentation = session::ReglagesAide().AdresseWiki;
        dialogue.exec();
    });
    using data::TDroitCompta;
    relie("ActionEditEtatRecapInventaireBien", [this] {
        auto* base = Base();
        if (base == nullptr ||
            !session::TVerifDroit::TestDroitCompta(
                base->Autorisations(), {TDroitCompta::dcLecture},
                std::string(kFonction) + "ActionEditEtatRecapInventaireBienExecute", true)) {
            return;
        }
        const CrochetFermeEcran crochet(*this, true);
        // Done before the window opens, so that its rows already show the corrected natures.
        CorrigeNaturesInventaire(*base);
        TAutoEditiontable_Form::Edition(*base, data::TSQLInventairebien::StaticClass(),
                                        "Edition des informations de l'Annexe l'" + kQ +
                                            "Inventaire des biens immeubles et meubles" + kQ +
                                            " des états de fin d'année");
    });
    relie("ActionEditEtatRecapAlienation", [this] {
        auto* base = Base();
        if (base == nullptr || !session::TVerifDroit::TestDroitCompta(
                                   base->Autorisations(), {TDroitCompta::dcLecture},
                                   std::string(kFonction) + "ActionEditEtatRecapAlienationExecute", true)) {
            return;
        }
        // Same course as the inventory above, but no spelling is corrected first.
        const CrochetFermeEcran crochet(*this, true);
        TAutoEditiontable_Form::Edition(*base, data::TSQLAlienationbien::StaticClass(),
                                        "Edition des informations de l'Annexe 4 " + kQ +
                                            "Suivi de l'alienation des biens attribués" + kQ +
                                            " des états de fin d'année");
    });
}

void TEcranArDeLa::AjouteMenuBaseParametrage()
{
    // ApresOuverture calls this at each opening by a support member; the menu is built the first
    // time and kept. The functions given to it therefore ask Base() at each call, to follow the
    // base that is open at that moment.
    if (gestionBaseParam_) {
        return;
    }
    TAccesBaseParametrage acces;
    // Gives null without a valid base, so the caller must test the pointer and ask again after a
    // change of base.
    acces.ConnectionBP = [this]() -> data::TQDConnection* {
        auto* base = Base();
        return base != nullptr && base->Valide() ? &base->ConnexionBaseParametrage() : nullptr;
    };
    // The model belongs to the connection: the pointer is lent and does not outlive the base.
    acces.ModelArDeLa = [this]() -> const data::TSQLModel* {
        const auto* base = Base();
        return base != nullptr ? base->Connection().Model.get() : nullptr;
    };
    acces.EstMembreAssistance = [this] {
        const auto* base = Base();
        return base != nullptr && base->IsMembreAssistance();
    };
    // Read at once and not through a function, so a base must be open when the menu is built.
    acces.DossierImport = Base()->Fichiers().CheminImportDefault();
    acces.Reglages.FichierCopie = foundation::DossierUserData() + "BaseParametrage_Copie.s3db";
    // the item carries the number of its screen, as a screen's action does
    acces.OuvreEcran = [this](int) { ModeExecute(gestionBaseParam_->actEcranTableFormat); };
    // the console is the toolbox's, which closes it with the base
    acces.OuvreConsoleSQL = [this] {
        if (FGestionAssistance) {
            FGestionAssistance->OuvreConsoleSQL();
        }
    };
    gestionBaseParam_ = std::make_unique<TGestionBaseParam>(std::move(acces), this);
    // ModeExecuteInterne reads the screen number from the "Tag" property, whereas this action
    // keeps it in its data. Without the copy the number would read as 0 and the screen would not
    // open.
    gestionBaseParam_->actEcranTableFormat->setProperty("Tag",
                                                        gestionBaseParam_->actEcranTableFormat->data());
    gestionBaseParam_->AddMenu(menus_->Menu(QStringLiteral("Gestion \"BaseParametrage\"")));
}

} // namespace ardela::ui
