/*
 * Stores a request to generate the accounts, has the server run it, and builds the SQL conditions
 * and texts that go with it. EnregistreParam writes the request row, whose ID is passed to Suivre
 * or Execute; Suivre calls the REST service, then polls that same row, through which status and
 * progress come back. Execute turns an unfinished or abandoned wait into an exception. The rest
 * derives from a request in memory: its defaults, its message and the WHERE fragments for entries,
 * charts and histories, most of them built by Clause.
 */
#include "accounting/generation/parametre_generation.h"

#include "data/model/records_config.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "foundation/work/work_running.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

namespace ardela::accounting {

namespace {

using foundation::TGEOption;
using foundation::TNiveauErreur;
using foundation::TStatusGeneration;
using foundation::TSynLogInfo;
using foundation::TTypeGeneration;

// Without a log manager the text is dropped, so logging never stops a generation.
void Log(TSynLogInfo level, const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(level, text);
    }
}

// The format's "%" become the prefix and its "." (or nothing), its "?" the literals in order.
std::string Clause(std::string_view format, const std::string& prefix,
                   const std::vector<std::string>& literals)
{
    // With prefix "P" and literal "2024", "(%Exercice=?)" becomes "(P.Exercice=2024)"; without a
    // prefix, "(Exercice=2024)".
    const std::string colonne = prefix.empty() ? std::string() : prefix + ".";
    std::string text;
    std::size_t next = 0;
    for (const char ch : format) {
        if (ch == '%') {
            text += colonne;
        } else if (ch == '?') {
            // Literals are inserted as they are, so text and dates must arrive already quoted.
            // Fewer literals than "?" makes at() throw; a "%" or "?" inside a literal is not
            // expanded, since only the format is scanned.
            text += literals.at(next++);
        } else {
            text += ch;
        }
    }
    return text;
}

std::string Entier(std::int64_t value)
{
    return std::to_string(value);
}

std::string Booleen(bool value)
{
    return value ? "1" : "0";
}

// Drops the time of day and returns the date already quoted, ready to be a literal of Clause.
std::string DateIso(foundation::TDateTime value)
{
    return data::QuoteSqlText(foundation::DateToISO8601(foundation::DateOf(value)));
}

// Obsolete counts as running because EnregistreParam stores a new request with that status: until
// the server takes it up, the wait must go on.
bool EnCours(TStatusGeneration status)
{
    return status == TStatusGeneration::sgObsolete || status == TStatusGeneration::sgEnCours;
}

std::string Periode(const data::TSQLParametreGeneration& Param)
{
    const auto& settings = foundation::FrenchFormatSettings();
    return " du " + foundation::FormatDateTime("dd/mm/yyyy", Param.DateDebut, settings) + " au " +
           foundation::FormatDateTime("dd/mm/yyyy", Param.DateFin, settings);
}

// The server's "result" of the run: empty when it accepted the request, else its reason.
std::optional<std::string> Refus(const data::THttpAnswer& answer, const std::string& errorText)
{
    // Anything but a 200 is a refusal, even if the body is readable; the status goes into the
    // reason so that it is never empty.
    if (answer.Status != 200) {
        return "statut " + std::to_string(answer.Status) + (errorText.empty() ? "" : " : " + errorText);
    }
    const auto json = data::ParseOutsideJson(answer.Body);
    if (!json.is_object() || !json.contains("result")) {
        return std::string("réponse sans résultat");
    }
    const auto& result = json["result"];
    // Null and the empty string both mean accepted. Any other value is a refusal, and one that is
    // not a string is given as its JSON text.
    if (result.is_null() || (result.is_string() && result.get<std::string>().empty())) {
        return std::nullopt;
    }
    return result.is_string() ? result.get<std::string>() : result.dump();
}

// The sector of a list that names one alone, so that the request is found as the sector's; 0
// for any other list.
TID SecteurUnique(const std::string& liste)
{
    // Must stay identical to the text ListeSecteur writes, which this function reads back:
    // "(Secteur = 3)" gives 3.
    constexpr std::string_view kDebut = "(Secteur = ";
    if (!liste.starts_with(kDebut) || !liste.ends_with(")")) {
        return 0;
    }
    const std::string chiffres = liste.substr(kDebut.size(), liste.size() - kDebut.size() - 1);
    // "(Secteur = 1) or (Secteur = 2)" also has the expected start and end, but what lies between
    // holds more than digits, so it gives 0. The limit of 18 digits keeps stoll from overflowing.
    if (chiffres.empty() || chiffres.size() > 18 ||
        chiffres.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoll(chiffres);
}

} // namespace

TID EnregistreParam(data::TSQLRest& SQLClient, TTypeGeneration TypeGeneration,
                    foundation::TPeriodeGeneration TypePeriode, int Exercice,
                    foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode, TID IDUtilisateur,
                    const std::string& ListeSecteur, bool GenerationForce, TGEOption DateOption)
{
    data::TSQLParametreGeneration param;
    param.Exercice.value = Exercice;
    param.Utilisateur.value = IDUtilisateur;
    param.DateDebut = DebutPeriode;
    param.DateFin = FinPeriode;
    param.TypeGeneration = TypeGeneration;
    param.geoOptions = foundation::TGEOptions{DateOption};
    param.Periode = TypePeriode;
    // The request starts as obsolete, which EnCours treats as still to be done.
    param.Status = TStatusGeneration::sgObsolete;
    param.Progression = 0;
    param.ListeSecteurs = ListeSecteur;
    param.GenerationEcritureForce = GenerationForce;
    param.Secteur.value = SecteurUnique(ListeSecteur);
    // Earlier requests of this user for the same year, or for year 0, are removed before the new
    // one is added; those for other years stay. A wait still polling a removed row no longer finds
    // it.
    for (const auto& ancienne : SQLClient.RetrieveList(
             data::TSQLParametreGeneration::StaticClass(), "(Utilisateur=?) and ((Exercice=?)or(Exercice=?))",
             {foundation::Value(IDUtilisateur), foundation::Value(Exercice), foundation::Value(0)}, "ID")) {
        SQLClient.Delete(data::TSQLParametreGeneration::StaticClass(), ancienne->ID);
    }
    const TID id = SQLClient.Add(param);
    Log(TSynLogInfo::sllCustom1,
        "Enregistrement des paramêtre de génération depuis TSQLParametreGeneration.Execute ID=" + Entier(id));
    return id;
}

// Returns normally for a refusal, a timeout or an abandoned wait, and lets the caller tell them
// apart by the result's fields; it raises only when the request row cannot be read before the call
// or at the end. Stopping the wait does not stop the server.
TResultatGeneration Suivre(data::TSQLRest& SQLClient, TID ParametreGenerationID,
                           const TAttenteGeneration& Attente)
{
    const auto debut = std::chrono::steady_clock::now();
    // The clock and the pause can be supplied by the caller; by default they are the steady clock,
    // counted from this call, and a real sleep that blocks the thread.
    const auto horloge = Attente.Horloge ? Attente.Horloge : [debut] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     debut);
    };
    const auto pause = Attente.Pause ? Attente.Pause : [](std::chrono::milliseconds duree) {
        std::this_thread::sleep_for(duree);
    };
    data::TSQLParametreGeneration param;
    if (!SQLClient.Retrieve(ParametreGenerationID, param)) {
        throw EParametreGeneration("Demande de génération introuvable : " + Entier(ParametreGenerationID),
                                   EParametreGeneration::kIntrouvable);
    }
    // the user may not start another action while the server works
    const foundation::WorkRunning::Scope travail;
    auto preparation =
        foundation::TProgress::CreateSubProgress(Attente.Progress, 3, "Préparation des données");
    // Of the three steps of the preparation the first weighs 98, and the server's own 0 to 100
    // progress is nested in it.
    preparation->SetWeight({98, 1, 1});
    auto remontee = foundation::TProgress::CreateSubProgress(
        preparation.get(), 100, "Remontée des écritures sur les plans comptables");

    Log(TSynLogInfo::sllInfo,
        "Appel du service REST depuis TSQLParametreGeneration.Execute ID=" + Entier(ParametreGenerationID));
    session::TClient_RestServiceArDeLa services(SQLClient);
    const auto answer =
        services.CallBackGet("GenereCompta", {{"IDParametreGeneration", Entier(ParametreGenerationID)}});
    const auto refus = Refus(answer, services.LastErrorText());
    Log(TSynLogInfo::sllInfo, "TSQLParametreGeneration.Execute - Pause de 1000ms");
    pause(kPauseGeneration);
    if (refus) {
        Log(TSynLogInfo::sllError,
            "TSQLParametreGeneration.Execute - Retour du service REST NOK Err=" + *refus);
        // Termine is true although nothing ran, so that Execute returns neError instead of
        // reporting a generation that goes on. The status is the one read before the call.
        return {param.Status, TNiveauErreur::neError, true};
    }
    Log(TSynLogInfo::sllInfo, "TSQLParametreGeneration.Execute - Retour du service REST OK");
    Log(TSynLogInfo::sllInfo, "TSQLParametreGeneration.Execute - Timers lancés");

    // The time limit runs from here, after the service call and the first pause, so a slow answer
    // from the service does not shorten the polling.
    const auto lance = horloge();
    bool termine = false;
    bool abandonnee = false;
    while (true) {
        Log(TSynLogInfo::sllCustom1, "TSQLParametreGeneration.tmrStatusGenTimer");
        data::TSQLParametreGeneration lu;
        // a read that fails leaves the progress as it was; the next pass reads again
        if (SQLClient.Retrieve(ParametreGenerationID, lu)) {
            const bool enCours = EnCours(lu.Status);
            // While the request is running the value is capped at 99, and 100 is kept for the end:
            // a progress of 100 with a running status shows 99, and an ended request shows 100
            // whatever its progress.
            const int valeur = enCours ? std::min(lu.Progression, 99) : 100;
            Log(TSynLogInfo::sllInfo, "tmrStatusGenTimer.IsEnCours " + std::to_string(lu.Progression) + " " +
                                          std::to_string(static_cast<int>(lu.Status)));
            // The bar only moves forward: after 40, a reading of 30 is ignored and OnAvancement is
            // not called. The test against 0 comes first because a negative value cast to unsigned
            // would become huge.
            if (valeur >= 0 && valeur > static_cast<int>(remontee->Position())) {
                remontee->SetPosition(static_cast<std::uint32_t>(valeur));
                Log(TSynLogInfo::sllInfo,
                    "TSQLParametreGeneration.tmrStatusGenTimer Avancement=" + std::to_string(valeur) + "/" +
                        std::to_string(remontee->Position()));
                if (Attente.OnAvancement) {
                    Attente.OnAvancement(valeur);
                }
            }
            if (!enCours) {
                termine = true;
                break;
            }
        }
        // Checked after the read, so at least one read takes place and a run that has just ended
        // is not reported as too long. It also bounds the loop when every read fails.
        if (horloge() - lance >= kAttenteMaxGeneration) {
            Log(TSynLogInfo::sllInfo, "TSQLParametreGeneration.tmrStopRefreshTimer - Timer arreté");
            break;
        }
        if (Attente.Abandon && Attente.Abandon()) {
            Log(TSynLogInfo::sllInfo, "TSQLParametreGeneration.Execute - Attente abandonnée");
            abandonnee = true;
            break;
        }
        pause(kPauseGeneration);
    }

    // The row is read again because the loop's last read may have failed or be out of date by the
    // time the wait stops.
    data::TSQLParametreGeneration fin;
    if (!SQLClient.Retrieve(ParametreGenerationID, fin)) {
        throw EParametreGeneration("Demande de génération introuvable : " + Entier(ParametreGenerationID),
                                   EParametreGeneration::kIntrouvable);
    }
    // Termine needs both an end seen in the loop and a status that is still an ended one. A
    // request set back to obsolete in between, as InvalidAllCompta does, is therefore not reported
    // as finished.
    TResultatGeneration resultat{fin.Status, fin.NiveauErreurGeneration, termine && !EnCours(fin.Status),
                                 abandonnee};
    // a failed request is an error whatever severity the server wrote
    if (fin.Status == TStatusGeneration::sgErreur || fin.Status == TStatusGeneration::sgException) {
        resultat.Niveau = TNiveauErreur::neError;
    }
    return resultat;
}

