/*
 * Keeps the key store this process has opened and makes the secrets in it when they are asked for.
 * InitServeur reads "Keys.json" and opens either the local file with its HTTPS server or a link to
 * a remote one, so SetReglages has to come before it. The getters then reach the rows through
 * GetServeur, without knowing which kind of store answers. When a secret is missing they can have
 * AutoInitData write a new one and read it back, so what they return is what the store kept.
 */
#include "server/keystore/key_record.h"

#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/scope_guard.h"
#include "foundation/crypto/open_ssl.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/program_folders.h"
#include "server/keystore/config_keys.h"
#include "server/keystore/key_cipher.h"
#include "server/keystore/key_errors.h"
#include "server/keystore/key_server.h"
#include "server/keystore/key_store.h"
#include "server/keystore/key_store_remote.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>

namespace ardela::server {
namespace {

using foundation::TSynLogInfo;

// The certificate password below cuts its pieces at positions 34 and 23 of a text of this length;
// under 34 characters, substr(34) would throw.
constexpr std::size_t kLongueurAleat = 70;
constexpr int kTailleRSA = 2048;
// About 29 and a half years.
constexpr int kDureeCertificatJours = 10800;

// The store this process opened: none, a remote key server or the local file with its server.
struct StoreState {
    // Not recursive: a function that holds it must not call another one that takes it.
    std::mutex mutex;
    TReglagesKeyStore reglages;
    std::unique_ptr<KeyStore> store;
    // Declared after the store because it holds a reference to it: members are destroyed in
    // reverse order, so the server goes first.
    std::unique_ptr<KeyServer> server;
    std::string info; // the remote server as the log names it, without the password
    // Stays 0 unless a local server was started.
    int port = 0;
};

// The state is built at the first call, which C++ makes thread-safe, so it doesn't depend on the
// start-up order of other static objects.
StoreState& State()
{
    static StoreState state;
    return state;
}

// Without a log manager the message is dropped, and the key operations go on.
void Log(const std::string& format, const foundation::TArrayVarRec& args = {})
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(TSynLogInfo::sllInfo, format, args);
    }
}

// Runs under the lock InitServeur holds. The store and the server stay in local variables until
// the port is bound, so a failure on the way destroys both and leaves the state empty.
void InitServeurLocal(StoreState& state, const TConfigKeys& config, const TKeyCipher& cipher, int port)
{
    Log("TSQLKeyRecord.InitServeurLocal Serveur=% Port=%", {config.Server, port});
    const std::string path = foundation::DossierParentUserData() + "Keys.S3DB";
    Log(std::filesystem::exists(path) ? "CheminBase=%" : "CheminBase=% NON EXISTANT", {path});
    const auto& reglages = state.reglages;
    // Checked before the store is built, so a missing setting stops the start before the key file
    // is opened or created.
    if (reglages.CertificatTLS.empty() || reglages.CleTLS.empty()) {
        throw EKeyRecord("TSQLKeyRecord.InitServeur : certificat TLS du serveur de clés non réglé",
                         TErreurKeyRecord::Reglage);
    }
    auto store = std::make_unique<KeyStoreLocal>(path, reglages.CleChiffrement);
    auto server =
        std::make_unique<KeyServer>(*store, TIdentificationKey{config.Login, config.MotDePasse(cipher)},
                                    reglages.CertificatTLS, reglages.CleTLS, config.ControlOrigin);
    state.port = server->Start("0.0.0.0", port);
    state.store = std::move(store);
    state.server = std::move(server);
}

// Building the store already talks to the server, so an unreachable server or a refused account
// fails here and not at the first read.
void InitServeurDistant(StoreState& state, const TConfigKeys& config, const TKeyCipher& cipher, int port)
{
    Log("TSQLKeyRecord.InitServeurDistant Serveur=% Port=%", {config.Server, port});
    state.info = "Serveur=" + config.Server + " Port=" + config.Port + " Login=" + config.Login;
    state.store = std::make_unique<KeyStoreRemote>(
        config.Server, port, TIdentificationKey{config.Login, config.MotDePasse(cipher)},
        state.reglages.CAFile);
}

} // namespace

// The local store's SQL condition, its index and its update name these columns as text; a name
// changed here must change there too.
ARDELA_DEFINE_PERSISTENT(TSQLKeyRecord)
{
    c.Add("KeyType", &TSQLKeyRecord::KeyType);
    c.Add("Reference", &TSQLKeyRecord::Reference);
    c.Add("Data", &TSQLKeyRecord::Data);
}

// The cipher key and TLS files are read at the next InitServeur, whereas the fallback password is
// read each time GetBDPassword needs it.
void TSQLKeyRecord::SetReglages(TReglagesKeyStore reglages)
{
    auto& state = State();
    const std::lock_guard lock(state.mutex);
    state.reglages = std::move(reglages);
}

const TReglagesKeyStore& TSQLKeyRecord::Reglages()
{
    return State().reglages;
}

