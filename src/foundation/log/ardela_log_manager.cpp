/*
 * Runs the one log of the process: a line passes the level test, gets a time, a thread tag and a
 * level tag, has its secrets masked, and goes to the rotating file. Creation and release are
 * serialized by one mutex, while logging threads reach the manager through an atomic pointer
 * without taking it. CreateAuto settles the configuration and hands it to CreateAvecConfig; Libere
 * undoes both. Scopes returned by Enter write a line on entry and another with the elapsed time on
 * exit. A thread of its own may flush the file about once a second.
 */
#include "foundation/log/ardela_log_manager.h"

#include "foundation/core/local_time.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

// Serializes creation and release only. Instance() does not take it, so code that already holds it
// can still log.
std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Owns the manager, while `current` is the pointer that other threads read. Both change together
// under CreationMutex.
std::unique_ptr<TArdelaLogManager>& TheInstance()
{
    static std::unique_ptr<TArdelaLogManager> instance;
    return instance;
}

// Set only once the manager is fully constructed and cleared before it is destroyed, so Instance()
// yields either nullptr or a complete object.
std::atomic<TArdelaLogManager*> current{nullptr};

// Kept outside the manager, so a check can be installed before the log exists and stays in place
// after Libere.
SignatureCheck& TheSignatureCheck()
{
    static SignatureCheck check;
    return check;
}

// A short tag of the calling thread: 1 for the first thread that logs, then 2, 3…
int ThreadTag()
{
    static std::atomic<int> next{1};
    // The shared counter is incremented once per thread, at that thread's first call; later calls
    // return the stored tag.
    thread_local const int tag = next++;
    return tag;
}

// The table is indexed by LevelIndex, so its entries must stay in the order of the levels. An
// entry left out at the end would be a null pointer.
const char* LevelTag(TSynLogInfo level)
{
    static constexpr const char* kTags[kLogLevelCount] = {
        "",    "info",  "debug", "trace", "warn",  " ERROR", "  +",    "  -",   "OSERR", "  EXC", "EXCOS",
        "mem", "stack", "fail",  "SQL",   "cache", "res",    "DB",     "http",  "clnt",  "srvr",  "call",
        "ret", "auth",  "cust1", "cust2", "cust3", "cust4",  "newrun", "dddER", "dddIN", "mon",
    };
    return kTags[LevelIndex(level)];
}

std::string TimeStamp(std::chrono::system_clock::time_point when)
{
    return FormatHeureLocale("yyyymmdd hhnnsszzz", when);
}

std::string FileStamp(std::chrono::system_clock::time_point when)
{
    return FormatHeureLocale("yyyymmdd_hhnnss", when);
}

// The log facility's own placeholders: each "%" takes the next argument.
std::string FormatPercent(const std::string& format, const TArrayVarRec& args)
{
    // Only the format is scanned, so a "%" inside an argument stays as it is. A "%" with no
    // argument left is kept literally, and surplus arguments are dropped: "% of %" with the one
    // argument 3 gives "3 of %".
    std::string text;
    std::size_t next = 0;
    for (char c : format) {
        if (c != '%' || next >= args.size()) {
            text += c;
            continue;
        }
        text += args[next++].ToText();
    }
    return text;
}

// Makes a text usable as one part of a file name: "PC 1/a" becomes "PC_1_a". The cast to unsigned
// char keeps the bytes of accented UTF-8 letters, which would compare as negative where char is
// signed and be replaced.
std::string SafeFilePart(std::string text)
{
    for (char& c : text) {
        if (c == '/' || static_cast<unsigned char>(c) <= 32) {
            c = '_';
        }
    }
    return text;
}

std::string ProgramName()
{
    const std::string name = fs::path(CheminProgramme()).stem().string();
    return name.empty() ? "ardela" : name;
}

// The secret mask is a scanner rather than a regular expression, so that a line costs a few
// passes. A value follows ":" or "=" (blanks around it allowed) after a secret's name, which may
// be closed by a quote. A name is any of these, in any ASCII case, wherever it ends
// ("ConnectionKey", "bypass"), or a word that holds "hash" ("HashPassword"). "Session" counts
// only as a quoted member name (the token of the login answer), "Authorization" keeps its
// scheme and loses the rest of its line. The password of "user:pass@host" goes too.
constexpr std::string_view kSecretNames[] = {
    "pass",       "password", "passwd", "pwd",   "mot de passe", "motde passe", "mot depasse",
    "motdepasse", "cle",      "clé",    "token", "secret",       "key",
};

