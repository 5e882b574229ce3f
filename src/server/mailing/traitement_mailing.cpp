/*
 * Runs a mailing's send request in the background of the server process. A request is first
 * checked against the session's base, then a worker thread reads its job row from the server's
 * store, sleeps until the due time and hands over to the run itself. The run claims the row, sends
 * through the SMTP relay and writes its report back into the same row. The EnCours and Arrete
 * flags of that row decide whether a run may start, and the process-wide list of threads is what a
 * shutdown stops and joins.
 */
#include "server/mailing/traitement_mailing.h"

#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/orm/scoped_transaction.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/log/ardela_log_manager.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/mailing/envoi_mailing.h"
#include "session/services/record_a_traiter.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ardela::server {

namespace {

// The workers of the process, joined when it ends.
class Travailleurs {
public:
    ~Travailleurs() { Arrete(); }
    void Lance(std::function<void(std::stop_token)> travail)
    {
        const std::lock_guard verrou(mutex_);
        // Destroying a jthread joins it, under the lock here; only threads whose flag is set are
        // dropped, and these have nothing left to do but return, so the join is short.
        std::erase_if(threads_, [](const Fil& f) { return f.fini->load(); });
        // Shared by the thread and its list entry, so the flag outlives whichever of the two goes
        // first.
        auto fini = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::jthread([travail = std::move(travail), fini](std::stop_token stop) {
                                travail(stop);
                                *fini = true;
                            }),
                            fini});
    }
    void Arrete()
    {
        // The list is emptied under the lock but joined outside it, so a call to Lance does not
        // wait behind a mailing that is still being sent.
        std::list<Fil> threads;
        {
            const std::lock_guard verrou(mutex_);
            threads.swap(threads_);
        }
        // Every thread is asked to stop before the first join, so the sleeping ones wake together
        // instead of one after another.
        for (auto& f : threads) {
            f.thread.request_stop();
        }
        threads.clear(); // joins
    }

private:
    struct Fil {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> fini;
    };
    std::mutex mutex_;
    std::list<Fil> threads_;
};

Travailleurs& LesTravailleurs()
{
    static Travailleurs travailleurs;
    return travailleurs;
}

// Waits until the time, or until a stop is asked; true when the time came. A job already due
// runs whatever is asked, so that its recipients are not left half sent.
bool AttendsEcheance(std::stop_token stop, foundation::TDateTime quand)
{
    // The mutex and the condition are local and nobody notifies them: the wait ends by its timeout
    // or by the stop token, and the constant false predicate sends spurious wake-ups back to
    // sleep.
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock verrou(mutex);
    // Times differ in days: a job due in half a day gives 0.5 * 86400 = 43200 seconds, waited as
    // 43200000 ms.
    const double secondes = (quand - foundation::Now()) * 86400.0;
    if (secondes <= 0) {
        return true;
    }
    cv.wait_for(verrou, stop, std::chrono::milliseconds(static_cast<std::int64_t>(secondes * 1000.0)),
                [] { return false; });
    return !stop.stop_requested();
}

} // namespace

std::string PayloadMailingVerifie(const std::string& JSon, data::TSQLRestLocal& Base)
{
    session::TSQL_MailingArDeLa payload;
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the same test as an array or a number.
    const auto document = nlohmann::ordered_json::parse(JSon, nullptr, false);
    if (!document.is_object()) {
        throw ERequeteService("Demande de mailing illisible");
    }
    try {
        payload.FromJson(document);
    } catch (const foundation::Error&) {
        throw ERequeteService("Demande de mailing illisible");
    }
    data::TSQLMailing mailing;
    if (payload.IDMailing <= 0 || !Base.Retrieve(payload.IDMailing, mailing)) {
        throw ERequeteService("Mailing inconnu de la base " + Base.Model().Root());
    }
    payload.SUIDBase = Base.Model().Root();
    return session::JsonSansDefauts(payload).dump();
}

void LanceTraitementMailing(const std::filesystem::path& Dossier, const std::filesystem::path& FichierBase,
                            const std::string& Racine, data::TID IDATraiter)
{
    // Captures by copy, because the worker outlives this call and its reference parameters.
    LesTravailleurs().Lance([=](std::stop_token stop) {
        // a worker's failure (its folder gone, its store locked) ends the job's run, never the process
        try {
            session::TSQLATraiter job;
            // The due time is read once, before the sleep; a job stopped meanwhile is caught when
            // the run reads the row again.
            if (!OuvreStoreServeur(Dossier)->Retrieve(IDATraiter, job) ||
                !AttendsEcheance(stop, job.PremiereEcheance)) {
                return;
            }
            ExecuteTraitementMailing(Dossier, FichierBase, Racine, IDATraiter, HorlogeSysteme());
        } catch (const std::exception& e) {
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->Log(foundation::TSynLogInfo::sllError,
                         std::string("Traitement du mailing : ") + e.what());
            }
        }
    });
}

void ExecuteTraitementMailing(const std::filesystem::path& Dossier, const std::filesystem::path& FichierBase,
                              const std::string& Racine, data::TID IDATraiter, IHorlogeEnvoi& Horloge)
{
    const auto store = OuvreStoreServeur(Dossier);
    session::TSQLATraiter job;
    {
        // The flags are tested and EnCours is set in one transaction, committed before the sending
        // starts, so that another run of the same job finds it taken.
        data::TScopedTransaction transaction(*store);
        if (!store->Retrieve(IDATraiter, job) || job.Arrete || job.EnCours) {
            return;
        }
        job.EnCours = true;
        ++job.NbLancement;
        store->Update(job);
        transaction.Commit();
    }
    std::vector<std::string> rapport;
    // A failure becomes a line of the report, so the closing steps below still run and EnCours is
    // cleared.
    try {
        session::TSQL_MailingArDeLa payload;
        payload.FromJson(nlohmann::ordered_json::parse(job.JSon));
        const TReglagesSMTP reglages = TReglagesSMTP::Lit(Dossier.string());
        if (reglages.Hote.empty()) {
            rapport.emplace_back("Aucun relais SMTP n'est réglé sur ce serveur : rien n'a été envoyé");
        } else {
            data::TSQLRestLocal base(FichierBase.string(),
                                     std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(Racine)),
                                     true);
            const std::string structure =
                data::TSQLConfig::GetValue(base, "Structure.Titre", foundation::Value(std::string()))
                    .ToText();
            const TEnvoiSMTP smtp(reglages);
            TEnvoiMailing envoi(base, *store, smtp, Horloge);
            const int resultat = envoi.Envoi(payload.IDMailing, Racine, structure,
                                             payload.EnvoyerUniquementExpediteur, rapport);
            if (resultat == 1) {
                rapport.emplace_back("Mailing inexistant");
            }
        }
    } catch (const std::exception& e) {
        rapport.push_back(std::string("     Exception.message : ") + e.what());
    }
    std::string texte;
    for (const auto& ligne : rapport) {
        texte += ligne + "\r\n";
    }
    // Read again so that the update starts from the row as it is now, not from the copy taken
    // before a possibly long sending.
    store->Retrieve(IDATraiter, job);
    job.AddLog("Info", texte);
    job.EnCours = false;
    job.Arrete = true; // a send request runs once
    job.FinDeTraitement = foundation::Now();
    store->Update(job);
}

void AttendsTraitementsMailing()
{
    // Leaves the list empty but usable: a later launch starts a new worker as usual.
    LesTravailleurs().Arrete();
}

} // namespace ardela::server
