/*
 * Lets the running instances of one user find each other through a shared folder, where each keeps
 * a small JSON record named after its key and a generation. An update writes the next generation
 * before removing the last, and a reload takes the newest generation of each key that can be read.
 * CheckList also drops the records of processes that are gone. The list handed out is made of raw
 * pointers to the current item and the loaded ones, so a reload ends the life of the other
 * instances' items. The end of the code frames the messages that instances send each other.
 */
#include "foundation/platform/application_list.h"

#include "foundation/core/number_text.h"
#include "foundation/files/file_util.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardela::foundation {

namespace {

constexpr std::string_view kFormat = "ArDeLaInstance";
// FromRecord wants this exact number, so after a change instances with the old and the new number
// no longer list each other.
constexpr int kVersion = 1;
// A record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kTailleMaxRecord = 16 * 1024;
constexpr std::size_t kTailleMaxMessage = 64 * 1024;

// Milliseconds since boot, suspended time included; setting the wall clock does not move it back,
// so later generations compare greater. 12 s and 345000000 ns give 12345.
std::uint64_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

template <class T>
std::optional<T> LitEntier(std::string_view text, int base = 10)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // "12a" would otherwise read as 12. A number too large for T arrives here as an error in ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// A record's file name: the instance's key, "File" and its generation in hexadecimal.
struct NomRecord {
    std::int64_t handle = 0;
    std::uint64_t generation = 0;
};

// The inverse of NomDeRecord, and the filter that makes Reload and Remove pass over foreign files.
// "4242File0001A2B3" gives handle 4242 and generation 107187 (hexadecimal 1A2B3).
std::optional<NomRecord> LitNomRecord(std::string_view nom)
{
    const std::size_t file = nom.find("File");
    // The key needs at least one digit and at most 19, the length of the largest 64-bit signed
    // number.
    if (file == std::string_view::npos || file == 0 || file > 19) {
        return std::nullopt;
    }
    const std::string_view cle = nom.substr(0, file);
    const std::string_view generation = nom.substr(file + 4);
    // from_chars would take a minus sign, so signs are refused beforehand. Sixteen hexadecimal
    // digits are the most that 64 bits can hold.
    if (generation.size() < 4 || generation.size() > 16 || cle.front() == '-' || cle.front() == '+' ||
        !std::all_of(generation.begin(), generation.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })) {
        return std::nullopt;
    }
    const auto handle = LitEntier<std::int64_t>(cle);
    const auto numero = LitEntier<std::uint64_t>(generation, 16);
    if (!handle || !numero) {
        return std::nullopt;
    }
    return NomRecord{*handle, *numero};
}

// Reload parses a directory name and builds it again here to open the file, so both functions must
// keep the same format.
std::string NomDeRecord(std::int64_t handle, std::uint64_t generation)
{
    return IntToStr(handle) + "File" + IntToHex(generation, 4);
}

// A record of this user only, never through a link, and of a record's size.
std::optional<std::string> LitFichierRecord(const std::string& chemin)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a pipe; the
    // file type is checked just after.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> contenu;
    struct stat info {};
    // The checks use the open descriptor, so they hold for the very file that is read, even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= kTailleMaxRecord) {
        // One byte more than the limit: a file that grew after fstat fills 16385 bytes and is
        // refused instead of being cut.
        std::string texte(kTailleMaxRecord + 1, '\0');
        std::size_t lu = 0;
        while (lu < texte.size()) {
            const ssize_t n = ::read(fd, texte.data() + lu, texte.size() - lu);
            if (n <= 0) {
                break;
            }
            lu += static_cast<std::size_t>(n);
        }
        if (lu <= kTailleMaxRecord) {
            texte.resize(lu);
            contenu = std::move(texte);
        }
    }
    ::close(fd);
    return contenu;
}

bool EstTexte(const nlohmann::json& document, const char* cle)
{
    // contains must come first, because operator[] on a const document has no defined result for a
    // missing key.
    return document.contains(cle) && document[cle].is_string();
}

} // namespace