enum class SecretName {
    None,
    Value,         // the value that follows
    Authorization, // a header: the scheme stays, the credentials go to the end of the line
};

// Line ends count as blanks here. Code that must stay on its line has to test IsLineEnd as well.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool EndsWithName(std::string_view before, std::string_view name)
{
    return before.size() >= name.size() && SameText(before.substr(before.size() - name.size()), name);
}

// Decides from the text before a separator, already stripped of blanks and of a closing quote,
// whether a secret's value follows. `quotedName` tells whether that quote was there, which is what
// lets "session" count.
SecretName SecretNameBefore(std::string_view before, bool quotedName)
{
    if (EndsWithName(before, "authorization")) {
        return SecretName::Authorization;
    }
    if (quotedName && EndsWithName(before, "session")) {
        return SecretName::Value;
    }
    for (const std::string_view name : kSecretNames) {
        if (EndsWithName(before, name)) {
            return SecretName::Value;
        }
    }
    // Steps back to the start of the last word, then looks for "hash" at every position in it.
    // "hash_md5" is found at its first letter, although it ends with none of the listed names.
    std::size_t word = before.size();
    while (word > 0 && IsWordChar(before[word - 1])) {
        --word;
    }
    for (std::size_t at = word; at + 4 <= before.size(); ++at) {
        if (SameText(before.substr(at, 4), "hash")) {
            return SecretName::Value;
        }
    }
    return SecretName::None;
}

// Each form gets a pass of its own over the whole text, as MasqueSecrets shows.
enum class ValueForm {
    Quoted, // "…" or '…', masked as "***" or '***'
    Bare,   // up to a blank, ",", ";", "&" or a double quote, masked as ***
};

// The end of a quoted value that starts at `start`: after its closing quote, a backslash or a
// doubled quote escaping one inside; a value never closed runs to the end of the text.
std::size_t QuotedEnd(std::string_view text, std::size_t start)
{
    const char quote = text[start];
    for (std::size_t at = start + 1; at < text.size(); ++at) {
        // Skips the escaped character, so that a backslash followed by a quote does not end the
        // value.
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == quote) {
            // A doubled quote belongs to the value: 'it''s' is one value, closed by its last
            // quote.
            if (at + 1 < text.size() && text[at + 1] == quote) {
                ++at;
                continue;
            }
            return at + 1;
        }
    }
    return text.size();
}

// The part of the value at `start` to mask, or an empty range when none of that form starts
// there.
struct Range {
    std::size_t begin;
    std::size_t end;
};
// An empty range has begin equal to end, and MaskValues then leaves the text alone. The form
// limits what may match, and the name only changes how far a bare value reaches.
Range ValueAt(std::string_view text, std::size_t start, ValueForm form, SecretName name)
{
    const Range none{start, start};
    if (start >= text.size()) {
        return none;
    }
    if (form == ValueForm::Quoted) {
        return IsQuote(text[start]) ? Range{start, QuotedEnd(text, start)} : none;
    }
    if (IsQuote(text[start])) {
        return none; // masked by the quoted pass
    }
    // "Bearer abc" keeps "Bearer " and masks "abc". When no second word follows the scheme, the
    // single word may be the credential itself, so masking begins at `start`.
    if (name == SecretName::Authorization) {
        std::size_t scheme = start;
        while (scheme < text.size() && IsWordChar(text[scheme])) {
            ++scheme;
        }
        std::size_t credentials = scheme;
        while (credentials < text.size() && IsBlank(text[credentials]) && !IsLineEnd(text[credentials])) {
            ++credentials;
        }
        const std::size_t begin = credentials > scheme && credentials < text.size() ? credentials : start;
        std::size_t end = begin;
        while (end < text.size() && !IsLineEnd(text[end])) {
            ++end;
        }
        return {begin, end};
    }
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end]) &&
           std::string_view(",;&\"").find(text[end]) == std::string_view::npos) {
        ++end;
    }
    return {start, end};
}

