#include "server/services/genere_compta.h"

#include "accounting/charts/gestion_plan_server.h"
#include "accounting/generation/parametre_generation.h"
#include "data/audit/piste_audit.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/regex.h"
#include "server/services/cloture.h"
#include "server/services/genere_ecritures.h"
#include "session/contexts/contexte_comptable.h"
#include "session/rights/droits_secteur.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Money;
using foundation::TDateTime;
using foundation::TNiveauErreur;
using foundation::TStatusGeneration;
using foundation::TTypeGeneration;

// A request the work refuses: it ends `sgErreur`; any other failure ends `sgException`.
class ERefusGeneration : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Entries sent to the ledger handler per call, all inside the generation's one transaction.
constexpr std::size_t kSaisiesParAppel = 500;
constexpr int kFinEcritures = 80;
constexpr char kGenerationInterrompue[] =
    "La génération a été interrompue avant sa fin (arrêt du serveur) : ses écritures et ses soldes "
    "sont ceux d'avant, relancez-la";
constexpr int kFinBalanceN = 90;
constexpr int kFinBalanceNMoins1 = 99;

void Log(foundation::TSynLogInfo level, const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(level, text);
    }
}

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

std::mutex& MutexObservateur()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(TID, int)>& Observateur()
{
    static std::function<void(TID, int)> observateur;
    return observateur;
}

void Observe(TID id, int progression)
{
    std::function<void(TID, int)> observateur;
    {
        const std::lock_guard lock(MutexObservateur());
        observateur = Observateur();
    }
    if (observateur) {
        observateur(id, progression);
    }
}

// The workers of the process, one per running request; joined when they are waited for, when
// the next one starts after they ended, and at the end of the process.
class Travaux {
public:
    static Travaux& Instance()
    {
        static Travaux travaux;
        return travaux;
    }

    ~Travaux() { AttendTout(); }
    Travaux(const Travaux&) = delete;
    Travaux& operator=(const Travaux&) = delete;

    // False when a worker already runs that request; else `avant` runs, then the worker.
    bool Lance(TID id, const std::function<void()>& avant, std::function<void()> travail)
    {
        std::vector<std::thread> finis;
        {
            const std::lock_guard lock(mutex_);
            if (enCours_.contains(id)) {
                return false;
            }
            for (auto it = threads_.begin(); it != threads_.end();) {
                if (!enCours_.contains(it->first)) {
                    finis.push_back(std::move(it->second));
                    it = threads_.erase(it);
                } else {
                    ++it;
                }
            }
            avant();
            enCours_.insert(id);
            threads_.emplace_back(id, std::thread([this, id, travail = std::move(travail)] {
                                      travail();
                                      const std::lock_guard fin(mutex_);
                                      enCours_.erase(id);
                                  }));
        }
        for (auto& thread : finis) {
            thread.join();
        }
        return true;
    }

    bool EnCours(TID id)
    {
        const std::lock_guard lock(mutex_);
        return enCours_.contains(id);
    }

    void AttendTout()
    {
        std::vector<std::pair<TID, std::thread>> threads;
        {
            const std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& [id, thread] : threads) {
            thread.join();
        }
    }

private:
    Travaux() = default;

    std::mutex mutex_;
    std::set<TID> enCours_;
    std::vector<std::pair<TID, std::thread>> threads_;
};

// The mark that a worker of some process runs a request: a lock on a file of the server's folder,
// which the system lifts when the process dies, however it dies. A request left `sgEnCours`
// whose file nobody locks has lost its worker.
class VerrouGeneration {
public:
    VerrouGeneration(const TServeurContexte& contexte, const std::string& racine, TID id)
    {
        const auto dossier = contexte.Dossier / "Serveur" / "Generations";
        std::filesystem::create_directories(dossier);
        chemin_ = (dossier / (racine + "-" + std::to_string(id) + ".verrou")).string();
        fd_ = ::open(chemin_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw foundation::Error("Verrou de la génération " + std::to_string(id) +
                                    " impossible : " + std::strerror(errno));
        }
    }
    ~VerrouGeneration()
    {
        if (tenu_) {
            ::unlink(chemin_.c_str());
        }
        ::close(fd_);
    }
    VerrouGeneration(const VerrouGeneration&) = delete;
    VerrouGeneration& operator=(const VerrouGeneration&) = delete;

    // Takes the lock without waiting: false when a live worker holds it.
    bool Prend()
    {
        tenu_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        return tenu_;
    }

private:
    std::string chemin_;
    int fd_ = -1;
    bool tenu_ = false;
};

// The sectors of `ListeSecteurs`, which the client wrote: only "(Secteur = N)" terms joined by
// " or " are read, so that the text never reaches the SQL.
std::vector<TID> SecteursDe(const std::string& liste)
{
    static const foundation::Regex kListe(R"(\(Secteur = [0-9]{1,18}\)( or \(Secteur = [0-9]{1,18}\))*)");
    std::vector<TID> secteurs;
    if (liste.empty()) {
        return secteurs;
    }
    if (!kListe.FullMatch(liste)) {
        throw ERefusGeneration("Liste des secteurs illisible : " + liste);
    }
    for (std::size_t pos = liste.find("= "); pos != std::string::npos; pos = liste.find("= ", pos + 2)) {
        secteurs.push_back(std::stoll(liste.substr(pos + 2)));
    }
    return secteurs;
}

// The where-clause of the request on a table of entries or of ledger lines, its sector list
// bound after it.
std::string WhereDe(const data::TSQLParametreGeneration& param, const std::vector<TID>& secteurs,
                    std::vector<data::SqlValue>& values)
{
    std::string where = "(" + accounting::GetEcritureWhere(param, {}) + ")";
    if (!secteurs.empty()) {
        where += " AND (Secteur IN (";
        for (std::size_t i = 0; i < secteurs.size(); ++i) {
            where += i == 0 ? "?" : ",?";
            values.emplace_back(secteurs[i]);
        }
        where += "))";
    }
    return where;
}

std::vector<TID> Identifiants(data::SqliteDatabase& db, const std::string& sql,
                              const std::vector<data::SqlValue>& values)
{
    std::vector<TID> ids;
    auto& statement = db.Prepared(sql);
    statement.BindAll(values);
    while (statement.Step()) {
        ids.push_back(statement.ColumnInt64(0));
    }
    return ids;
}