TNiveauErreur Execute(data::TSQLRest& SQLClient, TID ParametreGenerationID, const TAttenteGeneration& Attente)
{
    const auto resultat = Suivre(SQLClient, ParametreGenerationID, Attente);
    // Tested before Termine, since an abandoned wait is unfinished too and would otherwise be
    // reported as a timeout.
    if (resultat.Abandonnee) {
        throw EParametreGeneration("Vous avez arrêté l'attente de la génération : elle se poursuit sur le "
                                   "serveur, son état s'affiche dans l'écran des écritures",
                                   EParametreGeneration::kAbandonnee);
    }
    if (!resultat.Termine) {
        // The 120 seconds are written out in this text, so a change to kAttenteMaxGeneration has
        // to be carried over here.
        throw EParametreGeneration(
            "La génération n'est pas terminée après 120 secondes : elle se poursuit sur "
            "le serveur, vérifiez son état avant de continuer",
            EParametreGeneration::kInachevee);
    }
    return resultat.Niveau;
}

// Loads a request with the settings of its base and the name of its user. Only the request itself
// is required: a missing setting falls back to 0 or an empty text, and an unknown user leaves the
// name unset.
TParametreGenerationCharge CreateAndInit(data::TSQLRest& Rest, TID ID)
{
    TParametreGenerationCharge charge;
    if (!Rest.Retrieve(ID, charge.Param)) {
        throw EParametreGeneration("Demande de génération introuvable : " + Entier(ID),
                                   EParametreGeneration::kIntrouvable);
    }
    charge.fTypeBase = data::TSQLConfig::GetValue(Rest, "Base.TypeBase", foundation::Value(0)).ToInt64Or(0);
    charge.fBilanParSecteur =
        data::TSQLConfig::GetValue(Rest, "Base.BilanParSecteur", foundation::Value(0)).ToInt64Or(0) == 1;
    charge.fNomBase = data::TSQLConfig::GetValue(Rest, "Base.Titre", foundation::Value("")).ToTextOr("");
    data::TSQLUtilisateurBase user;
    if (Rest.Retrieve(charge.Param.Utilisateur.value, user)) {
        charge.fUserName = user.LogonName;
    }
    data::TSQLExercices exercice;
    // For a whole-year request the dates are taken from the year as it stands now, not from those
    // stored in the request. The change stays in memory, and if the year is not found the stored
    // dates remain.
    if (charge.Param.Periode == foundation::TPeriodeGeneration::pgToutExercice &&
        Rest.Retrieve(charge.Param.Exercice.value, exercice)) {
        charge.Param.DateDebut = exercice.DebutExercice;
        charge.Param.DateFin = exercice.FinExercice;
    }
    return charge;
}