InstanceIdentity CurrentInstanceIdentity()
{
    const int pid = static_cast<int>(::getpid());
    // The process number serves as the instance's key as well. A start time that cannot be read is
    // recorded as 0.
    return {pid, pid, ProcessStartTime(pid).value_or(0)};
}

// Together with the process number, the start time tells a process from a later one that was given
// the same number.
std::optional<std::uint64_t> ProcessStartTime(int pid)
{
    if (pid <= 0) {
        return std::nullopt;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string ligne;
    if (!std::getline(stat, ligne)) {
        return std::nullopt;
    }
    // The command name between parentheses may hold blanks and parentheses itself.
    const std::size_t fin = ligne.rfind(')');
    if (fin == std::string::npos) {
        return std::nullopt;
    }
    // For "42 (a) b) S 1 …" the last parenthesis leaves " S 1 …", so the first word read is field
    // 3.
    std::istringstream champs(ligne.substr(fin + 1));
    std::string champ;
    // Fields from the state (3rd) on: the start time is the 22nd.
    for (int numero = 3; numero <= 22; ++numero) {
        if (!(champs >> champ)) {
            return std::nullopt;
        }
    }
    return LitEntier<std::uint64_t>(champ);
}

bool ProcessAlive(int pid, std::uint64_t startTime)
{
    // Signal 0 sends nothing and just tests that the process exists; EPERM means that it does,
    // under another user.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) {
        return false;
    }
    const std::optional<std::uint64_t> debut = ProcessStartTime(pid);
    // When the start time cannot be read the process counts as alive, so CheckList does not remove
    // a record on a doubt. With 5000 recorded and 9000 read, the number has been reused and the
    // result is false.
    return !debut || *debut == startTime;
}

std::string DossierInstances(const std::string& name, const std::string& repli)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is passed over like an unset one, and repli takes its place.
    std::string base = runtime != nullptr && runtime[0] == '/' ? std::string(runtime) : repli;
    if (base.empty()) {
        throw EApplicationList("Aucun dossier pour la liste des instances");
    }
    if (base.back() != '/') {
        base += '/';
    }
    return base + name;
}

void PrepareDossierInstances(const std::string& folder)
{
    // EEXIST is the usual case once another instance has run. Only the last level is created, so
    // the parent folder must exist.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw EApplicationList("Impossible de créer le dossier des instances " + folder);
    }
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link fails the directory test even when it
    // leads to a directory.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw EApplicationList("Le dossier des instances " + folder + " n'appartient pas à cet utilisateur");
    }
    // An existing folder may carry wider rights than mkdir would have given; any bit for group or
    // others brings it back to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw EApplicationList("Impossible de protéger le dossier des instances " + folder);
    }
}

// Asks the kernel for the credentials of the other end of a local socket; a failed call counts as
// another user.
bool PeerIsSameUser(int socketDescriptor)
{
    ucred credentials{};
    socklen_t taille = sizeof(credentials);
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &taille) != 0 ||
        taille != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

std::string TApplicationItem::ToRecord() const
{
    nlohmann::json document = nlohmann::json::object();
    document["Format"] = kFormat;
    document["Version"] = kVersion;
    document["Class"] = ItemClassName();
    // Virtual: a derived item adds its own fields to the same object, after the three that
    // FromRecord checks first.
    WriteFields(document);
    // A name that is not UTF-8 (a base's) still gives a record.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool TApplicationItem::FromRecord(std::string_view text)
{
    if (text.size() > kTailleMaxRecord) {
        return false;
    }
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !EstTexte(document, "Format") || document["Format"] != kFormat ||
        !document.contains("Version") || document["Version"] != kVersion || !EstTexte(document, "Class") ||
        document["Class"] != ItemClassName()) {
        return false;
    }
    return ReadFields(document);
}

void TApplicationItem::WriteFields(nlohmann::json& document) const
{
    document["Handle"] = Handle;
    document["HandleMainForm"] = HandleMainForm;
    document["Caption"] = Caption;
    document["Pid"] = Pid;
    document["StartTime"] = StartTime;
}