// The totals of a chart row: its own lines and those of the rows below it.
template <typename Ligne>
TotauxCompte Cumule(const std::string& numero, const std::map<std::string, TotauxCompte>& propres,
                    const std::multimap<std::string, const Ligne*>& enfants,
                    std::map<std::string, TotauxCompte>& cumuls, std::set<std::string>& chemin)
{
    if (const auto deja = cumuls.find(numero); deja != cumuls.end()) {
        return deja->second;
    }
    if (!chemin.insert(numero).second) {
        throw ERefusGeneration("Le compte " + numero + " est son propre compte père");
    }
    TotauxCompte total;
    if (const auto propre = propres.find(numero); propre != propres.end()) {
        total = propre->second;
    }
    const auto [debut, fin] = enfants.equal_range(numero);
    for (auto it = debut; it != fin; ++it) {
        const auto sous = Cumule(it->second->Numero, propres, enfants, cumuls, chemin);
        total.Debit += sous.Debit;
        total.Credit += sous.Credit;
    }
    chemin.erase(numero);
    cumuls.emplace(numero, total);
    return total;
}

// The totals of every chart row of the list: its own lines and those of the rows below it.
template <typename Ligne>
std::vector<TotauxCompte> Cumuls(const std::vector<Ligne>& lignes,
                                 const std::map<std::string, TotauxCompte>& propres)
{
    std::multimap<std::string, const Ligne*> enfants;
    for (const auto& ligne : lignes) {
        if (!ligne.ComptePere.empty() && ligne.ComptePere != ligne.Numero) {
            enfants.emplace(ligne.ComptePere, &ligne);
        }
    }
    std::map<std::string, TotauxCompte> cumuls;
    std::vector<TotauxCompte> totaux;
    for (const auto& ligne : lignes) {
        std::set<std::string> chemin;
        totaux.push_back(Cumule(ligne.Numero, propres, enfants, cumuls, chemin));
    }
    return totaux;
}

// The totals into the row and its balances from them; true when a figure changed.
bool Affecte(data::TSQLPlanComptable& ligne, const TotauxCompte& total)
{
    const Money debit = ligne.TotalDebit;
    const Money credit = ligne.TotalCredit;
    const Money soldeDebit = ligne.SoldeDebit;
    const Money soldeCredit = ligne.SoldeCredit;
    const Money solde = ligne.SoldeCourant;
    ligne.InitChampComptable(total.Credit, total.Debit);
    return ligne.TotalDebit != debit || ligne.TotalCredit != credit || ligne.SoldeDebit != soldeDebit ||
           ligne.SoldeCredit != soldeCredit || ligne.SoldeCourant != solde;
}

const std::vector<std::string>& ColonnesSoldes()
{
    static const std::vector<std::string> colonnes = {"TotalDebit", "TotalCredit", "SoldeDebit",
                                                      "SoldeCredit", "SoldeCourant"};
    return colonnes;
}

// Writes the totals of the lines, rolled up the tree, into every row of one user's copy of a
// chart for one year and sector; rows whose figures do not change are left as they are.
template <typename Ligne>
void EcritBalance(data::TSQLRestLocal& base, TID exercice, TID utilisateur, TID secteur,
                  const std::map<std::string, TotauxCompte>& propres)
{
    auto lignes = base.RetrieveRows<Ligne>(
        "(Exercice=?) AND (Utilisateur=?) AND (Secteur=?)",
        {foundation::Value(exercice), foundation::Value(utilisateur), foundation::Value(secteur)});
    const auto totaux = Cumuls(lignes, propres);
    data::SqliteTransaction transaction(base.DB());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (Affecte(lignes[i], totaux[i])) {
            base.Update(lignes[i], ColonnesSoldes());
        }
    }
    transaction.Commit();
}

// The totals by analytic code into one user's copy of an analytic chart, whose balance is the
// credit less the debit; the chart has no tree.
template <typename Ligne>
void EcritAnalytique(data::TSQLRestLocal& base, TID exercice, TID utilisateur, TID secteur,
                     const std::map<std::string, TotauxCompte>& propres)
{
    auto lignes = base.RetrieveRows<Ligne>(
        "(Exercice=?) AND (Utilisateur=?) AND (Secteur=?)",
        {foundation::Value(exercice), foundation::Value(utilisateur), foundation::Value(secteur)});
    data::SqliteTransaction transaction(base.DB());
    for (auto& ligne : lignes) {
        const auto propre = propres.find(ligne.Numero);
        const TotauxCompte total = propre != propres.end() ? propre->second : TotauxCompte{};
        const Money solde = (total.Credit - total.Debit).Rounded(foundation::Rounding::HalfEvenToCent);
        if (ligne.TotalDebit != total.Debit || ligne.TotalCredit != total.Credit ||
            ligne.SoldeCourant != solde) {
            ligne.TotalDebit = total.Debit;
            ligne.TotalCredit = total.Credit;
            ligne.SoldeCourant = solde;
            base.Update(ligne, {"TotalDebit", "TotalCredit", "SoldeCourant"});
        }
    }
    transaction.Commit();
}

// The same totals into the year's history of the sector, one row per account of the shared
// chart, added when missing: the opening balance of the next year reads them.
template <typename Plan, typename Historique>
void EcritHistorique(data::TSQLRestLocal& base, TID exercice, TID secteur,
                     const std::map<std::string, TotauxCompte>& propres)
{
    const auto plan = base.RetrieveRows<Plan>("Exercice=?", {foundation::Value(exercice)});
    const auto totaux = Cumuls(plan, propres);
    std::map<std::string, Historique> existants;
    for (auto& ligne : base.RetrieveRows<Historique>(
             "(Exercice=?) AND (Secteur=?)", {foundation::Value(exercice), foundation::Value(secteur)})) {
        existants.emplace(ligne.Numero, std::move(ligne));
    }
    data::SqliteTransaction transaction(base.DB());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto existant = existants.find(plan[i].Numero);
        if (existant == existants.end()) {
            Historique ligne;
            ligne.InitializeHistoriqueFromPlan(plan[i]);
            ligne.Secteur.value = secteur;
            Affecte(ligne, totaux[i]);
            base.Add(ligne);
        } else if (Affecte(existant->second, totaux[i])) {
            base.Update(existant->second, ColonnesSoldes());
        }
    }
    transaction.Commit();
}