// Marks the requests of all users and years as obsolete, so InitMessageComplet then asks for a new
// generation. Only the Status field is named in the update, so progress and messages are not
// rewritten.
void InvalidAllCompta(data::TSQLRest& aClient)
{
    for (auto& row : aClient.RetrieveList(data::TSQLParametreGeneration::StaticClass(), {}, {}, "ID")) {
        auto& param = static_cast<data::TSQLParametreGeneration&>(*row);
        param.Status = TStatusGeneration::sgObsolete;
        aClient.Update(param, {"Status"});
    }
}

// SecteurUnique recognises this exact text, spaces included; changing one means changing the
// other.
std::string ListeSecteur(TID Secteur)
{
    return "(Secteur = " + Entier(Secteur) + ")";
}

// Sectors 1 and 2 give "(Secteur = 1) or (Secteur = 2)". The terms are joined by "or" without
// outer parentheses, so the list must be wrapped before it is combined with "and". Without any
// sector the text is empty.
std::string ListeTousSecteur(data::TSQLRest& RestClient)
{
    std::string liste;
    for (const auto& secteur : RestClient.RetrieveList(data::TSQLSecteur::StaticClass(), {}, {}, "ID")) {
        liste += (liste.empty() ? "" : " or ") + ListeSecteur(secteur->ID);
    }
    return liste;
}