// Everything is checked before the first assignment, so a refused record leaves the item as it
// was.
bool TApplicationItem::ReadFields(const nlohmann::json& document)
{
    const auto entier = [&](const char* cle) {
        return document.contains(cle) && document[cle].is_number_integer();
    };
    if (!entier("Handle") || !entier("HandleMainForm") || !entier("Pid") || !document.contains("StartTime") ||
        !document["StartTime"].is_number_unsigned() || !EstTexte(document, "Caption")) {
        return false;
    }
    // The parser keeps non-negative integers as unsigned; one above the signed 64-bit maximum
    // would turn negative in get, so it is refused here.
    const auto entier64 = [](const nlohmann::json& valeur) -> std::optional<std::int64_t> {
        if (valeur.is_number_unsigned() && valeur.get<std::uint64_t>() > 0x7FFFFFFFFFFFFFFFULL) {
            return std::nullopt;
        }
        return valeur.get<std::int64_t>();
    };
    const auto handle = entier64(document["Handle"]);
    const auto mainForm = entier64(document["HandleMainForm"]);
    const auto pid = entier64(document["Pid"]);
    // The upper bound keeps the cast to int below from changing the number.
    if (!handle || !mainForm || !pid || *pid <= 0 || *pid > 0x7FFFFFFF) {
        return false;
    }
    Handle = *handle;
    HandleMainForm = *mainForm;
    Pid = static_cast<int>(*pid);
    StartTime = document["StartTime"].get<std::uint64_t>();
    Caption = document["Caption"].get<std::string>();
    return true;
}

void TArDeLaAppItem::WriteFields(nlohmann::json& document) const
{
    TApplicationItem::WriteFields(document);
    document["Titre"] = Titre;
    document["DbName"] = DbName;
    document["Session"] = Session;
}

bool TArDeLaAppItem::ReadFields(const nlohmann::json& document)
{
    // The base call comes last because it assigns when it succeeds; the types of the derived
    // fields must be known good by then, so that a record is taken whole or not at all.
    if (!EstTexte(document, "Titre") || !EstTexte(document, "DbName") || !EstTexte(document, "Session") ||
        !TApplicationItem::ReadFields(document)) {
        return false;
    }
    Titre = document["Titre"].get<std::string>();
    DbName = document["DbName"].get<std::string>();
    Session = document["Session"].get<std::string>();
    return true;
}

TApplicationList::TApplicationList(const std::string& name, std::string folder, InstanceIdentity identity,
                                   TItemFactory itemClass)
    : name_(name), folder_(std::move(folder)), identity_(identity), itemClass_(std::move(itemClass))
{
    if (name_.empty()) {
        throw EApplicationList("Le nom de ApplicationList ne peut pas être vide");
    }
    if (!itemClass_) {
        // Without a factory the list holds plain items. The factory makes both the current item
        // and those that Reload reads.
        itemClass_ = [] { return std::make_unique<TApplicationItem>(); };
    }
    PrepareDossierInstances(folder_);
    current_ = itemClass_();
    // The identity must be in the item before the first Update: Reload in another instance refuses
    // a record whose Handle differs from the key in its file name.
    current_->Handle = identity_.Handle;
    current_->Pid = identity_.Pid;
    current_->StartTime = identity_.StartTime;
    Update();
    Reload();
}

// An instance that ends without running this leaves its record behind until a CheckList elsewhere
// finds its process gone.
TApplicationList::~TApplicationList()
{
    if (!recordFile_.empty()) {
        ::unlink((folder_ + "/" + recordFile_).c_str());
    }
}

void TApplicationList::Update()
{
    // Two writes within one millisecond still get two generations.
    generation_ = std::max(TickCount(), generation_ + 1);
    const std::string nom = NomDeRecord(identity_.Handle, generation_);
    const std::string texte = current_->ToRecord();
    // The new record is written before the old one is removed; the other order would leave a
    // moment in which other instances find no record of this one.
    const std::error_code erreur = WriteFileBeside(
        folder_ + "/" + nom, [&](std::ostream& out) { out << texte; }, 0600);
    // On failure recordFile_ still names the previous record, which stays on disk and visible to
    // the others.
    if (erreur) {
        throw EApplicationList("Impossible d'écrire la fiche de l'instance : " + erreur.message());
    }
    if (!recordFile_.empty()) {
        ::unlink((folder_ + "/" + recordFile_).c_str());
    }
    recordFile_ = nom;
    if (OnWrite) {
        OnWrite();
    }
}

