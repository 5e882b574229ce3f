#pragma once

#include "foundation/core/var_args.h"
#include "foundation/log/log_config.h"
#include "foundation/log/log_file.h"
#include "foundation/log/log_levels.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The one log of the process: levelled lines of every thread in one rotating file.
namespace ardela::foundation {

class TArdelaLogManager;

// Writes the leave line of a traced scope when it ends.
class TLogScope {
public:
    TLogScope(TArdelaLogManager* log, std::string name);
    ~TLogScope();
    TLogScope(const TLogScope&) = delete;
    TLogScope& operator=(const TLogScope&) = delete;

private:
    TArdelaLogManager* log_;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

// Checks that a program file comes from the maker before it is started.
using SignatureCheck = std::function<bool(const std::string& programFile)>;

// How the log runs; tests inject the clock and a small rotation size.
struct TLogOptions {
    LogClock clock;           // the time of the lines, of rotation and of archiving
    std::string computerName; // empty: GetNomOrdinateur
    std::uint64_t rotateFileSize = 20u * 1024 * 1024;
    bool autoFlush = true; // flush every second from a thread of its own
};

class TArdelaLogManager {
public:
    // The start-up entry: reads (or writes) DossierConfig + "config.json" and creates the log.
    // Never raises: a failure is written on the standard error and the program runs on.
    static void CreateAuto(bool isChezClient, const std::string& dossierConfig, TLogOptions options = {});
    static void CreateAvecConfig(TLogConfig logConfig, TLogOptions options = {});
    // The manager, nullptr until created.
    static TArdelaLogManager* Instance();
    // Ends the log (program end and tests): flushes, sends the logs when asked, frees it.
    static void Libere();

    ~TArdelaLogManager();
    TArdelaLogManager(const TArdelaLogManager&) = delete;
    TArdelaLogManager& operator=(const TArdelaLogManager&) = delete;

    // Writes a line when its level is in the level set; "%" in the format stands for the next
    // argument. Secrets (password, hash, key and the like) are masked before they reach the file.
    void Log(TSynLogInfo level, const std::string& text);
    void Log(TSynLogInfo level, const std::string& format, const TArrayVarRec& args);
    [[nodiscard]] TLogScope Enter(const std::string& name);
    void Flush();

    bool EnvoiLogByEmail() const { return fActiveEnvoiLogByEmail; }
    void SetEnvoiLogByEmail(bool value) { fActiveEnvoiLogByEmail = value; }
    bool ModeDebugAvance() const { return fModeDebugAvance; }
    void SetModeDebugAvance(bool value);
    const std::string& EmailUtilisateurCourant() const { return fEmailUtilisateurCourant; }
    void SetEmailUtilisateurCourant(const std::string& value) { fEmailUtilisateurCourant = value; }
    const std::string& CheminFichierLog() const { return file_->FileName(); }
    const std::string& DestinationPath() const { return config_.LogPath; }
    const std::string& ArchivePath() const { return config_.LogArchivePath; }
    TSynLogInfos Level() const { return level_.load(); }
    std::chrono::system_clock::time_point Now() const { return options_.clock(); }

    // Shows the error to the user and writes it at sllException.
    void LogActionErreur(const std::string& nomProc, const std::string& mess);
    void LogActionErreur(const std::string& nomProc, const std::exception& e);
    // `mess` with "%" standing for the milliseconds since `debut`, at sllInfo.
    void LogDuree(std::chrono::system_clock::time_point debut, const std::string& mess);
    std::string InfoDebug();
    void SendInfoService() {}
    // Starts the log-sending program at program end when asked, after its signature check.
    // Returns whether it was started; a refusal is written with its reason.
    bool EnvoiLog();
    static void SetVerificationSignature(SignatureCheck check);

private:
    TArdelaLogManager(TLogConfig config, TLogOptions options);
    void CommonCreate();
    void FlushLoop();

    struct Flusher;
    TLogConfig config_;
    TLogOptions options_;
    std::atomic<TSynLogInfos> level_; // read by every thread that logs
    std::unique_ptr<TLogFile> file_;
    std::unique_ptr<Flusher> flusher_;
    bool fActiveEnvoiLogByEmail = false;
    bool fModeDebugAvance = false;
    std::string fEmailUtilisateurCourant;
};

// The routines of the log: each does nothing while there is no manager.
void LogInitialisationUnite(const std::string& nomUnite);
void LogFinalisationUnite(const std::string& nomUnite);
void LogDebug(const std::string& format, const TArrayVarRec& args = {});
void LogDeconnexionServeur(const std::string& protocole, const std::string& serveur,
                           const std::string& utilisateur, int port);

// The text with the values of secrets masked: what follows a password, hash, key, token or
// secret name ("Password=…", "\"hash\":\"…\"", "clé : …") becomes "***".
std::string MasqueSecrets(const std::string& text);

} // namespace ardela::foundation