// The copy that a request's balances go to: one sector has its own copy, several the general
// sector's.
TID SecteurCopie(const data::TSQLParametreGeneration& param, const std::vector<TID>& secteurs)
{
    return param.Secteur.value > 0 ? param.Secteur.value : secteurs.size() == 1 ? secteurs.front() : 1;
}

// The figures of N-1 that a request's balance shows: the whole year before, same lines and
// sectors.
data::TSQLParametreGeneration ParamNMoins1(const data::TSQLParametreGeneration& param,
                                           const data::TSQLExercices& precedente)
{
    auto nMoins1 = param;
    nMoins1.Exercice.value = precedente.ID;
    nMoins1.Periode = foundation::TPeriodeGeneration::pgToutExercice;
    nMoins1.TypeGeneration = TTypeGeneration::tgTout;
    nMoins1.DateDebut = precedente.DebutExercice;
    nMoins1.DateFin = precedente.FinExercice;
    return nMoins1;
}

bool AnneeEntiere(const data::TSQLParametreGeneration& param)
{
    return param.Periode == foundation::TPeriodeGeneration::pgToutExercice &&
           param.TypeGeneration == TTypeGeneration::tgTout;
}

class Generation {
public:
    Generation(data::TSQLRestLocal& base, const TServeurContexte& contexte, TID id)
        : base_(base), contexte_(contexte), id_(id)
    {}

    void Execute()
    {
        auto charge = accounting::CreateAndInit(base_, id_);
        param_ = charge.Param;
        nomBase_ = charge.fNomBase;
        userName_ = charge.fUserName;
        try {
            Genere();
            param_.Status = TStatusGeneration::sgValide;
            param_.ShowMessage = false;
        } catch (const ERefusGeneration& e) {
            Echec(TStatusGeneration::sgErreur, e.what());
        } catch (const std::exception& e) {
            Echec(TStatusGeneration::sgException, e.what());
        }
        param_.Progression = 100;
        param_.DateDeGeneration = foundation::Now();
        Ecrit({"Status", "Progression", "MessageComplet", "ErrorMessage", "ShowMessage",
               "NiveauErreurGeneration", "DateDeGeneration"});
    }

private:
    void Genere()
    {
        data::TSQLExercices annee;
        if (!base_.Retrieve(param_.Exercice.value, annee)) {
            throw ERefusGeneration("L'exercice " + std::to_string(param_.Exercice.value) + " n'existe pas");
        }
        if (param_.TypeGeneration == TTypeGeneration::tgCloture) {
            Cloture(annee);
            return;
        }
        if (annee.Cloturee) {
            throw ERefusGeneration("L'exercice " + std::to_string(annee.ID) +
                                   " est clôturé : ses écritures ne sont plus générées");
        }
        const auto secteurs = SecteursDe(param_.ListeSecteurs);
        const auto utilisateur = param_.Utilisateur.value;
        // the stored request names its sectors in its list: one sector has its own copy, several
        // the general sector's
        const TID secteur = SecteurCopie(param_, secteurs);
        {
            // The lines of the whole period and the balances made from them are one transaction:
            // a failure or a crash leaves the old lines and their balances, never half of them.
            data::SqliteTransaction lignes(base_.DB());
            GenereEcrituresDeLaPeriode(secteurs);
            Balance(param_, utilisateur, secteur, secteurs, true);
            param_.Progression = kFinEcritures;
            Ecrit({"Progression", "MessageComplet"});
            lignes.Commit();
        }
        Observe(id_, kFinEcritures);
        Avance(kFinBalanceN);
        data::TSQLExercices precedente;
        if (base_.Retrieve(annee.ID - 1, precedente)) {
            // its history is its own generation's, and a closed year's is its closing's
            Balance(ParamNMoins1(param_, precedente), utilisateur, secteur, secteurs, false);
        }
        Avance(kFinBalanceNMoins1);
    }

    // The closing of the year up to the request's end, for every sector whatever the request
    // names: the lines of the period generated again with the balances following them, the
    // closing's tests, then the locking of the period; one transaction with the request's end, so
    // that a failure or a kill leaves the old closing date with nothing changed.
    void Cloture(data::TSQLExercices& annee)
    {
        const bool annuelle = param_.Periode == foundation::TPeriodeGeneration::pgToutExercice;
        const TDateTime fin = annuelle ? annee.FinExercice : param_.DateFin;
        const TDateTime maintenant = foundation::Now();
        if (const auto refus = RefusCloture(annee, fin, annuelle, maintenant); !refus.empty()) {
            throw ERefusGeneration(refus);
        }
        const auto demande = param_;
        param_.Secteur.value = 0;
        param_.TypeGeneration = TTypeGeneration::tgTout;
        param_.Periode = foundation::TPeriodeGeneration::pgDates;
        param_.DateDebut = annee.DebutExercice;
        param_.DateFin = fin;
        param_.geoOptions = foundation::TGEOptions{foundation::TGEOption::geoDateOp};
        data::SqliteTransaction transaction(base_.DB());
        GenereEcrituresDeLaPeriode({}, true);
        const auto niveau = param_.NiveauErreurGeneration;
        const int constats = ConstatsCloture(base_, annee, fin);
        const auto avant = annee;
        if (constats == 0) {
            ClosPeriode(base_, *contexte_.Signataire(), annee, fin, annuelle, maintenant);
            if (annuelle) {
                EcritHistoriques(annee.ID);
            }
            // the trail holds the closing too: the wizard reads it for a year the base no longer holds
            const auto signataire = contexte_.Signataire();
            data::TPisteAudit piste(base_, *signataire, userName_, annee.ID);
            if (annuelle) {
                piste.ClotureExercice("Clôture annuelle");
            } else {
                piste.CloturePeriode(annee.DebutExercice, fin, "Clôture mensuelle");
            }
        }
        param_ = demande;
        param_.NiveauErreurGeneration = constats == 0 ? niveau : TNiveauErreur::neError;
        param_.Status = constats == 0 ? TStatusGeneration::sgValide : TStatusGeneration::sgErreur;
        param_.ErrorMessage = constats == 0 ? std::string()
                                            : "La clôture de l'exercice " + std::to_string(avant.ID) +
                                                  " est refusée : " + std::to_string(constats) +
                                                  " erreur(s) à corriger (messages de génération)";
        param_.ShowMessage = constats != 0;
        param_.Progression = 100;
        param_.DateDeGeneration = maintenant;
        Ecrit({"Status", "Progression", "MessageComplet", "ErrorMessage", "ShowMessage",
               "NiveauErreurGeneration", "DateDeGeneration"});
        transaction.Commit();
        Observe(id_, 100);
        if (constats != 0) {
            throw ERefusGeneration(param_.ErrorMessage);
        }
    }