// Masks the values of the one form, left to right; a name is looked for only after the last
// masked value, so that a masked value never names the next one.
std::string MaskValues(const std::string& text, ValueForm form)
{
    // `copied` is the end of the text already moved to `masked`. A separator that is passed over
    // leaves it unchanged, and the pending text is appended with the next masked value or at the
    // end.
    std::string masked;
    std::size_t copied = 0;
    for (std::size_t separator = text.find_first_of(":="); separator != std::string::npos;
         separator = text.find_first_of(":=", separator + 1)) {
        std::string_view before = std::string_view(text).substr(copied, separator - copied);
        while (!before.empty() && IsBlank(before.back())) {
            before.remove_suffix(1);
        }
        // In a JSON member the name is closed by a quote before the colon. It is removed so that
        // the name can match, but remembered for the "session" case.
        const bool quotedName = !before.empty() && IsQuote(before.back());
        if (quotedName) {
            before.remove_suffix(1);
        }
        const SecretName name = SecretNameBefore(before, quotedName);
        if (name == SecretName::None) {
            continue;
        }
        std::size_t start = separator + 1;
        while (start < text.size() && IsBlank(text[start])) {
            ++start;
        }
        const Range value = ValueAt(text, start, form, name);
        if (value.end == value.begin) {
            continue;
        }
        masked.append(text, copied, value.begin - copied);
        if (form == ValueForm::Quoted) {
            const char quote = text[value.begin];
            // The length test keeps a lone opening quote at the end of the text from counting as
            // its own closing quote.
            const bool closed = value.end - value.begin >= 2 && text[value.end - 1] == quote;
            masked += std::string(1, quote) + "***" + (closed ? std::string(1, quote) : std::string());
        } else {
            masked += "***";
        }
        copied = value.end;
        // The loop resumes at separator + 1, which is value.end, so a ":" or "=" inside the masked
        // value is not examined.
        separator = value.end - 1;
    }
    // A masked value ends after at least one separator, so zero here means that nothing was masked
    // and the text can be returned as it came.
    if (copied == 0) {
        return text;
    }
    return masked.append(text, copied);
}

// "user:pass@host": in a run of text without blanks or quotes, what lies between the first ":"
// after the scheme and the last "@" (a password may hold "@", a host name never does).
std::string MaskUserInfo(const std::string& text)
{
    std::string masked;
    std::size_t copied = 0;
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        std::size_t runEnd = at;
        while (runEnd < text.size() && !IsBlank(text[runEnd]) && !IsQuote(text[runEnd])) {
            ++runEnd;
        }
        const std::size_t lastAt = text.rfind('@', runEnd - 1);
        std::size_t runStart = at;
        while (runStart > copied && !IsBlank(text[runStart - 1]) && !IsQuote(text[runStart - 1])) {
            --runStart;
        }
        const std::string_view run = std::string_view(text).substr(runStart, lastAt - runStart);
        const std::size_t scheme = run.find("://");
        const std::size_t user = scheme == std::string_view::npos ? 0 : scheme + 3;
        const std::size_t colon = run.find(':', user);
        at = lastAt;
        // Leaves the run alone when there is no colon, when nothing follows it, or when a "/"
        // comes first, since the colon is then part of a path. With no "/", find returns npos,
        // which is not below any colon position.
        if (colon == std::string_view::npos || colon + 1 == run.size() || run.find('/', user) < colon) {
            continue;
        }
        masked.append(text, copied, runStart + colon + 1 - copied);
        masked += "***";
        copied = lastAt;
    }
    if (copied == 0) {
        return text;
    }
    return masked.append(text, copied);
}

} // namespace

// The quoted pass comes first and replaces whole quoted values, including any separators within
// them; the bare pass then skips whatever starts with a quote. {"hash":"ab","port":5} becomes
// {"hash":"***","port":5}. User information in addresses is handled last.
std::string MasqueSecrets(const std::string& text)
{
    return MaskUserInfo(MaskValues(MaskValues(text, ValueForm::Quoted), ValueForm::Bare));
}