// Prepares a request that has never been generated: sgInvalide, as opposed to the obsolete status
// of one waiting to run. Nothing is written to the base, and Periode keeps its value.
void Initialise(data::TSQLParametreGeneration& Param, TID UtilisateurID, TID ExerciceID, TID SecteurID)
{
    Param.Utilisateur.value = UtilisateurID;
    Param.Exercice.value = ExerciceID;
    Param.Secteur.value = SecteurID;
    Param.Status = TStatusGeneration::sgInvalide;
    Param.DateDebut = {};
    Param.DateFin = {};
    Param.TypeGeneration = TTypeGeneration::tgTout;
    Param.geoOptions = foundation::TGEOptions{TGEOption::geoDateOp};
}

void DefautToutExercice(data::TSQLParametreGeneration& Param, data::TSQLRest& Client,
                        const data::TSQLExercices& Exercice)
{
    Param.DateDebut = Exercice.DebutExercice;
    Param.DateFin = Exercice.FinExercice;
    Param.Status = TStatusGeneration::sgObsolete;
    Param.TypeGeneration = TTypeGeneration::tgTout;
    Param.geoOptions = foundation::TGEOptions{TGEOption::geoDateOp};
    Param.Periode = foundation::TPeriodeGeneration::pgToutExercice;
    // A request without an ID is not in the base yet, so it is only changed in memory.
    if (Param.ID > 0) {
        Client.Update(Param);
    }
}