    // A closed year's history is its closing's: every sector's whole year, and all of them in the
    // general sector's.
    void EcritHistoriques(TID exercice)
    {
        const std::string secteur = NomTable(data::TSQLSecteur::StaticClass());
        auto secteurs = Identifiants(base_.DB(), "SELECT ID FROM " + secteur + " WHERE ID>1 ORDER BY ID", {});
        secteurs.insert(secteurs.begin(), 1);
        for (const TID s : secteurs) {
            std::vector<data::SqlValue> values{exercice};
            std::string where = "(Exercice=?)";
            if (s > 1) {
                where += " AND (Secteur=?)";
                values.emplace_back(s);
            }
            EcritHistorique<data::TSQLPlanComptableOfficiel, data::TSQLPlanComptableOfficielHistorique>(
                base_, exercice, s, TotauxParCompte(base_.DB(), "Compte", where, values));
            EcritHistorique<data::TSQLPlanComptableInterne, data::TSQLPlanComptableInterneHistorique>(
                base_, exercice, s, TotauxParCompte(base_.DB(), "CompteInterne", where, values));
        }
    }

    // The lines of the entries of the period again, a batch of entries per call of the ledger
    // handler (the balances following each batch with `soldes`); then the severity of their
    // findings.
    void GenereEcrituresDeLaPeriode(const std::vector<TID>& secteurs, bool soldes = false)
    {
        std::vector<data::SqlValue> values;
        std::string where;
        if (param_.TypeGeneration == TTypeGeneration::tgANouveaux) {
            where = "(Exercice=?) AND (Origine=?)";
            values = {param_.Exercice.value,
                      static_cast<std::int64_t>(foundation::TTypeOperation::C_OPERATION_ANOUVEAU)};
        } else {
            where = WhereDe(param_, secteurs, values);
        }
        const std::string saisie = NomTable(data::TSQLSaisie::StaticClass());
        const std::string multiligne = NomTable(data::TSQLMultiligne::StaticClass());
        const std::string filtreSaisies = where + " AND (Ventilation=0)";
        const auto saisies = Identifiants(
            base_.DB(), "SELECT ID FROM " + saisie + " WHERE " + filtreSaisies + " ORDER BY ID", values);
        std::vector<TID> multilignes;
        if (param_.TypeGeneration != TTypeGeneration::tgANouveaux) {
            multilignes = Identifiants(
                base_.DB(), "SELECT ID FROM " + multiligne + " WHERE " + where + " ORDER BY ID", values);
        }
        const auto signataire = contexte_.Signataire();
        const auto envoie = [&](const std::string& table, const std::vector<TID>& ids) {
            for (std::size_t debut = 0; debut < ids.size(); debut += kSaisiesParAppel) {
                const auto fin = std::min(ids.size(), debut + kSaisiesParAppel);
                const int echecs =
                    GenereLignes(base_, *signataire, table,
                                 std::vector<TID>(ids.begin() + static_cast<std::ptrdiff_t>(debut),
                                                  ids.begin() + static_cast<std::ptrdiff_t>(fin)),
                                 soldes);
                // the findings of an entry are no failure; an entry left unsigned is
                if (echecs > 0) {
                    throw foundation::Error(TexteEchecSignature(echecs));
                }
            }
        };
        envoie(saisie, saisies);
        envoie(multiligne, multilignes);

        foundation::TCountNvErreur compte{};
        for (const auto& [table, filtre] : {std::pair{saisie, filtreSaisies}, std::pair{multiligne, where}}) {
            if (table == multiligne && multilignes.empty()) {
                continue;
            }
            auto& statement = base_.DB().Prepared("SELECT StatusErreur, COUNT(*) FROM " + table + " WHERE " +
                                                  filtre + " GROUP BY StatusErreur");
            statement.BindAll(values);
            while (statement.Step()) {
                const auto niveau = statement.ColumnInt64(0);
                if (niveau >= 0 && niveau <= static_cast<std::int64_t>(TNiveauErreur::neError)) {
                    compte[static_cast<TNiveauErreur>(niveau)] +=
                        static_cast<std::int32_t>(statement.ColumnInt64(1));
                }
            }
        }
        accounting::InitResultatGeneration(param_, compte);
    }

    // The balances of the year of `param` in the user's copies of the official and internal
    // charts, built first when the user has none.
    void Balance(const data::TSQLParametreGeneration& param, TID utilisateur, TID secteur,
                 const std::vector<TID>& secteurs, bool historique)
    {
        const TID exercice = param.Exercice.value;
        if (utilisateur > 0) {
            session::TContexteComptableSimple contexte(utilisateur, secteur, exercice);
            const auto signataire = contexte_.Signataire();
            accounting::TGestionPlanServer(base_, signataire.get()).PrepareAllPlans(contexte, false);
        }
        EcritBalances(base_, param, utilisateur, secteur, secteurs, historique);
    }

    void Echec(TStatusGeneration status, const std::string& message)
    {
        Log(foundation::TSynLogInfo::sllError,
            "GenereCompta ID=" + std::to_string(id_) + " en échec : " + message);
        param_.Status = status;
        param_.ErrorMessage = message;
        param_.NiveauErreurGeneration = TNiveauErreur::neError;
        param_.ShowMessage = true;
    }

    void Avance(int progression)
    {
        if (progression <= param_.Progression) {
            return;
        }
        param_.Progression = progression;
        Ecrit({"Progression", "MessageComplet"});
        Observe(id_, progression);
    }

    void Ecrit(const std::vector<std::string>& colonnes)
    {
        accounting::InitMessageComplet(param_, nomBase_, userName_);
        if (param_.Status != TStatusGeneration::sgErreur && param_.Status != TStatusGeneration::sgException) {
            param_.ErrorMessage.clear();
        }
        base_.Update(param_, colonnes);
    }

    data::TSQLRestLocal& base_;
    const TServeurContexte& contexte_;
    TID id_;
    data::TSQLParametreGeneration param_;
    std::string nomBase_;
    std::string userName_;
};

