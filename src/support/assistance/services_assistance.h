#pragma once

// The client side of the support team's services (the console's statements, the quick check,
// the chart copies and the deletion of the users' copies): the server decides, for every call,
// whether the session's user is a member of the support team.
#include <cstdint>
#include <string>
#include <vector>

namespace ardela::session {
class TClient_RestServiceArDeLa;
}

namespace ardela::support {

// The two bases the console works on, in the order of its list.
enum class TCibleConsole { BaseCourante = 0, BaseParametrage = 1 };
const char* NomCibleConsole(TCibleConsole cible);

struct TResultatConsole {
    std::int64_t Executees = 0;
    std::string Erreur; // empty when every statement ran
};

// The question asked before a run, naming the base, the statements and their description.
std::string QuestionConsole(TCibleConsole cible, const std::string& sql, const std::string& description);
// Runs the text on the server, which cuts it into statements and audits the run; a refusal of
// the server (a text of no statement, a user outside the support team) raises.
TResultatConsole ExecuteSQLAssistance(session::TClient_RestServiceArDeLa& services, const std::string& sql,
                                      const std::string& description, TCibleConsole cible);
// The lines of "PRAGMA quick_check" of the base.
std::vector<std::string> QuickCheckAssistance(session::TClient_RestServiceArDeLa& services);
// The chart table of that year replaced by the rows of the source year; the count copied.
std::int64_t RecopiePlanAssistance(session::TClient_RestServiceArDeLa& services, const std::string& table,
                                   std::int64_t source, std::int64_t exercice);
// The users' copies ("Officiel", "Interne" or "Analytiques") of the year deleted, the official
// ones rebuilt for every user; the count deleted.
std::int64_t EffacePlansUtilisateursAssistance(session::TClient_RestServiceArDeLa& services,
                                               const std::string& plans, std::int64_t exercice);

} // namespace ardela::support