void InitResultatGeneration(data::TSQLParametreGeneration& Param,
                            const foundation::TCountNvErreur& CountError)
{
    Param.NiveauErreurGeneration = TNiveauErreur::neNone;
    // Goes from the worst level down and stops at the first one counted: no error, 2 warnings and
    // 5 informations give neWarning. With all three counts at zero the level stays neNone.
    for (const auto niveau :
         {TNiveauErreur::neError, TNiveauErreur::neWarning, TNiveauErreur::neInformation}) {
        if (CountError[niveau] > 0) {
            Param.NiveauErreurGeneration = niveau;
            return;
        }
    }
}

void InitMessageComplet(data::TSQLParametreGeneration& Param, const std::string& NomBase,
                        const std::string& UserName)
{
    // Starts with a space of its own, as in " du 01/01/2024 au 31/12/2024", so it can follow a
    // word directly.
    const std::string periode = Periode(Param);
    switch (Param.Status) {
    case TStatusGeneration::sgInvalide:
        Param.MessageComplet = "Les données comptables n'ont pas été générées";
        return;
    case TStatusGeneration::sgErreur:
        Param.MessageComplet = "Une erreur s'est produite : " + Param.ErrorMessage;
        return;
    case TStatusGeneration::sgObsolete:
        Param.MessageComplet = "Des modifications n'ont pas été prises en compte, il faut générer";
        return;
    case TStatusGeneration::sgEnCours:
        Param.MessageComplet =
            (Param.TypeGeneration == TTypeGeneration::tgCloture ? "Clôture en cours "
                                                                : "La génération est en cours ") +
            periode + " (" + std::to_string(Param.Progression) + "%)";
        return;
    default:
        break;
    }
    std::string texte =
        "Données générées" + periode +
        (Param.geoOptions.Contains(TGEOption::geoDateOp) ? " (Date d'opération)" : " (Date de valeur)") +
        "\r";
    switch (Param.TypeGeneration) {
    case TTypeGeneration::tgPointe:
        texte += "pour les lignes pointées";
        break;
    case TTypeGeneration::tgNonPointe:
        texte += "pour les lignes non pointées";
        break;
    case TTypeGeneration::tgTout:
        texte += "pour toutes les lignes";
        break;
    case TTypeGeneration::tgANouveaux:
        texte += "pour les 'à nouveaux'";
        break;
    // A closing adds no wording about the lines; the base name and the generation date follow at
    // once.
    case TTypeGeneration::tgCloture:
        break;
    }
    texte += " (" + NomBase + ")\r" +
             foundation::FormatDateTime("dd/mm/yyyy hh:nn:ss", Param.DateDeGeneration,
                                        foundation::FrenchFormatSettings()) +
             " pour " + UserName;
    Param.MessageComplet = texte;
}

// False also when the year does not exist, so a false answer does not prove that there is an open
// year.
bool ExerciceCloture(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest)
{
    data::TSQLExercices exercice;
    return Rest.Retrieve(Param.Exercice.value, exercice) && exercice.Cloturee;
}

// Relies on years being numbered one after the other: for 2024 it looks for ID 2025.
bool ExisteExerciceNPlus1(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest)
{
    data::TSQLExercices exercice;
    return Rest.Retrieve(Param.Exercice.value + 1, exercice);
}

bool EstUneBaseSectorisee(data::TSQLRest& FClient)
{
    // Only a base with exactly one sector row answers false.
    return FClient.RetrieveList(data::TSQLSecteur::StaticClass(), {}, {}, "ID").size() != 1;
}