// Defined here so that the header needs only a forward declaration. The mutex guards `stop` and is
// held by the thread except while it waits.
struct TArdelaLogManager::Flusher {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

// Keeps a plain pointer to the log, so the manager must outlive the scope. The steady clock keeps
// the duration independent of changes to the system time. With a null log both ends do nothing.
TLogScope::TLogScope(TArdelaLogManager* log, std::string name)
    : log_(log), name_(std::move(name)), start_(std::chrono::steady_clock::now())
{
    if (log_ != nullptr) {
        log_->Log(TSynLogInfo::sllEnter, name_);
    }
}

TLogScope::~TLogScope()
{
    if (log_ == nullptr) {
        return;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count();
    log_->Log(TSynLogInfo::sllLeave, name_ + " (" + std::to_string(elapsed) + " ms)");
}

// The level is read from config_, not from the parameter, which has been moved from by then. This
// relies on config_ being declared before level_.
TArdelaLogManager::TArdelaLogManager(TLogConfig config, TLogOptions options)
    : config_(std::move(config)), options_(std::move(options)), level_(config_.LogLevel)
{
    // The clock must be in place before archiving and before the file name is built, as both call
    // it.
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::system_clock::now(); };
    }
    if (options_.computerName.empty()) {
        options_.computerName = GetNomOrdinateur();
    }
    TLogFile::ArchiveOldFiles(config_.LogPath, config_.LogArchivePath, 4, options_.clock());
    TLogFile::Settings settings;
    settings.destinationPath = config_.LogPath;
    settings.archivePath = config_.LogArchivePath;
    // Gives names such as "ardela_PC1_20240305_143007_4312". The process id separates two programs
    // started within the same second.
    settings.baseName = ProgramName() + "_" + SafeFilePart(options_.computerName) + "_" +
                        FileStamp(options_.clock()) + "_" + std::to_string(::getpid());
    settings.rotateFileSize = options_.rotateFileSize;
    file_ = std::make_unique<TLogFile>(std::move(settings));
    // Started last because FlushLoop uses file_ and flusher_ at once.
    if (options_.autoFlush) {
        flusher_ = std::make_unique<Flusher>();
        flusher_->thread = std::thread([this] { FlushLoop(); });
    }
}

TArdelaLogManager::~TArdelaLogManager()
{
    if (flusher_) {
        {
            // Setting the flag under the mutex means the thread either sees it at its next test or
            // is already waiting and receives the notification. The join has to come before the
            // members go, since destroying a joinable std::thread ends the program.
            std::lock_guard lock(flusher_->mutex);
            flusher_->stop = true;
        }
        flusher_->wake.notify_all();
        flusher_->thread.join();
    }
    file_->Flush();
}

void TArdelaLogManager::FlushLoop()
{
    std::unique_lock lock(flusher_->mutex);
    while (!flusher_->stop) {
        // Releases the mutex for up to one second. An early or spurious wake only costs one more
        // flush, and the stop flag is tested again afterwards.
        flusher_->wake.wait_for(lock, std::chrono::seconds(1));
        file_->Flush();
    }
}

void TArdelaLogManager::CreateAuto(bool isChezClient, const std::string& dossierConfig, TLogOptions options)
{
    try {
        if (Instance() != nullptr) {
            return;
        }
        const std::string dossier =
            AvecSeparateurFinal(dossierConfig.empty() ? DossierParentUserData() : dossierConfig);
        TLogConfig config;
        // Defaults go in first because LoadFromFile changes only the members it finds.
        config.DefaultValue();
        const std::string fileName = dossier + "config.json";
        if (fs::exists(fileName)) {
            config.LoadFromFile(fileName);
        } else {
            config.LogPath = dossier + "Log/";
            config.LogArchivePath = config.LogPath + "archive/";
            config.LogLevel = isChezClient ? kClientDefaultLevels : kServerDefaultLevels;
            config.EchoToConsole = 0;
            config.SaveToFile(isChezClient ? fileName : dossier + "Config.json");
        }
        // Console echo is off whatever the file says.
        config.EchoToConsole = 0;
        CreateAvecConfig(std::move(config), std::move(options));
    } catch (const std::exception& e) {
        std::cerr << "TArdelaLogManager.CreateAuto : " << e.what() << '\n';
    }
}

