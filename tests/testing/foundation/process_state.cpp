/*
 * Undoes in one call what a test changed in the state shared by the whole process. Work still
 * under way is ended first, the analysis and then the log, followed by the program folders; after
 * them the settings, the hooks and the interaction go back to their start values. The order
 * matters at the top, where one step still uses what a later one ends.
 */
#include "testing/foundation/process_state.h"

#include "foundation/core/bool_strings.h"
#include "foundation/core/format_settings.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/files/file_util.h"
#include "foundation/format/evalue_expression.h"
#include "foundation/log/ardela_analyse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/program_folders.h"
#include "foundation/work/curseur_attente.h"
#include "foundation/work/main_thread_dispatcher.h"
#include "foundation/work/progress.h"

#include <memory>

namespace ardela::testing {

using namespace ardela::foundation;

void ResetProcessState()
{
    // The analysis writes its closing lines to the log, so it ends first.
    TArdelaAnalyse& analyse = TArdelaAnalyse::Instance();
    // One FreeAndNil may leave it running, so the call is repeated until EnCours is false.
    while (analyse.EnCours()) {
        analyse.FreeAndNil("ResetProcessState");
    }
    analyse.SetHotesPing("", "");
    analyse.SetSonde(std::make_shared<SystemNetworkProbe>());
    // Without a signature check, ending the log never starts the log-sending program.
    TArdelaLogManager::SetVerificationSignature({});
    TArdelaLogManager::Libere();
    FinaliseDossiersProgramme();

    SetCurrentFormatSettings(FrenchFormatSettings());
    SetBoolStrs({"true"}, {"false"});
    ReleaseExpressionVariables();
    SetOpenSSLSettings({});
    TCommonArDeLa::SetReglages({});
    SetRetrySleeper({});

    InstallInteraction(nullptr);
    SetApplicationExceptionHandler({});
    ProgressPump::Reset();
    // Removed before the loop, so that closing the levels left open no longer reaches the test's
    // hook.
    SetCurseurAttenteHook({});
    while (NiveauCurseurAttente() > 0) {
        FinCurseurAttente();
    }
    MainThreadDispatcher::Instance().SetWakeHook({});
}

} // namespace ardela::testing