// The end of a request whose row could not be read or written as a record: its failure in its
// own columns, so that it is never left running; when even that fails, the client's wait ends on
// its time limit.
void Termine(data::TSQLRestLocal& base, TID id, const std::string& message)
{
    Log(foundation::TSynLogInfo::sllError, "GenereCompta ID=" + std::to_string(id) + " : " + message);
    try {
        base.DB().Execute("UPDATE " + NomTable(data::TSQLParametreGeneration::StaticClass()) +
                              " SET Status=?, Progression=100, ErrorMessage=?, MessageComplet=?, "
                              "NiveauErreurGeneration=?, ShowMessage=1 WHERE ID=?",
                          {static_cast<std::int64_t>(TStatusGeneration::sgException), message,
                           "Une erreur s'est produite : " + message,
                           static_cast<std::int64_t>(TNiveauErreur::neError), id});
    } catch (const std::exception& e) {
        Log(foundation::TSynLogInfo::sllError,
            "GenereCompta ID=" + std::to_string(id) + " : demande non mise à jour : " + e.what());
    }
}

} // namespace

std::map<std::string, TotauxCompte> TotauxParCompte(data::SqliteDatabase& db, const std::string& colonne,
                                                    const std::string& where,
                                                    const std::vector<data::SqlValue>& values)
{
    // the column is one of the program's, never the request's
    if (colonne != "Compte" && colonne != "CompteInterne" && colonne != "CodeAnalytique1" &&
        colonne != "CodeAnalytique2" && colonne != "CodeAnalytique3") {
        throw foundation::Error("Colonne de compte inconnue : " + colonne);
    }
    std::map<std::string, TotauxCompte> totaux;
    auto& statement =
        db.Prepared("SELECT " + colonne +
                    ", SUM(CAST(ROUND(MontantDebit * 10000) AS INTEGER)), SUM(CAST(ROUND(MontantCredit "
                    "* 10000) AS INTEGER)) FROM " +
                    NomTable(data::TSQLEcriture::StaticClass()) + " WHERE " + where + " AND (" + colonne +
                    " <> '') GROUP BY " + colonne);
    statement.BindAll(values);
    while (statement.Step()) {
        totaux.emplace(
            std::string(statement.ColumnText(0)),
            TotauxCompte{Money::FromRaw(statement.ColumnInt64(1)), Money::FromRaw(statement.ColumnInt64(2))});
    }
    return totaux;
}

void EcritBalances(data::TSQLRestLocal& base, const data::TSQLParametreGeneration& param, TID utilisateur,
                   TID secteur, const std::vector<TID>& secteurs, bool historique)
{
    std::vector<data::SqlValue> values;
    const std::string where = WhereDe(param, secteurs, values);
    const TID exercice = param.Exercice.value;
    const auto officiel = TotauxParCompte(base.DB(), "Compte", where, values);
    const auto interne = TotauxParCompte(base.DB(), "CompteInterne", where, values);
    EcritBalance<data::TSQLPlanComptableOfficielUser>(base, exercice, utilisateur, secteur, officiel);
    EcritBalance<data::TSQLPlanComptableInterneUser>(base, exercice, utilisateur, secteur, interne);
    EcritAnalytique<data::TSQLPlanAnalytique1User>(
        base, exercice, utilisateur, secteur, TotauxParCompte(base.DB(), "CodeAnalytique1", where, values));
    EcritAnalytique<data::TSQLPlanAnalytique2User>(
        base, exercice, utilisateur, secteur, TotauxParCompte(base.DB(), "CodeAnalytique2", where, values));
    EcritAnalytique<data::TSQLPlanAnalytique3User>(
        base, exercice, utilisateur, secteur, TotauxParCompte(base.DB(), "CodeAnalytique3", where, values));
    // a part of the year is the user's view only; the history holds whole years
    if (historique && AnneeEntiere(param)) {
        EcritHistorique<data::TSQLPlanComptableOfficiel, data::TSQLPlanComptableOfficielHistorique>(
            base, exercice, secteur, officiel);
        EcritHistorique<data::TSQLPlanComptableInterne, data::TSQLPlanComptableInterneHistorique>(
            base, exercice, secteur, interne);
    }
}