void TApplicationList::Reload()
{
    std::map<std::int64_t, std::vector<NomRecord>> fiches;
    // If the folder cannot be opened, the list comes down to the current instance.
    DIR* dossier = ::opendir(folder_.c_str());
    if (dossier != nullptr) {
        while (const dirent* entree = ::readdir(dossier)) {
            const std::optional<NomRecord> nom = LitNomRecord(entree->d_name);
            // Its own records are left out, since current_ already stands for this instance and
            // would otherwise appear twice.
            if (nom && nom->handle != identity_.Handle) {
                fiches[nom->handle].push_back(*nom);
            }
        }
        ::closedir(dossier);
    }
    // This destroys the items that items_ still points to, so items_ must be rebuilt before anyone
    // uses it; indices and references from before the reload no longer hold.
    others_.clear();
    for (auto& [handle, generations] : fiches) {
        // The newest readable generation: an older one is what a writer has not yet removed.
        std::sort(generations.begin(), generations.end(),
                  [](const NomRecord& a, const NomRecord& b) { return a.generation > b.generation; });
        for (const NomRecord& nom : generations) {
            const std::optional<std::string> texte =
                LitFichierRecord(folder_ + "/" + NomDeRecord(nom.handle, nom.generation));
            std::unique_ptr<TApplicationItem> item = itemClass_();
            // A file removed since the listing, a record that does not parse or one with another
            // Handle sends the loop to the next older generation. A key with no usable record is
            // left out.
            if (texte && item->FromRecord(*texte) && item->Handle == handle) {
                others_.push_back(std::move(item));
                break;
            }
        }
    }
    items_.clear();
    items_.push_back(current_.get());
    for (const auto& item : others_) {
        items_.push_back(item.get());
    }
    // The oldest instance first, as they were started.
    std::stable_sort(items_.begin(), items_.end(), [](const TApplicationItem* a, const TApplicationItem* b) {
        // Equal start times are settled by Handle, so that the order does not depend on how the
        // folder was listed.
        return a->StartTime != b->StartTime ? a->StartTime < b->StartTime : a->Handle < b->Handle;
    });
}

void TApplicationList::Remove(std::int64_t handle)
{
    DIR* dossier = ::opendir(folder_.c_str());
    if (dossier == nullptr) {
        return;
    }
    // Names are gathered first and deleted after the scan, because removing entries while readdir
    // runs can affect what it returns. The list in memory keeps the item until the next Reload.
    std::vector<std::string> noms;
    while (const dirent* entree = ::readdir(dossier)) {
        const std::optional<NomRecord> nom = LitNomRecord(entree->d_name);
        if (nom && nom->handle == handle) {
            noms.emplace_back(entree->d_name);
        }
    }
    ::closedir(dossier);
    for (const std::string& nom : noms) {
        ::unlink((folder_ + "/" + nom).c_str());
    }
    ::unlink(SocketPath(handle).c_str());
}

void TApplicationList::CheckList()
{
    Reload();
    // Remove touches files and leaves others_ alone, so the loop can go on; a Reload inside it
    // would destroy the items being walked. One reload at the end covers all removals.
    bool retire = false;
    for (const auto& item : others_) {
        if (!ProcessAlive(item->Pid, item->StartTime)) {
            Remove(item->Handle);
            retire = true;
        }
    }
    if (retire) {
        Reload();
    }
}

// Reloads without testing for dead processes, unlike Count. The index is good until the next
// reload; -1 means that no record has this key.
int TApplicationList::Find(std::int64_t handle)
{
    Reload();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->Handle == handle) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TApplicationList::SetCurrentMainForm(std::int64_t handle)
{
    current_->HandleMainForm = handle;
    Update();
}

int TApplicationList::Count()
{
    // Each call may read the folder twice and replaces the items, so a loop should take the count
    // once and not call this in its condition.
    CheckList();
    return static_cast<int>(items_.size());
}

