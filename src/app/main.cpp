#include "accounting/moteur_comptable_ardela.h"
#include "accounting/saisie/echange_multiligne.h"
#include "data/audit/piste_audit.h"
#include "foundation/langues/const_langages.h"
#include "foundation/langues/langue.h"
#include "foundation/log/ardela_analyse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/build_version.h"
#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "server/dispatch/service_registry.h"
#include "server/mailing/traitement_mailing.h"
#include "server/registration.h"
#include "session/services/suivi_tache.h"
#include "support/miseajour/installation_programme.h"
#include "ui/shell/ligne_commande.h"
#include "ui/startup/session_startup.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace ardela::foundation;

// The units whose start-up has run by the time the log exists.
constexpr const char* kUnitesDemarrees[] = {"Debug",        "GestionErreur", "VortanErreur",
                                            "CommonArDeLa", "getopts",       "Util_DB_Synopse"};

void Demarre(const ardela::ui::LigneCommande& ligne)
{
    ardela::server::RegisterServerLayer();
    InitialiseDossiersProgramme();
    ardela::accounting::EnregistreMoteurComptable();
    ardela::accounting::RegisterEchangeMultiligne();
    TArdelaLogManager::CreateAuto(true, DossierUserData());
    for (const char* unite : kUnitesDemarrees) {
        LogInitialisationUnite(unite);
    }
    ardela::data::DemarrePisteAudit();
    // the tasks of a former run: forgotten after 192 hours, ended in error when left unfinished
    ardela::session::TSuiviTache::Ouvre();
    InitMotsBooleensSysteme();
    InitFormatsLangue(12);
    if (TArdelaLogManager* log = TArdelaLogManager::Instance(); log != nullptr && ligne.ModeDebug) {
        log->SetModeDebugAvance(true);
        TArdelaAnalyse::Instance().Init("Démarrage");
    }
}

// The downloaded program's turn of an update: it takes the program's name, and the program
// starts again under it. A refusal leaves the installed program as it was.
int PasseLaMain()
{
    const auto programme = ardela::support::EchangeProgramme(CheminProgramme());
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        log->Log(TSynLogInfo::sllInfo, "Nouvelle version installée \"" + programme.string() + "\"");
    }
    return LanceProgramme(programme.string(), {"PremierLancement"}) ? 0 : 1;
}

void Termine()
{
    // a mailing run under way finishes while the log and the folders still exist; the waiting
    // ones stop
    ardela::server::AttendsTraitementsMailing();
    ardela::session::TSuiviTache::Ferme();
    if (TArdelaAnalyse::Instance().EnCours()) {
        TArdelaAnalyse::Instance().Fin("Démarrage");
    }
    TArdelaLogManager::Libere();
    FinaliseDossiersProgramme();
}

} // namespace

int main(int argc, char** argv)
{
    int code = 0;
    try {
        const auto ligne = ardela::ui::LitLigneCommande(std::vector<std::string>(argv + 1, argv + argc));
        Demarre(ligne);
        std::printf("%s %s\n", build::kProductName, build::kFileVersion);
        std::fflush(stdout);
        if (ligne.MiseAJourEnCours) {
            code = PasseLaMain();
        } else {
            if (ligne.PremierLancement) {
                ardela::support::NettoieMiseAJour(DossierProgramme());
            }
            ardela::ui::NettoieDemarrage();
            code = ardela::ui::RunInterface(argc, argv, ligne);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    Termine();
    return code;
}
