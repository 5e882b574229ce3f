/*
 * Times nested procedures and writes their starts, steps and ends to the log, after measuring how
 * the network answers. Init clears the stack, pings the configured hosts and opens the first
 * block; Debut and Fin then open and close blocks in pairs, and AddEtape ends a step of the
 * innermost one. fPileCourant is the index of that innermost block in fPile, so the two must
 * change together.
 */
#include "foundation/log/ardela_analyse.h"

#include "foundation/core/value.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/process_util.h"
#include "foundation/text/regex.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <charconv>

namespace ardela::foundation {

namespace {

std::string Indentation(int level)
{
    return std::string(static_cast<std::size_t>(3 * level), ' ');
}

std::int64_t Milliseconds(std::chrono::system_clock::duration elapsed)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

} // namespace

// TestPing checks this before a name becomes an argument of a command: a leading dash would be
// read as an option. The colon admits IPv6 addresses.
bool EstNomHoteValide(const std::string& host)
{
    if (host.empty() || host.size() > 253 || host[0] == '-') {
        return false;
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == ':';
    });
}

// Gives whole milliseconds, or -1 when the command fails or its output holds no time. Both
// "time=12.4 ms" and "time<1 ms" match.
int SystemNetworkProbe::Ping(const std::string& host)
{
    std::string output;
    if (ExecuteProgrammeSortie("ping", {"-c", "1", "-W", "1", "-n", host}, output) != 0) {
        return -1;
    }
    static const Regex time(R"(time[=<]([0-9.]+) ?ms)");
    const auto match = time.Search(output);
    if (!match) {
        return -1;
    }
    // from_chars reads "12.4" whatever the process locale (the window layer sets the user's).
    const std::string_view milliseconds = match->Groups[1];
    double value = 0;
    if (std::from_chars(milliseconds.data(), milliseconds.data() + milliseconds.size(), value).ec !=
        std::errc()) {
        return -1;
    }
    // Rounds to the nearest: 12.4 gives 12, 12.5 gives 13.
    return static_cast<int>(value + 0.5);
}

std::string SystemNetworkProbe::TraceRoute(const std::string& host)
{
    std::string output;
    // Any exit code from 0 up is accepted, so a route that stops short is still reported; a
    // negative result moves on to the next tool.
    if (ExecuteProgrammeSortie("traceroute", {"-n", "-w", "1", "-q", "1", host}, output) >= 0) {
        return output;
    }
    if (ExecuteProgrammeSortie("tracepath", {"-n", host}, output) >= 0) {
        return output;
    }
    return "traceroute indisponible";
}

TArdelaAnalyse::TArdelaAnalyse() : sonde_(std::make_shared<SystemNetworkProbe>()) {}

TArdelaAnalyse& TArdelaAnalyse::Instance()
{
    static TArdelaAnalyse analyse;
    return analyse;
}

void TArdelaAnalyse::SetHotesPing(std::string serveur, std::string reference)
{
    hoteServeur_ = std::move(serveur);
    hoteReference_ = std::move(reference);
}

// The probe must not be null: TestPing calls through it without a check.
void TArdelaAnalyse::SetSonde(std::shared_ptr<INetworkProbe> sonde)
{
    sonde_ = std::move(sonde);
}

// force stands in for the debug mode but not for the log manager: without one, Ecrit drops the
// line.
bool TArdelaAnalyse::Actif(bool force) const
{
    const TArdelaLogManager* log = TArdelaLogManager::Instance();
    return force || (log != nullptr && log->ModeDebugAvance());
}

void TArdelaAnalyse::Ecrit(const std::string& line)
{
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        log->Log(TSynLogInfo::sllCustom1, line);
    }
}

std::chrono::system_clock::time_point TArdelaAnalyse::Maintenant()
{
    const TArdelaLogManager* log = TArdelaLogManager::Instance();
    return log != nullptr ? log->Now() : std::chrono::system_clock::now();
}

