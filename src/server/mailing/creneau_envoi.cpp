/*
 * Makes the mailing runs wait until the sending-rate limits leave room, by counting the rows of
 * past sendings. Each pass takes the mutex and opens a transaction, compares the counts with the
 * limits, then either records the new sending or releases both and sleeps before the next pass.
 * The time comes from the clock passed in, so counts and recorded times share one scale.
 */
#include "server/mailing/creneau_envoi.h"

#include "data/orm/scoped_transaction.h"
#include "server/dispatch/server_store.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace ardela::server {

namespace {

class HorlogeReelle final : public IHorlogeEnvoi {
public:
    std::int64_t MaintenantMs() override
    {
        // Wall-clock time, since the value is stored in rows that later runs and other processes
        // compare with their own.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void Dors(std::int64_t Millisecondes) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Millisecondes));
    }
};

// The wait that the statistics ask for now, 0 when the slot is free.
std::int64_t AttenteRequise(data::TSQLRest& Rest, std::int64_t maintenant, const std::string& Domaine)
{
    // The first limit exceeded, from the shortest window up, sets the wait, and the next pass
    // tests them all again. One sending to the domain 3 s ago gives 500, as do 501 rows in the
    // last second.
    if (NbMailEnvoyeDepuis(Rest, maintenant - 1000, {}) > 500 ||
        NbMailEnvoyeDepuis(Rest, maintenant - 4000, Domaine) >= 1) {
        return 500;
    }
    if (NbMailEnvoyeDepuis(Rest, maintenant - 60'000, {}) > 400) {
        return 30'000;
    }
    if (NbMailEnvoyeDepuis(Rest, maintenant - 3'600'000, {}) > 10'000) {
        return 60'000;
    }
    return 0;
}

} // namespace

IHorlogeEnvoi& HorlogeSysteme()
{
    static HorlogeReelle horloge;
    return horloge;
}

std::int64_t NbMailEnvoyeDepuis(data::TSQLRest& Rest, std::int64_t DepuisMs, const std::string& Domaine)
{
    if (!Domaine.empty()) {
        // the domain is data: it reaches the statement only as a bound value
        const auto lignes =
            Rest.RetrieveList(TSQLStatEnvoiMailing::StaticClass(), "(Envoye>=?) and (Domaine=?)",
                              {foundation::Value(DepuisMs), foundation::Value(Domaine)}, "ID");
        return static_cast<std::int64_t>(lignes.size());
    }
    const auto nombre = Rest.OneFieldValue(
        "SELECT count(*) FROM " + data::TSQLRecord::SQLTableNameOf(TSQLStatEnvoiMailing::StaticClass()) +
        " WHERE (Envoye>=:(" + std::to_string(DepuisMs) + "):)");
    return nombre ? nombre->ToInt64Or(0) : 0;
}

std::int64_t AttendsCreneauEnvoi(data::TSQLRest& Rest, IHorlogeEnvoi& Horloge, data::TID IDMailingContact,
                                 const std::string& SUIDBase, const std::string& Domaine)
{
    // one process's runs take their slots one after the other; the transaction keeps the last
    // check and the record together against another process on the same store
    static std::mutex creneau;
    std::int64_t attente = 0;
    for (int passe = 0;; ++passe) {
        std::unique_lock verrou(creneau);
        data::TScopedTransaction transaction(Rest);
        // After 5000 waiting passes (0 to 4999) the limits are no longer consulted and the e-mail
        // takes a slot.
        const std::int64_t requise = passe < 5000 ? AttenteRequise(Rest, Horloge.MaintenantMs(), Domaine) : 0;
        if (requise == 0) {
            TSQLStatEnvoiMailing stat;
            stat.Envoye = Horloge.MaintenantMs();
            stat.SUIDBase = SUIDBase;
            stat.Domaine = Domaine;
            stat.IDMailingContact = IDMailingContact;
            stat.DureeAttente = attente;
            Rest.Add(stat);
            transaction.Commit();
            return attente;
        }
        transaction.Commit();
        // The sleep runs with the mutex free, so a run held back by its domain does not block the
        // others. The total adds the requested waits: two passes of 500 return 1000.
        verrou.unlock();
        Horloge.Dors(requise);
        attente += requise;
    }
}

} // namespace ardela::server
