/*
 * Starts the graphical program: RunInterface creates the Qt application, installs the dialogs and
 * renderers that the lower layers call, registers the screens, then shows the main window and runs
 * the event loop. The other functions are its steps, each wiring one group of services or screens.
 * Much of the setup is held by local objects and scope guards, so the order of declaration is also
 * the order of teardown in reverse, and moving a line can change what is still alive when another
 * object ends. Before a window is built, "/f" values are offered to the other running instances,
 * which can end this process early.
 */
#include "ui/startup/session_startup.h"

#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/program_folders.h"
#include "members/adresse/adresse.h"
#include "session/aide/aide_imputation.h"
#include "session/login/base_manager.h"
#include "session/login/reglages_connexion.h"
#include "session/mail/relais_mail.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/cadre_pointage.h"
#include "ui/accounting/cadre_previsionnels.h"
#include "ui/accounting/change_balance_faux_exercice.h"
#include "ui/accounting/choisir_un_compte.h"
#include "ui/accounting/clipboard_multiligne.h"
#include "ui/accounting/ecran_affectation_resultat.h"
#include "ui/accounting/ecran_cadre_paiement_facture.h"
#include "ui/accounting/ecran_cloturation.h"
#include "ui/accounting/ecriture_ecran.h"
#include "ui/accounting/edit_plan_analytiques.h"
#include "ui/accounting/edit_plan_comptable.h"
#include "ui/accounting/edit_plan_interne.h"
#include "ui/accounting/emprunt_fenetre.h"
#include "ui/accounting/immobilisation_fenetre.h"
#include "ui/accounting/multi_ligne.h"
#include "ui/accounting/multi_ligne_edit.h"
#include "ui/accounting/mutualisation_util.h"
#include "ui/accounting/recette_depense.h"
#include "ui/accounting/util_creation_multiligne_dep.h"
#include "ui/exchange/assist_formats.h"
#include "ui/foundation/clipboard_ex.h"
#include "ui/foundation/foundation_hooks.h"
#include "ui/foundation/qt_interaction.h"
#include "ui/foundation/traductions_qt.h"
#include "ui/lists/export_sur_base_virtuel_etat.h"
#include "ui/lists/fiche_exporter_table.h"
#include "ui/lists/pre_filtre_etat_qt.h"
#include "ui/members/cadre_cerfas.h"
#include "ui/members/cadre_mailing_detail.h"
#include "ui/members/cadre_rgpd.h"
#include "ui/members/cerfa_annee_form.h"
#include "ui/members/cotisation_lirandel.h"
#include "ui/members/ecran_info_rgpd.h"
#include "ui/members/famille_detail.h"
#include "ui/members/groupe_detail.h"
#include "ui/members/nominative_detail.h"
#include "ui/members/personne_detail.h"
#include "ui/members/pointeuse_detail.h"
#include "ui/members/tache_detail.h"
#include "ui/reports/cadre_etat.h"
#include "ui/reports/designer/designer_etat.h"
#include "ui/reports/qt_report_renderer.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/server_list_connexion.h"
#include "ui/shell/nouvel_exercice_form.h"
#include "ui/support/exports_legaux.h"
#include "ui/tableur/frame_tableau.h"
#include "ui/widgets/html_balloon_hint.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <string>