std::string ListeComptesCerfa(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest)
{
    std::string liste;
    // Passing true limits the list to terminal accounts, and the empty prefix leaves the columns
    // bare because a single table is read. The numbers are joined as "101;164"; without a match
    // the text is empty.
    for (const auto& row : Rest.RetrieveList(data::TSQLPlanComptableOfficiel::StaticClass(),
                                             PlanComptableOfficielWhere(Param, true, {}) + " and cerfa=?",
                                             {foundation::Value(true)}, "Numero")) {
        liste +=
            (liste.empty() ? "" : ";") + static_cast<const data::TSQLPlanComptableOfficiel&>(*row).Numero;
    }
    return liste;
}

// Turns a set of flags into conditions joined by "and": year 2024 and sector 3 with wcExercice and
// wcSecteur give "(Exercice=2024) and (Secteur=3)". Prefix is used as it is, so it must bring its
// own dot ("P."), unlike in the functions built on Clause, which add it.
std::string GetWhereClause(const data::TSQLParametreGeneration& Param,
                           foundation::TContexteWhereClauseSet Params, const std::string& Prefix)
{
    using W = foundation::TContexteWhereClause;
    std::string texte;
    const auto terme = [&](const char* colonne, std::int64_t valeur) {
        texte += "(" + Prefix + colonne + "=" + Entier(valeur) + ") and ";
    };
    // The request's year wins when both year flags are set; the year before is used only without
    // wcExercice.
    if (Params.Contains(W::wcExercice)) {
        terme("Exercice", Param.Exercice.value);
    } else if (Params.Contains(W::wcExerciceNMoins1)) {
        terme("Exercice", Param.Exercice.value - 1);
    }
    // wcSecteur filters on any sector number, 0 and 1 included, while the two other flags add a
    // condition only above 1.
    if (Params.Contains(W::wcSecteur)) {
        terme("Secteur", Param.Secteur.value);
    } else if ((Params.Contains(W::wcSecteurDefaut) || Params.Contains(W::wcSecteurAll)) &&
               Param.Secteur.value > 1) {
        terme("Secteur", Param.Secteur.value);
    }
    if (Params.Contains(W::wcUtilisateur)) {
        terme("Utilisateur", Param.Utilisateur.value);
    }
    constexpr std::string_view kEt = " and ";
    // Each term ends with " and ", so the last one is cut off here. With no term at all the text
    // is empty, and the caller must not put it after a bare WHERE.
    if (texte.size() >= kEt.size()) {
        texte.resize(texte.size() - kEt.size());
    }
    return texte;
}

std::string GetEcritureWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix)
{
    const std::string exercice = Entier(Param.Exercice.value);
    // For opening balances the year and the journal code are enough: the period, the sector and
    // the pointed state of the request are ignored.
    if (Param.TypeGeneration == TTypeGeneration::tgANouveaux) {
        return Clause("(%exercice = ?)and (%Journal = ?)", Prefix,
                      {exercice, data::QuoteSqlText(foundation::CodesJournaux[6])});
    }
    const char* date = Param.geoOptions.Contains(TGEOption::geoDateVal) ? "DateValeur" : "DateOperation";
    // The end is exclusive and moved one day on, so entries with a time on the last day are kept:
    // a DateFin of 31/12/2024 gives a date before 2025-01-01.
    std::string texte =
        Clause("(%exercice = ?) and (%" + std::string(date) + " >= ?) and (%" + date + " < ?)", Prefix,
               {exercice, DateIso(Param.DateDebut), DateIso(foundation::IncDay(Param.DateFin))});
    // Sector 0, which SecteurUnique gives for a list of several sectors, adds no condition here,
    // and neither does sector 1.
    if (Param.Secteur.value > 1) {
        texte += Clause(" and (%secteur = ?)", Prefix, {Entier(Param.Secteur.value)});
    }
    // tgPointe asks for pointer = 1 and tgNonPointe for pointer = 0; the other types take both.
    if (Param.TypeGeneration == TTypeGeneration::tgPointe ||
        Param.TypeGeneration == TTypeGeneration::tgNonPointe) {
        texte += Clause(" and (%pointer = ?)", Prefix,
                        {Booleen(Param.TypeGeneration == TTypeGeneration::tgPointe)});
    }
    return texte;
}