// Works on the list as last loaded, so indices below a count just taken stay valid. The reference
// to another instance's item ends with the next reload.
TApplicationItem& TApplicationList::GetItems(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        throw EApplicationList("Indice de la liste des instances hors limites (" + IntToStr(index) + ")");
    }
    return *items_[static_cast<std::size_t>(index)];
}

std::string TApplicationList::SocketPath(std::int64_t handle) const
{
    // "4242.sock" does not contain "File", so LitNomRecord passes over the sockets that share the
    // folder with the records.
    return folder_ + "/" + IntToStr(handle) + ".sock";
}

// The factory builds the current item too, which is why OpenBase and CloseBase find DbName and
// Session on it.
TArDeLaAppList::TArDeLaAppList(std::string folder, InstanceIdentity identity)
    : TApplicationList("ARDELA_9_APP_LIST", std::move(folder), identity,
                       [] { return std::make_unique<TArDeLaAppItem>(); })
{}

void TArDeLaAppList::OpenBase(const std::string& nomBase, const std::string& dbName,
                              const std::string& session)
{
    Current().Caption = nomBase;
    Current().DbName = dbName;
    Current().Session = session;
    // One write after the three assignments, so other instances do not read a new caption with an
    // old session.
    Update();
}

void TArDeLaAppList::CloseBase()
{
    Current().Caption = "<Pas de base>";
    Current().DbName.clear();
    Current().Session.clear();
    Update();
}

std::string EncodeInstanceMessage(const InstanceMessage& message)
{
    const char* commande = message.Command == InstanceCommand::Change ? "CHANGE"
                           : message.Command == InstanceCommand::Show ? "SHOW"
                                                                      : "F";
    // The length counts bytes, not characters: Show with "abc" gives "SHOW 3", a line feed and
    // "abc". The value may therefore hold line feeds itself.
    return std::string(commande) + " " + std::to_string(message.Value.size()) + "\n" + message.Value;
}

// Three outcomes: a message with the bytes it used; nothing and consumed at 0, when more bytes
// must arrive; or an exception, when the bytes cannot be a message.
std::optional<InstanceMessage> DecodeInstanceMessage(std::string_view bytes, std::size_t& consumed)
{
    consumed = 0;
    const std::size_t finLigne = bytes.find('\n');
    if (finLigne == std::string_view::npos) {
        // The longest header accepted below without padding, "CHANGE 65536", has 12 characters, so
        // more than 32 without a line feed is not the start of one.
        if (bytes.size() > 32) {
            throw EApplicationList("Message d'une autre instance illisible");
        }
        return std::nullopt;
    }
    const std::string_view ligne = bytes.substr(0, finLigne);
    const std::size_t blanc = ligne.find(' ');
    if (blanc == std::string_view::npos) {
        throw EApplicationList("Message d'une autre instance illisible");
    }
    const std::string_view commande = ligne.substr(0, blanc);
    const std::optional<std::size_t> taille = LitEntier<std::size_t>(ligne.substr(blanc + 1));
    InstanceMessage message;
    if (commande == "CHANGE") {
        message.Command = InstanceCommand::Change;
    } else if (commande == "SHOW") {
        message.Command = InstanceCommand::Show;
    } else if (commande == "F") {
        message.Command = InstanceCommand::ArgumentF;
    } else {
        throw EApplicationList("Message d'une autre instance illisible");
    }
    // Tested before waiting for the value, so an oversized length fails at once instead of making
    // the caller gather bytes for it.
    if (!taille || *taille > kTailleMaxMessage) {
        throw EApplicationList("Message d'une autre instance illisible");
    }
    // With "SHOW 5", a line feed and "ab", 9 - 6 - 1 = 2 bytes of the 5 are there, so the caller
    // must come back with more.
    if (bytes.size() - finLigne - 1 < *taille) {
        return std::nullopt;
    }
    message.Value = std::string(bytes.substr(finLigne + 1, *taille));
    // Bytes after the value belong to the next message: "SHOW 3", a line feed and "abcF 1" give 6
    // + 1 + 3 = 10, and the next call starts at "F".
    consumed = finLigne + 1 + *taille;
    return message;
}

} // namespace ardela::foundation