namespace {

// The columns of a ledger line that name an account, in the order of the charts below.
constexpr std::array<const char*, 5> kColonnesComptes = {"Compte", "CompteInterne", "CodeAnalytique1",
                                                         "CodeAnalytique2", "CodeAnalytique3"};
using TotauxColonnes = std::array<std::map<std::string, TotauxCompte>, kColonnesComptes.size()>;

// The lines that a copy of the charts sums: those of the request whose run wrote it last, or, for
// a copy that no request wrote yet, its sector's lines of the whole year.
struct RegleSoldes {
    data::TSQLParametreGeneration Param;
    std::vector<TID> Secteurs;
    TID Demande = 0;
};

struct CopieSoldes {
    TID Utilisateur;
    TID Secteur;
    RegleSoldes Regle;
};

// The rules of the copies and of the sectors' histories of one year.
struct ReglesAnnee {
    TID Exercice = 0;
    std::vector<CopieSoldes> Copies;
    std::map<TID, RegleSoldes> Historiques;
};

ReglesAnnee ReglesDe(data::TSQLRestLocal& base, const data::TSQLExercices& annee)
{
    ReglesAnnee regles;
    regles.Exercice = annee.ID;
    std::set<std::pair<TID, TID>> copies;
    for (const auto* table :
         {&data::TSQLPlanComptableOfficielUser::StaticClass(),
          &data::TSQLPlanComptableInterneUser::StaticClass(), &data::TSQLPlanAnalytique1User::StaticClass(),
          &data::TSQLPlanAnalytique2User::StaticClass(), &data::TSQLPlanAnalytique3User::StaticClass()}) {
        auto& statement = base.DB().Prepared("SELECT DISTINCT Utilisateur, Secteur FROM " + NomTable(*table) +
                                             " WHERE Exercice=?");
        statement.BindAll({annee.ID});
        while (statement.Step()) {
            copies.emplace(statement.ColumnInt64(0), statement.ColumnInt64(1));
        }
    }
    std::map<std::pair<TID, TID>, RegleSoldes> parCopie;
    for (const auto& demande : base.RetrieveRows<data::TSQLParametreGeneration>(
             "((Exercice=?) OR (Exercice=?)) AND (Status=?) AND (TypeGeneration<>?) ORDER BY ID",
             {foundation::Value(annee.ID), foundation::Value(annee.ID + 1),
              foundation::Value(static_cast<std::int64_t>(TStatusGeneration::sgValide)),
              // a closing writes no copy: its lines move the balances as saves do
              foundation::Value(static_cast<std::int64_t>(TTypeGeneration::tgCloture))})) {
        std::vector<TID> secteurs;
        try {
            secteurs = SecteursDe(demande.ListeSecteurs);
        } catch (const ERefusGeneration&) {
            continue; // its run was refused: it wrote nothing
        }
        const TID secteur = SecteurCopie(demande, secteurs);
        const bool anneeSuivante = demande.Exercice.value != annee.ID;
        RegleSoldes regle{anneeSuivante ? ParamNMoins1(demande, annee) : demande, secteurs, demande.ID};
        // the later run wrote the copy last
        parCopie[{demande.Utilisateur.value, secteur}] = regle;
        if (!anneeSuivante && AnneeEntiere(demande)) {
            regles.Historiques[secteur] = regle;
        }
    }
    for (const auto& [utilisateur, secteur] : copies) {
        const auto trouvee = parCopie.find({utilisateur, secteur});
        if (trouvee != parCopie.end()) {
            regles.Copies.push_back({utilisateur, secteur, trouvee->second});
            continue;
        }
        RegleSoldes regle;
        regle.Param.Exercice.value = annee.ID;
        regle.Param.TypeGeneration = TTypeGeneration::tgTout;
        regle.Param.Periode = foundation::TPeriodeGeneration::pgToutExercice;
        regle.Param.DateDebut = annee.DebutExercice;
        regle.Param.DateFin = annee.FinExercice;
        regle.Param.geoOptions = foundation::TGEOptions{foundation::TGEOption::geoDateOp};
        if (secteur > 1) {
            regle.Secteurs = {secteur};
        }
        regles.Copies.push_back({utilisateur, secteur, regle});
    }
    return regles;
}

// The totals by account of the lines (their IDs) that the rule sums, in one read.
TotauxColonnes TotauxDes(data::SqliteDatabase& db, const std::vector<TID>& lignes, const RegleSoldes& regle)
{
    TotauxColonnes totaux;
    if (lignes.empty()) {
        return totaux;
    }
    std::vector<data::SqlValue> values;
    // by their IDs: the planner reads those rows, whatever index the rule's columns have
    std::string where = "(ID IN (";
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        where += i == 0 ? "?" : ",?";
        values.emplace_back(lignes[i]);
    }
    where += ")) AND " + WhereDe(regle.Param, regle.Secteurs, values);
    std::string colonnes;
    for (const char* colonne : kColonnesComptes) {
        colonnes += std::string(colonne) + ", ";
    }
    auto& statement =
        db.Prepared("SELECT " + colonnes +
                    "CAST(ROUND(MontantDebit * 10000) AS INTEGER), CAST(ROUND(MontantCredit * 10000) AS "
                    "INTEGER) FROM " +
                    NomTable(data::TSQLEcriture::StaticClass()) + " WHERE " + where);
    statement.BindAll(values);
    const int debit = static_cast<int>(kColonnesComptes.size());
    while (statement.Step()) {
        for (std::size_t c = 0; c < kColonnesComptes.size(); ++c) {
            const std::string compte(statement.ColumnText(static_cast<int>(c)));
            if (!compte.empty()) {
                auto& total = totaux[c][compte];
                total.Debit += Money::FromRaw(statement.ColumnInt64(debit));
                total.Credit += Money::FromRaw(statement.ColumnInt64(debit + 1));
            }
        }
    }
    return totaux;
}

// What the lines moved on each account: after less before, the accounts that did not move left out.
std::map<std::string, TotauxCompte> Ecarts(const std::map<std::string, TotauxCompte>& avant,
                                           const std::map<std::string, TotauxCompte>& apres)
{
    std::map<std::string, TotauxCompte> ecarts;
    for (const auto& [compte, total] : apres) {
        ecarts[compte] = total;
    }
    for (const auto& [compte, total] : avant) {
        auto& ecart = ecarts[compte];
        ecart.Debit -= total.Debit;
        ecart.Credit -= total.Credit;
    }
    std::erase_if(ecarts, [](const auto& e) { return e.second.Debit.IsZero() && e.second.Credit.IsZero(); });
    return ecarts;
}

// Reads rows of one table by account number, each once.
template <typename Ligne>
class LignesParNumero {
public:
    LignesParNumero(data::TSQLRestLocal& base, std::string where, std::vector<foundation::Value> values)
        : base_(base), where_(std::move(where) + " AND (Numero=?)"), values_(std::move(values))
    {}

