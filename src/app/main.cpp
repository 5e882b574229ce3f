#include "accounting/moteur_comptable_ardela.h"
#include "data/audit/piste_audit.h"
#include "foundation/format/langue.h"
#include "foundation/log/ardela_analyse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/build_version.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/const_langages.h"
#include "foundation/text/text_case.h"
#include "server/services/service_registry.h"
#include "ui/session/session_startup.h"

#include <cstdio>
#include <exception>

namespace {

using namespace ardela::foundation;

// The units whose start-up has run by the time the log exists.
constexpr const char* kUnitesDemarrees[] = {"Debug",        "GestionErreur", "VortanErreur",
                                            "CommonArDeLa", "getopts",       "Util_DB_Synopse"};

bool ModeDebugDemande(int argc, char** argv)
{
    return argc > 1 && Majuscule(argv[1]) == "DEBUG";
}

void Demarre(int argc, char** argv)
{
    ardela::server::RegisterServerLayer();
    InitialiseDossiersProgramme();
    ardela::accounting::EnregistreMoteurComptable();
    TArdelaLogManager::CreateAuto(true, DossierUserData());
    for (const char* unite : kUnitesDemarrees) {
        LogInitialisationUnite(unite);
    }
    ardela::data::DemarrePisteAudit();
    InitMotsBooleensSysteme();
    InitFormatsLangue(12);
    if (TArdelaLogManager* log = TArdelaLogManager::Instance();
        log != nullptr && ModeDebugDemande(argc, argv)) {
        log->SetModeDebugAvance(true);
        TArdelaAnalyse::Instance().Init("Démarrage");
    }
}

void Termine()
{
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
        Demarre(argc, argv);
        std::printf("%s %s\n", build::kProductName, build::kFileVersion);
        std::fflush(stdout);
        code = ardela::ui::RunInterface(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    Termine();
    return code;
}