std::string GetEcritureWhere(data::TSQLRest& Rest, TID ID, const std::string& Prefix)
{
    data::TSQLParametreGeneration param;
    if (!Rest.Retrieve(ID, param)) {
        throw EParametreGeneration("Demande de génération introuvable : " + Entier(ID),
                                   EParametreGeneration::kIntrouvable);
    }
    return GetEcritureWhere(param, Prefix);
}

std::string GetEcritureClotureeWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix)
{
    // The status is compared as the number of its enumerator, so reordering TStatusSaisie would
    // change which stored rows match.
    return Clause(
        "(%Exercice=?)and(%Status=?)", Prefix,
        {Entier(Param.Exercice.value), Entier(static_cast<int>(foundation::TStatusSaisie::statusCloturee))});
}

// Without CompteTerminal the condition covers all accounts of the year. The result is never empty,
// so callers can append " and ..." to it, as ListeComptesCerfa does.
std::string PlanComptableOfficielWhere(const data::TSQLParametreGeneration& Param, bool CompteTerminal,
                                       const std::string& Prefix)
{
    const std::string texte = Clause("(%Exercice=?)", Prefix, {Entier(Param.Exercice.value)});
    return CompteTerminal ? Clause("(%CompteTerminal=?) and ", Prefix, {Booleen(true)}) + texte : texte;
}

std::string PlanComptableOfficielUserWhere(const data::TSQLParametreGeneration& Param, bool CompteTerminal,
                                           const std::string& Prefix)
{
    // User and sector are compared exactly, with no exception for sectors 0 and 1 as in
    // GetEcritureWhere.
    const std::string texte =
        Clause("(%Exercice=?) and (%Utilisateur=?) and (%Secteur=?)", Prefix,
               {Entier(Param.Exercice.value), Entier(Param.Utilisateur.value), Entier(Param.Secteur.value)});
    return CompteTerminal ? Clause("(%CompteTerminal=?) and ", Prefix, {Booleen(true)}) + texte : texte;
}

// DecaleExo shifts the year: with 2024, -1 reads the history of 2023 and 0 that of 2024.
std::string GetPlanComptableOfficielHistoriqueWhere(const data::TSQLParametreGeneration& Param,
                                                    const std::string& Prefix, int DecaleExo)
{
    return Clause("(%Exercice=?) and (%Secteur=?)", Prefix,
                  {Entier(Param.Exercice.value + DecaleExo), Entier(Param.Secteur.value)});
}

std::string GetPlanComptableInterneWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                         const std::string& Prefix)
{
    const std::string texte = Clause("(%Exercice=?)", Prefix, {Entier(Param.Exercice.value)});
    return Comptable ? Clause("(%comptable=?) and ", Prefix, {Booleen(true)}) + texte : texte;
}

std::string GetPlanComptableInterneUserWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                             const std::string& Prefix)
{
    // The first part may end with "and" because GetPlanComptableInterneWhere always returns at
    // least the year condition.
    return Clause("(%Utilisateur=?) and (%Secteur=?) and ", Prefix,
                  {Entier(Param.Utilisateur.value), Entier(Param.Secteur.value)}) +
           GetPlanComptableInterneWhere(Param, Comptable, Prefix);
}

std::string GetPlanComptableInterneHistoriqueWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                                   const std::string& Prefix, int DecaleExo)
{
    // Both histories share the same year and sector condition, so a change to the official one
    // applies here too.
    const std::string texte = GetPlanComptableOfficielHistoriqueWhere(Param, Prefix, DecaleExo);
    return Comptable ? Clause("(%comptable=?) and ", Prefix, {Booleen(true)}) + texte : texte;
}

std::string PlanAnalytiqueWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix,
                                bool ForceEnGlobal)
{
    const std::string texte = Clause("(%Exercice=?)", Prefix, {Entier(Param.Exercice.value)});
    // In global mode only the year counts; otherwise the user and the sector of the request must
    // match as well.
    if (ForceEnGlobal) {
        return texte;
    }
    return Clause("(%Utilisateur=?) AND (%Secteur=?) AND ", Prefix,
                  {Entier(Param.Utilisateur.value), Entier(Param.Secteur.value)}) +
           texte;
}

// Keeps the budgets of the year for every sector but 1, whatever sector the request names.
std::string FiltreBudgetSectoriseSecteur1(const data::TSQLParametreGeneration& Param)
{
    return "(Exercice = " + Entier(Param.Exercice.value) + ") AND (Secteur<>1)";
}

} // namespace ardela::accounting