// Only the first call creates the log; a later one leaves the existing manager unchanged, drops
// its own configuration and writes an error line. If construction throws, `current` stays null and
// the log routines keep doing nothing.
void TArdelaLogManager::CreateAvecConfig(TLogConfig logConfig, TLogOptions options)
{
    try {
        std::lock_guard lock(CreationMutex());
        if (TArdelaLogManager* existing = Instance()) {
            const TLogScope scope = existing->Enter("TArdelaLogManager.CreateAvecConfig");
            existing->Log(TSynLogInfo::sllError,
                          "TArdelaLogManager.CreateAvecConfig : Appelé plusieurs fois");
            return;
        }
        // Must precede construction: it makes the paths absolute and creates the folders that the
        // log file uses.
        logConfig.CheckCheminlog(DossierParentUserData());
        TheInstance().reset(new TArdelaLogManager(std::move(logConfig), std::move(options)));
        current = TheInstance().get();
        const TLogScope scope = current.load()->Enter("TArdelaLogManager.CreateAvecConfig");
        current.load()->CommonCreate();
    } catch (const std::exception& e) {
        std::cerr << "TArdelaLogManager.CreateAvecConfig : " << e.what() << '\n';
    }
}

void TArdelaLogManager::CommonCreate()
{
    SendInfoService();
    if (!DossierParentUserData().empty()) {
        ::rmdir((DossierParentUserData() + "log").c_str()); // an empty folder of older runs only
    }
    SetDossierLog(config_.LogPath);
}

TArdelaLogManager* TArdelaLogManager::Instance()
{
    return current.load();
}

// The sending step and the closing lines need a live manager, so they run before `current` is
// cleared. The pointer is cleared before the object is freed, and the destructor stops the flush
// thread and writes what is left.
void TArdelaLogManager::Libere()
{
    std::lock_guard lock(CreationMutex());
    TArdelaLogManager* manager = current.load();
    if (manager == nullptr) {
        return;
    }
    LogFinalisationUnite("Debug");
    manager->EnvoiLog();
    LogFinalisationUnite("Debug");
    current = nullptr;
    TheInstance().reset();
}

void TArdelaLogManager::SetModeDebugAvance(bool value)
{
    fModeDebugAvance = value;
    if (value) {
        fActiveEnvoiLogByEmail = true;
        level_ |= LevelBit(TSynLogInfo::sllCustom1); // the timing analysis is what this mode is for
    }
}

void TArdelaLogManager::Log(TSynLogInfo level, const std::string& text)
{
    // Tested first so that a disabled level costs no time stamp, masking or file access.
    if ((level_.load() & LevelBit(level)) == 0) {
        return;
    }
    // A line looks like "20240305 143007123 T01 info text". Masking works on the finished text, so
    // a secret passed as an argument is still recognised by the name in the format, as in
    // "password=%".
    file_->AddLine(TimeStamp(options_.clock()) + " T" + (ThreadTag() < 10 ? "0" : "") +
                   std::to_string(ThreadTag()) + " " + LevelTag(level) + " " + MasqueSecrets(text));
}

void TArdelaLogManager::Log(TSynLogInfo level, const std::string& format, const TArrayVarRec& args)
{
    // Tests the level before formatting, so that disabled lines do not convert their arguments to
    // text.
    if ((level_.load() & LevelBit(level)) != 0) {
        Log(level, FormatPercent(format, args));
    }
}

TLogScope TArdelaLogManager::Enter(const std::string& name)
{
    return TLogScope(this, name);
}

void TArdelaLogManager::Flush()
{
    file_->Flush();
}

void TArdelaLogManager::LogActionErreur(const std::string& nomProc, const std::string& mess)
{
    const std::string line = "Erreur :\"" + mess + "\" (" + nomProc + ")";
    Interaction().ShowMessage(line + "\r" + "Si besoin contactez l'assistance en indiquant ce message" +
                              "\r" + "Merci");
    Log(TSynLogInfo::sllException, line);
}