namespace ardela::ui {

void RegisterLogin()
{
    session::RegisterBaseManager();
    session::SetCreeBase(session::CreeBaseAvecRelais);
}

// Given to the main window as a factory: each call builds a new list on the path
// CheminServerJson() returns at that moment, and the caller owns it.
std::unique_ptr<IServeursConnexion> UserServerList()
{
    return std::make_unique<ServerListConnexion>(foundation::TCommonArDeLa::CheminServerJson());
}

namespace {

// The knowledge base of the account help search, "host" or "host:port" (plain HTTP); unset, the
// search says it is not available.
void ReglageAideImputation()
{
    // Unset and empty are treated alike here: no settings are made.
    const char* valeur = std::getenv("ARDELA_AIDE_IMPUTATION");
    if (valeur == nullptr || *valeur == '\0') {
        return;
    }
    session::TReglagesAideImputation reglages;
    std::string hote = valeur;
    // The part after the last colon is taken as a port only if it is a number from 1 to 65535.
    // "localhost:8080" gives host "localhost" and port 8080; "localhost:99999" or "localhost:abc"
    // keeps the whole text as the host and leaves the port at its default.
    if (const auto deuxPoints = hote.rfind(':'); deuxPoints != std::string::npos) {
        const std::string port = hote.substr(deuxPoints + 1);
        // The order of the tests matters: std::stoi is reached only with one to five digits, so it
        // can neither throw on other characters nor overflow.
        if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
            std::stoi(port) > 0 && std::stoi(port) <= 65535) {
            reglages.Port = std::stoi(port);
            hote.resize(deuxPoints);
        }
    }
    reglages.Hote = hote;
    session::SetReglagesAideImputation(reglages);
}

// The map service of the address frames; ARDELA_SERVICE_CARTE replaces it, empty to offer none.
void ReglageServiceCarte()
{
    // Here unset and empty differ: unset gives the default service, while an empty value is passed
    // on as it is.
    const char* valeur = std::getenv("ARDELA_SERVICE_CARTE");
    members::SetServiceCarte(valeur != nullptr ? valeur : "https://maps.google.fr/maps");
}

} // namespace

void RegisterProgramScreens(FabriqueCadres& fabrique)
{
    RegisterShellFrames(fabrique);
    RegisterUtilMutualisation(fabrique);
    RegisterGereImmobilisations(fabrique);
    RegisterFicheExporterTable(fabrique);
    RegisterGereEmprunt(fabrique);
    RegisterCadreEtat(fabrique);
    RegisterEcranCadrePaiementFacture(fabrique);
    RegisterAffectationResultat(fabrique);
    RegisterExportsLegaux(fabrique);
    RegisterChangeBalanceFauxExercice(fabrique);
    RegisterCerfaAnnee(fabrique);
    RegisterRecetteDepense(fabrique);
    RegisterMultiLigne(fabrique);
    RegisterMultiLigneEdit(fabrique);
    RegisterPersonneDetail(fabrique);
    RegisterFamilleDetail(fabrique);
    RegisterGroupeDetail(fabrique);
    RegisterCadreTacheDetail(fabrique);
    RegisterCadreMailingDetail(fabrique);
    RegisterCadrePointeuseDetail(fabrique);
    RegisterNominativeDetail(fabrique);
    RegisterCadreRGPD(fabrique);
    RegisterCadreCerfas(fabrique);
    // This line leaves the factory alone: it fills a static member of the contribution entry with
    // the account chooser, so it holds for the whole process.
    TSaisieCotisationLirandel::ChoisiUnCompteDate = &TChoisirUnCompte::ChoisiUnCompteDate;
    RegisterEcriture(fabrique);
    RegisterCadrePointage(fabrique);
    RegisterUtilCreationMultiligneDep(fabrique);
    RegisterCadrePrevisionels(fabrique);
    RegisterEditPlanComptable(fabrique);
    RegisterEditPlanInterne(fabrique);
    RegisterEditPlanAnalytiques(fabrique);
    RegisterFrameTableau(fabrique);
}

// Gives the main window the actions it runs through callbacks, so these are set before it is
// shown.
void EquipeFenetre(TEcranArDeLa& fenetre)
{
    fenetre.SetPreparationExercice(PreparationExerciceArdela());
    // The window gets true only for an annual closing; every other outcome of the closing screen
    // counts as false.
    fenetre.SetCloturation([](session::IBaseComptable& base, QWidget* parent) {
        return TEcranCloturation::Execute(base, parent) == TClotureResult::clotureAnnuel;
    });
    // The window is captured by reference to serve as the parent; that holds because the callback
    // is kept by that same window.
    fenetre.SetInformationRGPD(
        [&fenetre](session::IBaseComptable& base) { TEcranInfoRGPD::Affiche(base, &fenetre); });
}