void TSQLKeyRecord::InitServeur()
{
    // Called before the lock is taken, since it takes the same mutex. It also frees the port and
    // the file of an earlier opening; if the new one fails, no store is left open.
    FermeServeur();
    auto& state = State();
    const std::lock_guard lock(state.mutex);
    TConfigKeys config;
    config.LoadFromFile("Keys.json");
    // Written before anything is opened, so the copy exists even when the opening fails.
    config.SaveToFile(foundation::DossierParentUserData() + "Keys.jsonBak");
    const TKeyCipher cipher(state.reglages.CleChiffrement);
    const int port = config.NumeroPort();
    if (config.MonterServeur) {
        InitServeurLocal(state, config, cipher, port);
    } else {
        InitServeurDistant(state, config, cipher, port);
    }
}

// Harmless when nothing is open. The settings are kept, so InitServeur can follow again.
void TSQLKeyRecord::FermeServeur()
{
    auto& state = State();
    const std::lock_guard lock(state.mutex);
    // The server goes first: its threads read and write through the store.
    state.server.reset();
    state.store.reset();
    state.info.clear();
    state.port = 0;
}

// The reference lasts until the next FermeServeur or InitServeur, which destroy the store; callers
// must not keep it beyond that.
KeyStore& TSQLKeyRecord::GetServeur()
{
    auto& state = State();
    if (!state.store) {
        throw EKeyRecord("TSQLKeyRecord.GetServeur : type de serveur non initialisé",
                         TErreurKeyRecord::NonInitialise);
    }
    if (state.server) {
        Log("TSQLKeyRecord.GetServeur  SERVEUR LOCAL");
    } else {
        Log("TSQLKeyRecord.GetServeur  SERVEUR DISTANT  Info=%", {state.info});
    }
    return *state.store;
}

int TSQLKeyRecord::PortServeurLocal()
{
    return State().port;
}

// A row with an empty secret looks the same as no row; the getters below take both as missing.
std::string TSQLKeyRecord::GetData(const std::string& Reference, TTypeKeyRecord KeyType)
{
    Log("TSQLKeyRecord.GetData Reference=\"%\"  KeyType=%", {Reference, static_cast<int>(KeyType)});
    return GetServeur().Read(KeyType, Reference).value_or(std::string());
}

// Replaces without asking: an existing secret of that reference is lost, so callers that want to
// keep it read first.
std::string TSQLKeyRecord::AutoInitData(const std::string& Reference, TTypeKeyRecord KeyType)
{
    Log("TSQLKeyRecord.AutoInitData Reference=\"%\"  KeyType=%", {Reference, static_cast<int>(KeyType)});
    KeyStore& store = GetServeur();
    switch (KeyType) {
    case TTypeKeyRecord::kr_DBMotDePasse: {
        std::string data = foundation::TOpenSSL::GetAleatChaine(kLongueurAleat);
        store.Write(KeyType, Reference, data);
        return data;
    }
    // The two leading digits are the version GetSaltUserPassword reads back: "02" followed by the
    // random text gives version 2.
    case TTypeKeyRecord::kr_PasswordSel: {
        std::string data = "02" + foundation::TOpenSSL::GetAleatChaine(10);
        store.Write(KeyType, Reference, data);
        return data;
    }
    case TTypeKeyRecord::kr_Keys:
        break;
    }
    const std::filesystem::path dossier = foundation::CreeRepertoireTemporaire();
    // Removes the folder on every way out, exceptions included. The error_code form is used
    // because a throw from a noexcept function would end the process.
    const foundation::ScopeGuard purge([&dossier]() noexcept {
        std::error_code ignored; // a folder left behind is purged with the temporary folder
        std::filesystem::remove_all(dossier, ignored);
    });
    // With 70 characters, the password takes the last 36 and the first 23 of them after the first
    // half of the reference: a reference of 10 characters gives 5 + 36 + 23 = 64.
    std::string aleat = foundation::TOpenSSL::GetAleatChaine(kLongueurAleat);
    foundation::ScopedWipe wipeAleat(aleat);
    // Built at run time from the reference and the random text, never written outside the store.
    std::string password = Reference.substr(0, Reference.size() / 2) + aleat.substr(34) + aleat.substr(0, 23);
    foundation::ScopedWipe wipePassword(password);
    const std::filesystem::path racine = dossier / "Certif";
    foundation::TOpenSSL::CreerCertificat(racine, password, kTailleRSA, kDureeCertificatJours);
    // Has to be read now, as the guard deletes the files when the function ends.
    foundation::TCertificateSet set = foundation::TOpenSSL::GetCertificat(racine);
    foundation::ScopedWipe wipeKey(set.PrivateKey);
    // The suffix counts towards the 256 bytes of a reference: "_PartielPassword" takes 16, which
    // leaves 240 for the caller's own.
    store.Write(KeyType, Reference + "_PartielPassword", password);
    store.Write(KeyType, Reference + "_PrivateKey", set.PrivateKey);
    store.Write(KeyType, Reference + "_PublicKey", set.PublicKey);
    // Written last: for a new reference, a certificate row means the other three were stored
    // before it.
    store.Write(KeyType, Reference + "_Certificat", set.Certificat);
    return {};
}