void TArdelaLogManager::LogActionErreur(const std::string& nomProc, const std::exception& e)
{
    LogActionErreur(nomProc, e.what());
}

void TArdelaLogManager::LogDuree(std::chrono::system_clock::time_point debut, const std::string& mess)
{
    // `debut` should come from Now(), so that both times are read from the same clock, injected or
    // not. After 1500 ms, "Import : %" is written as "Import : 1500"; a text without "%" loses the
    // duration.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - debut).count();
    Log(TSynLogInfo::sllInfo, mess, {static_cast<std::int64_t>(millis)});
}

std::string TArdelaLogManager::InfoDebug()
{
    std::string levels;
    int count = 0;
    for (int level = 0; level < kLogLevelCount; ++level) {
        if ((Level() & LevelBit(static_cast<TSynLogInfo>(level))) == 0) {
            continue;
        }
        if (count > 0) {
            levels += ", ";
        }
        // Starts a new indented row before the first level and after every ten, at counts 0, 10,
        // 20 and 30.
        if (count % 10 == 0) {
            levels += "\r" + std::string(10, ' ');
        }
        levels += LevelName(static_cast<TSynLogInfo>(level));
        ++count;
    }
    std::string text = "**** INFO LOG *****\r  Chemin du fichier log : " + config_.LogPath + "\r" +
                       "  Nom du fichier log : " + fs::path(CheminFichierLog()).filename().string() + "\r" +
                       "  Level : " + levels + "\r\r" + ProgramName() + " " + TCommonArDeLa::VersionSoft() +
                       " (pid " + std::to_string(::getpid()) + ") sur " + options_.computerName;
    Log(TSynLogInfo::sllInfo, text);
    Flush();
    return text;
}

void TArdelaLogManager::SetVerificationSignature(SignatureCheck check)
{
    TheSignatureCheck() = std::move(check);
}

// Passes its conditions in order, and each failed one after the first writes its reason and
// returns false. With no signature check installed, nothing is started.
bool TArdelaLogManager::EnvoiLog()
{
    if (!fActiveEnvoiLogByEmail && !fModeDebugAvance) {
        return false;
    }
    const std::string program = DossierProgramme() + "EnvoiLogDebug";
    const auto refuse = [this](const std::string& reason) {
        level_ |= LevelBit(TSynLogInfo::sllError); // a refusal is always written
        Log(TSynLogInfo::sllError, "Envoi du journal refusé : " + reason);
        Flush();
        return false;
    };
    if (!TheSignatureCheck()) {
        return refuse("la signature du programme d'envoi ne peut pas être vérifiée");
    }
    if (!fs::exists(program)) {
        return refuse("programme d'envoi absent (" + program + ")");
    }
    if (!TheSignatureCheck()(program)) {
        return refuse("signature du programme d'envoi invalide (" + program + ")");
    }
    // The sending program reads from disk, so buffered lines have to be written before it starts.
    Flush();
    return LanceProgramme(program, {fEmailUtilisateurCourant});
}

void LogInitialisationUnite(const std::string& nomUnite)
{
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        // The scope ends at once, so this writes an enter line directly followed by its leave
        // line.
        const TLogScope scope = log->Enter("Initialisation de l'unité \"" + nomUnite + "\"");
    }
}

void LogFinalisationUnite(const std::string& nomUnite)
{
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        const TLogScope scope = log->Enter("Finalisation de l'unité \"" + nomUnite + "\"");
    }
}

void LogDebug(const std::string& format, const TArrayVarRec& args)
{
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        log->Log(TSynLogInfo::sllDebug, format, args);
    }
}

void LogDeconnexionServeur(const std::string& protocole, const std::string& serveur,
                           const std::string& utilisateur, int port)
{
    if (TArdelaLogManager* log = TArdelaLogManager::Instance()) {
        // The arguments follow the placeholders, not the parameter order: server, protocol, port,
        // user, as in "srv (https,443) par bob".
        log->Log(TSynLogInfo::sllServiceCall, "DEConnexion au serveur : % (%,%) par %",
                 {serveur, protocole, std::int64_t{port}, utilisateur});
    }
}

} // namespace ardela::foundation
