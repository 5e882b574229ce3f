#pragma once

// The jobs that the server runs on its own schedule, as the client builds them before handing
// them to the service `SetATraiter`, and the payload records each job carries in `JSon`.

#include "data/orm/record_ardela.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_info.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {

using data::TID;

// What the server is to do; the client queues the mailing, the integrity test and the script.
enum class TTypeTraitement : std::uint8_t {
    ttt_MailingArDeLa,
    ttt_RetourMailingArDeLa,
    ttt_ModifDroitFromGroup,
    ttt_TestIntegrite,
    ttt_Script,
    ttt_CoordAdresse,
    ttt_Scripts,
    ttt_Tessora,
    ttt_ChangeLogonName,
    ttt_SequenceContinue
};
constexpr TTypeTraitement LastMember(TTypeTraitement)
{
    return TTypeTraitement::ttt_SequenceContinue;
}
ARDELA_ENUM_INFO(TTypeTraitement, "ttt_MailingArDeLa", "ttt_RetourMailingArDeLa", "ttt_ModifDroitFromGroup",
                 "ttt_TestIntegrite", "ttt_Script", "ttt_CoordAdresse", "ttt_Scripts", "ttt_Tessora",
                 "ttt_ChangeLogonName", "ttt_SequenceContinue")

// The JSON of a job or payload as the ORM's object writer gives it: one member per property,
// those holding their default value (the ID 0 and the empty stamps included) left out.
nlohmann::ordered_json JsonSansDefauts(data::TSQLArDeLaRecord& record);

// One queued job of the table `ATraiter` of the back office.
class TSQLATraiter : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLATraiter, data::TSQLArDeLaRecord)

public:
    TTypeTraitement TypeTraitement = TTypeTraitement::ttt_MailingArDeLa;
    foundation::TDateTime PremiereEcheance;
    foundation::TDateTime ProchaineEcheance;
    foundation::TDateTime FinDeTraitement;
    std::string Demandeur;
    std::string JSon;
    bool Arrete = false;
    bool EnCours = false;
    std::int32_t NbLancement = 0;
    std::string Titre;
    std::string Log;

    // Queues a new job through the back office's store, due first and next at PremiereEcheance,
    // not stopped and never run; false when the store refused the row. `NewID` (when given)
    // receives the ID of the new row.
    static bool Add(data::TSQLRest& RestVKR, TTypeTraitement TypeTraitement,
                    foundation::TDateTime PremiereEcheance, const std::string& Demandeur,
                    const std::string& JSon, TID* NewID = nullptr);

    // Puts "<Typ>dd-mm-yy hh:nn:ss zzz : Mess</Typ>" before the former log.
    void AddLog(const std::string& Typ, const std::string& Mess);
};

// Base of the payloads: the base concerned.
class TSQL_InfoTraitement : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQL_InfoTraitement, data::TSQLArDeLaRecord)

public:
    std::string SUIDBase;
};

class TSQL_MailingArDeLa : public TSQL_InfoTraitement {
    ARDELA_PERSISTENT(TSQL_MailingArDeLa, TSQL_InfoTraitement)

public:
    TID IDMailing = 0;
    bool UneSeulFois = false;
    bool EnvoyerRapport = false;
    bool EnvoyerUniquementExpediteur = false;

    // SUIDBase + "_" + IDMailing.
    std::string SUIDSuivi() const { return SUIDBase + "_" + std::to_string(IDMailing); }
};

class TSQL_TestIntegrite : public TSQL_InfoTraitement {
    ARDELA_PERSISTENT(TSQL_TestIntegrite, TSQL_InfoTraitement)

public:
    std::string DestinataireResutat;
    bool IsTestAutomatique = false;
};

class TSQL_Script : public TSQL_InfoTraitement {
    ARDELA_PERSISTENT(TSQL_Script, TSQL_InfoTraitement)

public:
    std::string LogonName;
    std::string Script;
    std::int32_t NbBaseATraiter = 0;
    std::int32_t NbBaseTraiterOK = 0;
    std::int32_t NbBaseTraiterNOK = 0;
    bool FaireSurBaseFerme = false;
    std::int32_t NbLancement = 0;
    std::string Analyse;
    std::string MessageBlocage;
    std::int32_t FrequenceAnalyse = 0;
};

// A questionnaire answer, sent whole by `SetQuestionnaire`.
class TSQLReponseQuestion : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLReponseQuestion, data::TSQLArDeLaRecord)

public:
    std::string Reponse;
    std::string SUIDUtilisateur;
    TID IDQuestion = 0;
    bool Refus = false;
    foundation::TDateTime DateRelance;
    foundation::TDateTime DateReponse;
};

} // namespace ardela::session