    Ligne* Lit(const std::string& numero)
    {
        auto [it, nouvelle] = lignes_.try_emplace(numero);
        if (nouvelle) {
            auto values = values_;
            values.emplace_back(numero);
            Ligne ligne;
            if (base_.Retrieve(where_, values, ligne)) {
                it->second = std::move(ligne);
            }
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    data::TSQLRestLocal& base_;
    std::string where_;
    std::vector<foundation::Value> values_;
    std::map<std::string, std::optional<Ligne>> lignes_;
};

template <typename Ligne>
LignesParNumero<Ligne> LignesDeLaCopie(data::TSQLRestLocal& base, TID exercice, const CopieSoldes& copie)
{
    return {base,
            "(Exercice=?) AND (Utilisateur=?) AND (Secteur=?)",
            {foundation::Value(exercice), foundation::Value(copie.Utilisateur),
             foundation::Value(copie.Secteur)}};
}

// The moves rolled up a chart's tree as the rebuild rolls its totals: each account of the tree
// gets its own and those of the accounts below it, up the `ComptePere` of the tree's rows.
template <typename Arbre>
std::map<std::string, TotauxCompte> RemonteArbre(const std::map<std::string, TotauxCompte>& ecarts,
                                                 LignesParNumero<Arbre>& arbre)
{
    std::map<std::string, TotauxCompte> cumuls;
    for (const auto& [compte, ecart] : ecarts) {
        std::set<std::string> chemin;
        for (const Arbre* ligne = arbre.Lit(compte); ligne != nullptr && chemin.insert(ligne->Numero).second;
             ligne = ligne->ComptePere.empty() ? nullptr : arbre.Lit(ligne->ComptePere)) {
            auto& cumul = cumuls[ligne->Numero];
            cumul.Debit += ecart.Debit;
            cumul.Credit += ecart.Credit;
        }
    }
    return cumuls;
}

// The moved totals into a row and its balances from them; true when a figure changed.
bool Ajoute(data::TSQLPlanComptable& ligne, const TotauxCompte& cumul)
{
    return Affecte(ligne, {ligne.TotalDebit + cumul.Debit, ligne.TotalCredit + cumul.Credit});
}

template <typename Ligne>
void ReporteCopie(data::TSQLRestLocal& base, TID exercice, const CopieSoldes& copie,
                  const std::map<std::string, TotauxCompte>& ecarts)
{
    auto lignes = LignesDeLaCopie<Ligne>(base, exercice, copie);
    for (const auto& [numero, cumul] : RemonteArbre(ecarts, lignes)) {
        auto& ligne = *lignes.Lit(numero);
        if (Ajoute(ligne, cumul)) {
            base.Update(ligne, ColonnesSoldes());
        }
    }
}

template <typename Ligne>
void ReporteAnalytique(data::TSQLRestLocal& base, TID exercice, const CopieSoldes& copie,
                       const std::map<std::string, TotauxCompte>& ecarts)
{
    auto lignes = LignesDeLaCopie<Ligne>(base, exercice, copie);
    for (const auto& [numero, ecart] : ecarts) {
        if (auto* ligne = lignes.Lit(numero)) {
            ligne->TotalDebit += ecart.Debit;
            ligne->TotalCredit += ecart.Credit;
            ligne->SoldeCourant =
                (ligne->TotalCredit - ligne->TotalDebit).Rounded(foundation::Rounding::HalfEvenToCent);
            base.Update(*ligne, {"TotalDebit", "TotalCredit", "SoldeCourant"});
        }
    }
}

// A sector's history follows the tree of the shared chart; an account of the chart that the
// history lacks gets its row.
template <typename Plan, typename Historique>
void ReporteHistorique(data::TSQLRestLocal& base, TID exercice, TID secteur,
                       const std::map<std::string, TotauxCompte>& ecarts)
{
    LignesParNumero<Plan> plan(base, "(Exercice=?)", {foundation::Value(exercice)});
    LignesParNumero<Historique> historique(base, "(Exercice=?) AND (Secteur=?)",
                                           {foundation::Value(exercice), foundation::Value(secteur)});
    for (const auto& [numero, cumul] : RemonteArbre(ecarts, plan)) {
        if (auto* ligne = historique.Lit(numero)) {
            if (Ajoute(*ligne, cumul)) {
                base.Update(*ligne, ColonnesSoldes());
            }
            continue;
        }
        Historique ligne;
        ligne.InitializeHistoriqueFromPlan(*plan.Lit(numero));
        ligne.Secteur.value = secteur;
        Affecte(ligne, cumul);
        base.Add(ligne);
    }
}

// The first column of the rows of `table` whose `colonne` is one of the sources.
std::vector<TID> Parmi(data::SqliteDatabase& db, const std::string& select, const std::string& table,
                       const std::string& colonne, const std::vector<TID>& sources)
{
    if (sources.empty()) {
        return {};
    }
    std::string marques;
    std::vector<data::SqlValue> values;
    for (const TID source : sources) {
        marques += marques.empty() ? "?" : ",?";
        values.emplace_back(source);
    }
    return Identifiants(
        db, "SELECT " + select + " FROM " + table + " WHERE " + colonne + " IN (" + marques + ")", values);
}

} // namespace

void SuitSoldes(data::TSQLRestLocal& base, const std::set<TID>& sources,
                const std::function<void()>& remplace)
{
    const std::vector<TID> liste(sources.begin(), sources.end());
    const std::string ecritures = NomTable(data::TSQLEcriture::StaticClass());
    std::set<TID> exercices;
    for (const auto& [table, colonne] :
         {std::pair{ecritures, "NumeroSaisie"}, std::pair{NomTable(data::TSQLSaisie::StaticClass()), "ID"}}) {
        for (const TID exercice : Parmi(base.DB(), "DISTINCT Exercice", table, colonne, liste)) {
            exercices.insert(exercice);
        }
    }
    // every rule is read, and every total before, while the old lines are there
    std::vector<ReglesAnnee> annees;
    for (const TID exercice : exercices) {
        data::TSQLExercices annee;
        if (base.Retrieve(exercice, annee)) {
            annees.push_back(ReglesDe(base, annee));
        }
    }
    const auto totaux = [&] {
        const auto lignes = Parmi(base.DB(), "ID", ecritures, "NumeroSaisie", liste);
        std::vector<std::vector<TotauxColonnes>> copies;
        std::vector<std::map<TID, TotauxColonnes>> historiques;
        for (const auto& annee : annees) {
            auto& parCopie = copies.emplace_back();
            for (const auto& copie : annee.Copies) {
                parCopie.push_back(TotauxDes(base.DB(), lignes, copie.Regle));
            }
            auto& parSecteur = historiques.emplace_back();
            for (const auto& [secteur, regle] : annee.Historiques) {
                parSecteur[secteur] = TotauxDes(base.DB(), lignes, regle);
            }
        }
        return std::pair{copies, historiques};
    };
    const auto avant = totaux();
    remplace();
    const auto apres = totaux();
    for (std::size_t a = 0; a < annees.size(); ++a) {
        const auto& annee = annees[a];
        for (std::size_t c = 0; c < annee.Copies.size(); ++c) {
            const auto& de = avant.first[a][c];
            const auto& a2 = apres.first[a][c];
            const auto& copie = annee.Copies[c];
            ReporteCopie<data::TSQLPlanComptableOfficielUser>(base, annee.Exercice, copie,
                                                              Ecarts(de[0], a2[0]));
            ReporteCopie<data::TSQLPlanComptableInterneUser>(base, annee.Exercice, copie,
                                                             Ecarts(de[1], a2[1]));
            ReporteAnalytique<data::TSQLPlanAnalytique1User>(base, annee.Exercice, copie,
                                                             Ecarts(de[2], a2[2]));
            ReporteAnalytique<data::TSQLPlanAnalytique2User>(base, annee.Exercice, copie,
                                                             Ecarts(de[3], a2[3]));
            ReporteAnalytique<data::TSQLPlanAnalytique3User>(base, annee.Exercice, copie,
                                                             Ecarts(de[4], a2[4]));
        }
        for (const auto& [secteur, regle] : annee.Historiques) {
            const auto& de = avant.second[a].at(secteur);
            const auto& a2 = apres.second[a].at(secteur);
            ReporteHistorique<data::TSQLPlanComptableOfficiel, data::TSQLPlanComptableOfficielHistorique>(
                base, annee.Exercice, secteur, Ecarts(de[0], a2[0]));
            ReporteHistorique<data::TSQLPlanComptableInterne, data::TSQLPlanComptableInterneHistorique>(
                base, annee.Exercice, secteur, Ecarts(de[1], a2[1]));
        }
    }
}

void ExecuteGeneration(data::TSQLRestLocal& base, const TServeurContexte& contexte, TID id)
{
    Generation(base, contexte, id).Execute();
}

namespace {

data::TSQLParametreGeneration DemandeDe(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    const TID id = Entier(request, "IDParametreGeneration");
    data::TSQLParametreGeneration param;
    bool trouvee = false;
    try {
        trouvee = base.Retrieve(id, param);
    } catch (const foundation::Error& e) {
        // a row the client wrote with values no program writes
        throw ERequeteService("Demande de génération " + std::to_string(id) + " illisible : " + e.what());
    }
    if (!trouvee) {
        throw ERequeteService("Demande de génération " + std::to_string(id) + " introuvable");
    }
    return param;
}

} // namespace

std::vector<TID> SecteursDeLaDemande(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    const auto param = DemandeDe(request, base);
    std::vector<TID> secteurs;
    if (param.TypeGeneration == TTypeGeneration::tgCloture) {
        // a closing closes every sector, whatever the request names
        return Identifiants(
            base.DB(), "SELECT ID FROM " + NomTable(data::TSQLSecteur::StaticClass()) + " ORDER BY ID", {});
    }
    try {
        secteurs = SecteursDe(param.ListeSecteurs);
    } catch (const ERefusGeneration&) {
        // the run refuses such a list before any work, and ends the request in error: the rights
        // are those of its sector
    }
    if (param.Secteur.value > 0) {
        secteurs.push_back(param.Secteur.value);
    }
    return secteurs;
}

TServiceAnswer GenereCompta(const TServiceRequest& request, data::TSQLRestLocal& base,
                            const TServeurContexte& contexte)
{
    auto param = DemandeDe(request, base);
    const TID id = param.ID;
    const bool formeForce = !request.Param("ForceALL").empty();
    // the balances go to the copies of the request's user: a session runs its own requests only
    if (param.Utilisateur.value != request.Utilisateur.ID) {
        return TServiceAnswer::Error(403, "Demande de génération " + std::to_string(id) +
                                              " d'un autre utilisateur");
    }
    if (param.TypeGeneration == TTypeGeneration::tgCloture) {
        // closing is irreversible: the chart manager's, on the general sector
        const auto utilisateur = UtilisateurAuth(base, request.User);
        auto* membre = dynamic_cast<data::TSQLUtilisateurBase*>(utilisateur.get());
        TDroitsRequis requis;
        requis.Admin = data::TDroitsAdmin{data::TDroitAdmin::daGestionPlan};
        const auto manque = membre == nullptr
                                ? std::string("utilisateur inconnu")
                                : DroitManquant(requis, session::DroitsSecteur::UpdateDroits(
                                                            base, membre->SUID, membre->GetGroupes(), 1));
        if (!manque.empty()) {
            return TServiceAnswer::Error(403, "Droit insuffisant (secteur 1) pour la clôture : " + manque);
        }
    }
    const std::string chemin = base.DB().Path();
    if (chemin.empty() || chemin == ":memory:") {
        // a second connection would open another, empty base
        return TServiceAnswer::Error(501, "La génération demande une base sur fichier");
    }
    const std::string racine = base.Model().Root();
    // the worker's own connection, opened before the answer so that a base it cannot open is
    // a failure of this call
    auto connexion = std::make_shared<data::TSQLRestLocal>(
        chemin, std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(racine)), true);
    TermineGenerationsInterrompues(base, contexte);
    // held by the worker from before the request shows running to after its end is written
    auto verrou = std::make_shared<VerrouGeneration>(contexte, racine, id);
    const auto enCours = [&] {
        if (!verrou->Prend()) {
            throw foundation::Error("La génération " + std::to_string(id) + " est déjà en cours");
        }
        param.Status = TStatusGeneration::sgEnCours;
        param.Progression = 0;
        param.ErrorMessage.clear();
        accounting::InitMessageComplet(param, {}, {});
        base.Update(param, {"Status", "Progression", "ErrorMessage", "MessageComplet"});
    };
    const bool lance = Travaux::Instance().Lance(id, enCours, [connexion, contexte, id, verrou] {
        try {
            ExecuteGeneration(*connexion, contexte, id);
        } catch (const std::exception& e) {
            Termine(*connexion, id, e.what());
        }
    });
    if (!lance) {
        return TServiceAnswer::Error(409, "La génération " + std::to_string(id) + " est déjà en cours");
    }
    return formeForce ? TServiceAnswer::Result(1) : TServiceAnswer::Result("");
}