// ForceNew doesn't replace a stored password; it only allows one to be made where there is none.
std::string TSQLKeyRecord::GetBDPassword(const std::string& SUID, bool ForceNew)
{
    Log("TSQLKeyRecord.GetBDPassword SUID=\"%\"  ForceNew=%", {SUID, ForceNew});
    std::string password = GetData(SUID, TTypeKeyRecord::kr_DBMotDePasse);
    if (!password.empty()) {
        return password;
    }
    // The fallback is returned without being stored, so a later call with ForceNew still makes a
    // new password.
    if (!ForceNew) {
        const std::string& secours = Reglages().MotDePasseBDSecours;
        if (secours.empty()) {
            throw EKeyRecord("TSQLKeyRecord.GetBDPassword : mot de passe de secours non réglé",
                             TErreurKeyRecord::Reglage);
        }
        return secours;
    }
    AutoInitData(SUID, TTypeKeyRecord::kr_DBMotDePasse);
    password = GetData(SUID, TTypeKeyRecord::kr_DBMotDePasse);
    if (password.empty()) {
        throw EKeyRecord("TSQLKeyRecord.GetBDPassword : Erreur récurrente ", TErreurKeyRecord::Recurrente);
    }
    return password;
}

std::string TSQLKeyRecord::GetSaltUserPassword(const std::string& SUID, int& Version, bool Reinitialise)
{
    Log("TSQLKeyRecord.GetHashedUserPassword SUID=\"%\"  Version=% Reinit=%", {SUID, Version, Reinitialise});
    if (Reinitialise) {
        AutoInitData(SUID, TTypeKeyRecord::kr_PasswordSel);
    }
    std::string salt = GetData(SUID, TTypeKeyRecord::kr_PasswordSel);
    if (salt.empty()) {
        // Version only carries a result; the value passed in is just logged.
        Version = 1;
        return data::TSQLUtilisateurBase::GetPasswordSalt();
    }
    // Reads two characters at most, and fewer when the text is shorter. "02abc" gives 2 and stops
    // at the third character, while "2abc" stops after one and is refused below.
    int version = 0;
    const auto [end, error] =
        std::from_chars(salt.data(), salt.data() + std::min<std::size_t>(2, salt.size()), version);
    if (salt.size() < 2 || error != std::errc{} || end != salt.data() + 2) {
        throw EKeyRecord("TSQLKeyRecord.GetSaltUserPassword : sel stocké illisible",
                         TErreurKeyRecord::Format);
    }
    Version = version;
    return salt;
}

bool TSQLKeyRecord::GetPrivateKey(const std::string& SUID, std::string& PrivateKey, std::string& PassWord)
{
    PrivateKey = GetData(SUID + "_PrivateKey", TTypeKeyRecord::kr_Keys);
    PassWord = GetData(SUID + "_PartielPassword", TTypeKeyRecord::kr_Keys);
    if (!PrivateKey.empty() && !PassWord.empty()) {
        return true;
    }
    // One missing half is enough to remake the whole set, since a private key only goes with the
    // password and certificate made with it.
    AutoInitData(SUID, TTypeKeyRecord::kr_Keys);
    PrivateKey = GetData(SUID + "_PrivateKey", TTypeKeyRecord::kr_Keys);
    PassWord = GetData(SUID + "_PartielPassword", TTypeKeyRecord::kr_Keys);
    if (PrivateKey.empty() || PassWord.empty()) {
        throw EKeyRecord("TSQLKeyRecord.GetPrivateKey : Erreur récurrente", TErreurKeyRecord::Recurrente);
    }
    return false;
}

// Unlike GetPrivateKey, answers true for a set just made as well.
bool TSQLKeyRecord::GetCertificat(const std::string& SUID, std::string& Certificat, std::string& PassWord)
{
    Certificat = GetData(SUID + "_Certificat", TTypeKeyRecord::kr_Keys);
    if (Certificat.empty()) {
        // One creation only: a store that keeps no row must not make sets without end.
        AutoInitData(SUID, TTypeKeyRecord::kr_Keys);
        Certificat = GetData(SUID + "_Certificat", TTypeKeyRecord::kr_Keys);
        if (Certificat.empty()) {
            throw EKeyRecord("TSQLKeyRecord.GetCertificat : Erreur récurrente", TErreurKeyRecord::Recurrente);
        }
    }
    // Read after any creation, so that it belongs to the certificate returned.
    PassWord = GetData(SUID + "_PartielPassword", TTypeKeyRecord::kr_Keys);
    return true;
}

} // namespace ardela::server
