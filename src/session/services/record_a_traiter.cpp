/*
 * Registers under text names the fields of the job record, of its payload records and of the
 * questionnaire answer, and gives jobs their serialization, storage and log helpers. A payload is
 * turned into JSON by JsonSansDefauts, and its text is placed in the job's JSon field. The job
 * itself is then either serialized the same way for a remote call or stored directly through Add.
 */
#include "session/services/record_a_traiter.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

// The quoted names are independent of the C++ members, so renaming a member leaves its registered
// name unchanged.
ARDELA_DEFINE_PERSISTENT(TSQLATraiter)
{
    c.Add("TypeTraitement", &TSQLATraiter::TypeTraitement);
    c.Add("PremiereEcheance", &TSQLATraiter::PremiereEcheance);
    c.Add("ProchaineEcheance", &TSQLATraiter::ProchaineEcheance);
    c.Add("FinDeTraitement", &TSQLATraiter::FinDeTraitement);
    c.Add("Demandeur", &TSQLATraiter::Demandeur);
    c.Add("JSon", &TSQLATraiter::JSon);
    c.Add("Arrete", &TSQLATraiter::Arrete);
    c.Add("EnCours", &TSQLATraiter::EnCours);
    c.Add("NbLancement", &TSQLATraiter::NbLancement);
    c.Add("Titre", &TSQLATraiter::Titre);
    c.Add("Log", &TSQLATraiter::Log);
}

// SUIDBase is registered here and not repeated in the mailing, integrity test and script lists
// below, although callers set it on those payloads.
ARDELA_DEFINE_PERSISTENT(TSQL_InfoTraitement)
{
    c.Add("SUIDBase", &TSQL_InfoTraitement::SUIDBase);
}

ARDELA_DEFINE_PERSISTENT(TSQL_MailingArDeLa)
{
    c.Add("IDMailing", &TSQL_MailingArDeLa::IDMailing);
    c.Add("UneSeulFois", &TSQL_MailingArDeLa::UneSeulFois);
    c.Add("EnvoyerRapport", &TSQL_MailingArDeLa::EnvoyerRapport);
    c.Add("EnvoyerUniquementExpediteur", &TSQL_MailingArDeLa::EnvoyerUniquementExpediteur);
}

ARDELA_DEFINE_PERSISTENT(TSQL_TestIntegrite)
{
    c.Add("DestinataireResutat", &TSQL_TestIntegrite::DestinataireResutat);
    c.Add("IsTestAutomatique", &TSQL_TestIntegrite::IsTestAutomatique);
}

ARDELA_DEFINE_PERSISTENT(TSQL_Script)
{
    c.Add("LogonName", &TSQL_Script::LogonName);
    c.Add("Script", &TSQL_Script::Script);
    c.Add("NbBaseATraiter", &TSQL_Script::NbBaseATraiter);
    c.Add("NbBaseTraiterOK", &TSQL_Script::NbBaseTraiterOK);
    c.Add("NbBaseTraiterNOK", &TSQL_Script::NbBaseTraiterNOK);
    c.Add("FaireSurBaseFerme", &TSQL_Script::FaireSurBaseFerme);
    c.Add("NbLancement", &TSQL_Script::NbLancement);
    c.Add("Analyse", &TSQL_Script::Analyse);
    c.Add("MessageBlocage", &TSQL_Script::MessageBlocage);
    c.Add("FrequenceAnalyse", &TSQL_Script::FrequenceAnalyse);
}

ARDELA_DEFINE_PERSISTENT(TSQLReponseQuestion)
{
    c.Add("Reponse", &TSQLReponseQuestion::Reponse);
    c.Add("SUIDUtilisateur", &TSQLReponseQuestion::SUIDUtilisateur);
    c.Add("IDQuestion", &TSQLReponseQuestion::IDQuestion);
    c.Add("Refus", &TSQLReponseQuestion::Refus);
    c.Add("DateRelance", &TSQLReponseQuestion::DateRelance);
    c.Add("DateReponse", &TSQLReponseQuestion::DateReponse);
}

nlohmann::ordered_json JsonSansDefauts(data::TSQLArDeLaRecord& record)
{
    auto json = record.ToJson(nullptr, true);
    // An ID of 0 marks a record not stored yet, so the key is left out; erasing a key that is
    // absent does nothing.
    if (record.ID == 0) {
        json.erase("ID");
    }
    return json;
}

// Builds a fresh job, not yet launched or stopped, with both due dates equal. On a connection
// error it returns false and leaves NewID untouched; other exceptions reach the caller. Otherwise
// NewID receives the store's ID, even when that is 0 and the method returns false.
bool TSQLATraiter::Add(data::TSQLRest& RestVKR, TTypeTraitement TypeTraitement,
                       foundation::TDateTime PremiereEcheance, const std::string& Demandeur,
                       const std::string& JSon, TID* NewID)
{
    TSQLATraiter job;
    job.TypeTraitement = TypeTraitement;
    job.PremiereEcheance = PremiereEcheance;
    job.ProchaineEcheance = PremiereEcheance;
    job.Arrete = false;
    job.JSon = JSon;
    job.NbLancement = 0;
    job.Demandeur = Demandeur;
    TID id = 0;
    try {
        id = RestVKR.Add(job);
    } catch (const data::EQDConnection&) {
        // the store's refusal is the false answer its callers test
        return false;
    }
    if (NewID != nullptr) {
        *NewID = id;
    }
    return id > 0;
}

void TSQLATraiter::AddLog(const std::string& Typ, const std::string& Mess)
{
    const std::string quand = foundation::FormatDateTime("dd-mm-yy hh:nn:ss zzz", foundation::Now(),
                                                         foundation::FrenchFormatSettings());
    // Puts the new entry in front, so the log reads newest first: adding B after A gives B's
    // element followed by A's.
    Log = "<" + Typ + ">" + quand + " : " + Mess + "</" + Typ + ">" + Log;
}

} // namespace ardela::session