void TermineGenerationsInterrompues(data::TSQLRestLocal& base, const TServeurContexte& contexte)
{
    const std::string table = NomTable(data::TSQLParametreGeneration::StaticClass());
    if (base.Model().GetTableIndex(table) < 0) {
        return; // a base without requests (the back office, the reference base)
    }
    const auto enCours = static_cast<std::int64_t>(TStatusGeneration::sgEnCours);
    for (const TID id : Identifiants(base.DB(), "SELECT ID FROM " + table + " WHERE Status=?", {enCours})) {
        if (Travaux::Instance().EnCours(id)) {
            continue;
        }
        VerrouGeneration verrou(contexte, base.Model().Root(), id);
        if (!verrou.Prend()) {
            continue; // another process's worker runs it
        }
        // the worker writes its end before it lets the lock go: still running now is dead
        data::SqliteTransaction transaction(base.DB());
        const auto status = base.DB().ValueOf("SELECT Status FROM " + table + " WHERE ID=?", {id});
        if (status && std::get_if<std::int64_t>(&*status) != nullptr &&
            std::get<std::int64_t>(*status) == enCours) {
            Termine(base, id, kGenerationInterrompue);
        }
        transaction.Commit();
    }
}

void AttendGenerationsEnCours()
{
    Travaux::Instance().AttendTout();
}

void SetObservateurGenereCompta(std::function<void(TID, int)> observateur)
{
    const std::lock_guard lock(MutexObservateur());
    Observateur() = std::move(observateur);
}

} // namespace ardela::server