void TArdelaAnalyse::Init(const std::string& aNomProcedure, bool force)
{
    if (!Actif(force)) {
        return;
    }
    if (fPileCourant > 0) {
        Ecrit(
            "ERREUR : Appel de TArdelaAnalyse.Init alors qu'une analyse est dejà en cours (ancienne analyse "
            "interrompue)");
    }
    fPile.clear();
    for (const std::string& host : {hoteServeur_, hoteReference_}) {
        if (!host.empty()) {
            // The 100 pings run one after another, each waiting up to a second with the default
            // probe, so a silent host holds Init for a long time. They come before Debut reads the
            // clock and so stay out of the measured durations.
            TestPing(host, 100);
        }
    }
    fPileCourant = -1;
    Debut(aNomProcedure, force);
}

void TArdelaAnalyse::Debut(const std::string& aNomProcedure, bool force)
{
    if (!Actif(force)) {
        return;
    }
    // At most kTaillePile blocks can be open; past that neither the stack nor the index moves.
    if (fPileCourant + 1 >= kTaillePile) {
        Ecrit("ERREUR dans la gestion TArdelaAnalyse.Enter : Trop appels imbriqués");
        return;
    }
    ++fPileCourant;
    fPile.push_back(std::make_unique<TArdelaObjetAnalyse>(aNomProcedure, Maintenant()));
    Ecrit(Indentation(fPileCourant) + "Debut de la procédure " + aNomProcedure);
}

void TArdelaAnalyse::AddEtape(const std::string& info)
{
    if (!Actif(false)) {
        return;
    }
    if (fPileCourant < 0) {
        Ecrit("Erreur de logique : appel de \"AddEtape sur bloc non initialisé " + info);
        return;
    }
    TArdelaObjetAnalyse& current = *fPile.back();
    // Read once and used twice, so the next step starts exactly where this one ends.
    const auto now = Maintenant();
    Ecrit(Indentation(fPileCourant + 1) + current.NomProcedure + " - Fin de l'étape " +
          std::to_string(current.Etape) + "  \"" + info +
          "\"  Durée=" + std::to_string(Milliseconds(now - current.HeureDebutEtape)) + "ms");
    ++current.Etape;
    current.HeureDebutEtape = now;
}

void TArdelaAnalyse::Fin(const std::string& aNomProcedure, bool force)
{
    if (!Actif(force) || fPileCourant < 0) {
        return;
    }
    const TArdelaObjetAnalyse& current = *fPile.back();
    // A name that differs, case aside, is logged, yet the innermost block is closed all the same.
    if (Majuscule(current.NomProcedure) != Majuscule(aNomProcedure)) {
        Ecrit("ERREUR dans la gestion TArdelaAnalyse.Exit procedure courante " + current.NomProcedure +
              " appel avec " + aNomProcedure);
    }
    // Measured from the block's start, not from its last step. This must come before pop_back,
    // which destroys the object that current refers to.
    Ecrit(Indentation(fPileCourant) + "Fin de la procédure " + aNomProcedure +
          "  \"  Durée=" + std::to_string(Milliseconds(Maintenant() - current.HeureDebut)) + "ms");
    fPile.pop_back();
    --fPileCourant;
}

void TArdelaAnalyse::TestPing(const std::string& ip, int nbTest)
{
    if (!EstNomHoteValide(ip)) {
        Ecrit("PING : nom de serveur refusé \"" + ip + "\"");
        return;
    }
    // These starting values stay in the report when no ping is answered. Results of 10, -1 and 14
    // give Min 10, Max 14, one error and an average of 24 / 2 = 12.
    int minimum = 999;
    int maximum = -1;
    std::int64_t total = 0;
    int errors = 0;
    for (int i = 0; i < nbTest; ++i) {
        const int time = sonde_->Ping(ip);
        if (time < 0) {
            ++errors;
            continue;
        }
        minimum = std::min(minimum, time);
        maximum = std::max(maximum, time);
        total += time;
    }
    const int successes = nbTest - errors;
    Ecrit("TRACEROUTE : vers le serveur \"" + ip + "\" : " + sonde_->TraceRoute(ip));
    Ecrit("PING : vers le serveur \"" + ip + "\"");
    Ecrit("   Min : " + std::to_string(minimum) + "ms");
    Ecrit("   Max : " + std::to_string(maximum) + "ms");
    // With no ping answered there is no average: -1, like a failed ping.
    const double average = successes > 0 ? static_cast<double>(total) / successes : -1.0;
    Ecrit("   Moy : " + Value(average).ToText() + "ms");
    Ecrit("   Nombre erreurs : " + std::to_string(errors));
}

} // namespace ardela::foundation