// argc is taken by reference because QApplication keeps a reference to it, so the caller's
// variable must live as long as the application.
int RunInterface(int& argc, char** argv, const LigneCommande& ligne)
{
    QApplication application(argc, argv);
    // Qt takes the locale of the environment; the numbers the program writes to its files and
    // reads back keep the C form (Qt's own display goes through QLocale)
    std::setlocale(LC_NUMERIC, "C");
    const TraductionsQt traductions;
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Logiciel de Gestion des Organisations"));
    // an offscreen run has nobody to log in: the start-up steps are all it does
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        return 0;
    }
    // These objects do their work by existing: each stays installed until RunInterface returns.
    // Where a Scoped object takes another one, as `installee` takes `interaction`, it is declared
    // after it so that it is removed first and no pointer to a destroyed object stays installed.
    const FoundationHooks hooks;
    const THTMLBalloonHint hints;
    QtInteraction interaction;
    const foundation::ScopedInteraction installee(interaction);
    ChoisirUnCompteQt choixCompte;
    const accounting::ScopedChoisirUnCompte choixInstalle(choixCompte);
    QtReportRenderer rapports;
    const ScopedReportRenderer rapportsInstalles(rapports);
    const ScopedDesignerEtat designerEtat;
    const PreFiltreEtatQt preFiltreEtat;
    const AssistantsFormatsQt assistantsFormats;
    const OutilRequetesQt outilRequetes;
    RegisterLogin();
    RegisterClipboardMultiligne(ClipboardEx());
    session::IBaseComptable::SetDemandeSecteur(
        [](session::IBaseComptable& base, const std::string& description) {
            return TDialogChoixSecteurForm::DemandeUnSecteur(&base.RestClient(), base.ContexteUtilisateur(),
                                                             description);
        });
    // The callback is static and would outlive this function; the guard clears it on every return
    // from here on, including the early one for a value handed over.
    const foundation::ScopeGuard sansDemandeSecteur([] { session::IBaseComptable::SetDemandeSecteur({}); });
    ReglageAideImputation();
    ReglageServiceCarte();
    // Created before the main window, since handing over a value may make the window unnecessary.
    // A value no other instance takes comes back through the ArgumentF signal once the event loop
    // runs.
    const auto instances = Instances::Cree(foundation::DossierUserData());
    // a value another instance took ends this one before it shows anything
    for (const auto& valeur : ligne.ValeursF) {
        if (instances->TransmetArgumentF(QString::fromStdString(valeur))) {
            return 0;
        }
    }
    // after the window and its bases, the managers of the mounted bases go
    const foundation::ScopeGuard gestionnaires([] { session::LibereGestionnaires(); });
    // Declared outside the block so that the exit code survives it. The block destroys the window
    // and what it holds before the guard above releases the base managers.
    int code = 0;
    {
        FabriqueCadres fabrique;
        // Must come before the factory is moved into the window; afterwards `fabrique` no longer
        // holds the registrations.
        RegisterProgramScreens(fabrique);
        TEcranArDeLa fenetre(std::move(fabrique), UserServerList, ligne);
        // A plain pointer is enough: `instances` is declared outside the block and so outlives the
        // window.
        fenetre.SetInstances(instances.get());
        EquipeFenetre(fenetre);
        // With the window as context object, Qt drops the connection when the window is destroyed,
        // so a late request cannot reach the captured reference. showNormal brings back a
        // minimised window, which raise and activateWindow alone would not do.
        QObject::connect(instances.get(), &Instances::ActivationDemandee, &fenetre, [&fenetre] {
            fenetre.showNormal();
            fenetre.raise();
            fenetre.activateWindow();
        });
        fenetre.show();
        instances->SetMainForm(&fenetre);
        // Declared after the window, so it runs first on leaving the block and the instances let
        // go of the window before its destruction starts.
        const foundation::ScopeGuard sansFenetre([&instances] { instances->SetMainForm(nullptr); });
        code = QApplication::exec();
    }
    return code;
}

} // namespace ardela::ui
