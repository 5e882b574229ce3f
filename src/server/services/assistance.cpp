/*
 * Runs maintenance work for support members on a member base: console SQL, SQLite's quick check,
 * and the copying or clearing of a fiscal year's charts. RegisterAssistance wraps each handler in
 * ReserveAssistance, so the membership test comes before the handler sees the request. The chart
 * handlers settle their parameters and the target year before they change rows; the console works
 * on a second connection under an authorizer and records its run in the trail afterwards. The
 * membership test is process state held by TestCourant, which SetTestMembreAssistanceServeur
 * replaces.
 */
#include "server/services/assistance.h"

#include "accounting/charts/gestion_plan_server.h"
#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/signatures/signature_service.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/format/date_texts.h"
#include "foundation/text/trim.h"
#include "server/services/crud.h"
#include "server/services/oubli_rgpd.h"
#include "session/services/record_proprietaire.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <array>
#include <utility>
#include <variant>

namespace ardela::server {

namespace {

using foundation::Value;

TTestMembreAssistanceServeur& TestCourant()
{
    static TTestMembreAssistanceServeur test;
    return test;
}

bool EstMembreAssistance(const std::string& logon)
{
    // An empty function means that no replacement is set, so the staff list answers. No answer is
    // kept here: the question is put again on each call.
    const auto& test = TestCourant();
    return test ? test(logon) : session::TSQLProprietaire::_IsMembreAssistance(logon);
}

// The trail of the base in the name of the session's user, filed under today's fiscal year.
struct TPisteDuService {
    explicit TPisteDuService(const TServiceRequest& request, data::TSQLRestLocal& base,
                             const TServeurContexte& contexte)
        : Signataire(contexte.Signataire()), Piste(base, *Signataire, request.Utilisateur.LogonName,
                                                   ExerciceDuJour(base, foundation::MaintenantALaSeconde()))
    {}
    // Must stay declared before Piste: members are built in this order, and Piste's initialiser
    // dereferences this pointer. Destruction runs in reverse, so the trail goes before the signer
    // it was given.
    std::unique_ptr<data::ISignatureService> Signataire;
    data::TPisteAudit Piste;
};

// The handler served only to support members; any other user's call is written to the trail
// as an attempt without the right, and refused before it reads a parameter.
TServiceHandler ReserveAssistance(std::string nom, TServiceHandler travail)
{
    return [nom = std::move(nom), travail = std::move(travail)](
               const TServiceRequest& request, data::TSQLRestLocal& base, const TServeurContexte& contexte) {
        if (!EstMembreAssistance(request.Utilisateur.LogonName)) {
            TPisteDuService(request, base, contexte).Piste.TentativeEntreEcranSansDroits(nom, 'A');
            return TServiceAnswer::Error(403,
                                         "Le service " + nom + " est réservé aux membres de l'assistance");
        }
        return travail(request, base, contexte);
    };
}

// What a console statement may do: anything on its own base, never reach another file.
int AutoriseConsole(void* /*unused*/, int action, const char* first, const char* /*unused*/,
                    const char* /*unused*/, const char* /*unused*/)
{
    // SQLite calls this while it compiles a statement; SQLITE_DENY makes the compilation fail,
    // which reaches the console loop as that statement's error. For SQLITE_ATTACH, first is the
    // file name: 'autre.db' is refused and '' is accepted. A null, which SQLite passes when the
    // name is not a plain string literal, is refused.
    switch (action) {
    case SQLITE_ATTACH:
        // a plain VACUUM attaches a temporary base of no name
        return first != nullptr && *first == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

constexpr const char* kBaseCourante = "Base Courante";
constexpr const char* kBaseParametrage = "Base de paramétrage";

// Reads the year that the parameter nom gives into exercice and returns its number. Zero and
// negative numbers are refused without a read.
std::int64_t ExerciceExistant(const TServiceRequest& request, data::TSQLRestLocal& base, const char* nom,
                              data::TSQLExercices& exercice)
{
    const std::int64_t numero = Entier(request, nom);
    if (numero <= 0 || !base.Retrieve(numero, exercice)) {
        throw ERequeteService("Cet utilitaire ne fonctionne que si l'exercice " + std::to_string(numero) +
                              " est présent dans la base");
    }
    return numero;
}

// The year whose charts the request changes: in the base and still open.
std::int64_t ExerciceOuvert(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    data::TSQLExercices exercice;
    const std::int64_t numero = ExerciceExistant(request, base, "Exercice", exercice);
    // ClosPeriode sets Cloturee for a whole-year closing and leaves it false when it closes up to
    // a date, so a year closed in part still passes here.
    if (exercice.Cloturee) {
        throw ERequeteService("L'exercice " + std::to_string(numero) +
                              " est clôturé : ses plans ne changent plus");
    }
    return numero;
}

const foundation::ClassDescriptor& PlanDeLaBase(const std::string& nom)
{
    // The name is compared exactly, case included, and only selects a class; the SQL built later
    // takes its table name from that class. RecopiePlanAssistance casts rows of these classes to
    // TSQLRecordExercice, so a class added here must derive from it.
    for (const auto* plan :
         {&data::TSQLPlanComptableOfficiel::StaticClass(), &data::TSQLPlanComptableInterne::StaticClass(),
          &data::TSQLPlanAnalytique1::StaticClass(), &data::TSQLPlanAnalytique2::StaticClass(),
          &data::TSQLPlanAnalytique3::StaticClass()}) {
        if (data::TSQLRecord::SQLTableNameOf(*plan) == nom) {
            return *plan;
        }
    }
    throw ERequeteService("Paramètre Table invalide : " + nom);
}

} // namespace

void SetTestMembreAssistanceServeur(TTestMembreAssistanceServeur test)
{
    TestCourant() = std::move(test);
}

TServiceAnswer ExecuteSQLAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                    const TServeurContexte& contexte)
{
    const std::string texte = foundation::Trim(Texte(request, "SQL"));
    const std::string description = request.Param("Description");
    const std::int64_t cible = Entier(request, "Cible");
    if (cible != 0 && cible != 1) {
        throw ERequeteService("Paramètre Cible invalide : " + std::to_string(cible));
    }
    const auto instructions = data::SplitSqlScript(texte);
    if (instructions.empty()) {
        throw ERequeteService("Aucune instruction SQL à exécuter");
    }
    std::unique_ptr<data::TSQLRestLocal> parametrage;
    if (cible == 1 && !(parametrage = BaseParametrage(contexte))) {
        throw ERequeteService("Ce serveur n'a pas de base de paramétrage");
    }
    // a connection of its own: the check it carries ends with it, whatever the base's own is
    data::SqliteDatabase db(cible == 1 ? parametrage->DB().Path() : base.DB().Path(), true);
    // Only the path was needed; the reference base is let go before the statements run on the
    // console's own connection.
    parametrage.reset();
    // Has to be in place before the first Execute, since the check is made when a statement is
    // compiled.
    sqlite3_set_authorizer(db.Handle(), &AutoriseConsole, nullptr);
    std::int64_t executees = 0;
    std::string erreur;
    // No transaction is opened here around the run: with three statements whose second fails, the
    // first stays applied, the third is not tried, and the answer has Executees 1 and the text of
    // the failure.
    for (const auto& instruction : instructions) {
        try {
            db.Execute(instruction);
            ++executees;
        } catch (const std::exception& e) {
            erreur = e.what();
            break;
        }
    }
    TPisteDuService(request, base, contexte)
        .Piste.SendSQL(texte, cible == 1 ? kBaseParametrage : kBaseCourante, erreur.empty(), description);
    return TServiceAnswer::Result({{"Executees", executees}, {"Erreur", erreur}});
}

TServiceAnswer QuickCheckAssistance(const TServiceRequest& /*request*/, data::TSQLRestLocal& base,
                                    const TServeurContexte& /*contexte*/)
{
    // SQLite answers a single row, ok, when it finds nothing wrong, and otherwise rows that
    // describe the problems.
    return TServiceAnswer::Result(base.DB().FirstColumnTexts("PRAGMA quick_check"));
}

TServiceAnswer RecopiePlanAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& /*contexte*/)
{
    const auto& plan = PlanDeLaBase(Texte(request, "Table"));
    data::TSQLExercices source;
    const std::int64_t depuis = ExerciceExistant(request, base, "Source", source);
    const std::int64_t exercice = ExerciceOuvert(request, base);
    if (depuis == exercice) {
        throw ERequeteService("L'exercice source est l'exercice courant");
    }
    // Read in full before the deletion. A source year with no rows is accepted: the target chart
    // ends empty and the answer is 0.
    const auto lignes = base.RetrieveList(plan, "Exercice=?", {Value(depuis)});
    data::TScopedTransaction transaction(base);
    base.DB().Execute("DELETE FROM " + data::TSQLRecord::SQLTableNameOf(plan) + " WHERE Exercice=?",
                      {data::SqlValue(exercice)});
    for (const auto& ligne : lignes) {
        auto& copie = static_cast<data::TSQLRecordExercice&>(*ligne);
        // An ID of 0 has Add give a new one; the source's ID is still in use by the row it was
        // read from.
        copie.ID = 0;
        copie.Exercice.value = exercice;
        base.Add(copie);
    }
    transaction.Commit();
    return TServiceAnswer::Result(static_cast<std::int64_t>(lignes.size()));
}

TServiceAnswer EffacePlansUtilisateursAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                                 const TServeurContexte& /*contexte*/)
{
    const std::string plans = Texte(request, "Plans");
    const std::int64_t exercice = ExerciceOuvert(request, base);
    if (plans == "Officiel") {
        std::vector<data::TID> utilisateurs;
        for (const auto& utilisateur :
             base.RetrieveList(data::TSQLUtilisateurBase::StaticClass(), "", {}, "ID")) {
            utilisateurs.push_back(utilisateur->ID);
        }
        // Counted before the rebuild, since afterwards the year holds the new copies and the
        // deleted ones can no longer be counted.
        const auto avant = base.DB().ValueOf(
            "SELECT COUNT(ID) FROM PlanComptableOfficielUser WHERE Exercice=?", {data::SqlValue(exercice)});
        // the deletion and the new copies go in one batch, all or nothing
        accounting::TGestionPlanServer::EffaceEtRecontruitPlanOfficielUser(base, utilisateurs, exercice);
        const auto* nombre = avant ? std::get_if<std::int64_t>(&*avant) : nullptr;
        return TServiceAnswer::Result(nombre != nullptr ? *nombre : 0);
    }
    std::vector<const foundation::ClassDescriptor*> copies;
    if (plans == "Interne") {
        copies = {&data::TSQLPlanComptableInterneUser::StaticClass()};
    } else if (plans == "Analytiques") {
        copies = {&data::TSQLPlanAnalytique1User::StaticClass(),
                  &data::TSQLPlanAnalytique2User::StaticClass(),
                  &data::TSQLPlanAnalytique3User::StaticClass()};
    } else {
        throw ERequeteService("Paramètre Plans invalide : " + plans);
    }
    std::int64_t effaces = 0;
    data::TScopedTransaction transaction(base);
    for (const auto* copie : copies) {
        // Execute gives the number of rows deleted: three tables with 4, 0 and 6 rows for the year
        // answer 10. One transaction spans the tables, so a failure on the last leaves the others
        // as they were.
        effaces +=
            base.DB().Execute("DELETE FROM " + data::TSQLRecord::SQLTableNameOf(*copie) + " WHERE Exercice=?",
                              {data::SqlValue(exercice)});
    }
    transaction.Commit();
    return TServiceAnswer::Result(effaces);
}

void RegisterAssistance(TServiceRegistry& registry)
{
    for (auto [nom, handler] : std::array<std::pair<const char*, TServiceHandler>, 4>{
             {{"ExecuteSQLAssistance", ExecuteSQLAssistance},
              {"QuickCheckAssistance", QuickCheckAssistance},
              {"RecopiePlanAssistance", RecopiePlanAssistance},
              {"EffacePlansUtilisateursAssistance", EffacePlansUtilisateursAssistance}}}) {
        // The registration itself asks only for a user; the restriction to support members lies
        // wholly in the ReserveAssistance wrapper, so a service added to the array gets it by
        // passing through this loop. The array holds copies of the handlers, which the loop may
        // move from.
        registry.Register(nom, ReserveAssistance(nom, std::move(handler)), TAutorisation::Utilisateur());
    }
}

} // namespace ardela::server
