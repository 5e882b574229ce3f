// The key store end to end: the local file served over TLS, its client in remote mode, what the
// file and the configuration keep on disk, the refusals and the bounds of the lookups.
#include "server/keystore/key_record.h"

#include "data/model/sql_utilisateur_base.h"
#include "foundation/platform/program_folders.h"
#include "server/keystore/config_keys.h"
#include "server/keystore/key_cipher.h"
#include "server/keystore/key_errors.h"
#include "server/keystore/key_server.h"
#include "server/keystore/key_store.h"
#include "server/keystore/key_store_remote.h"
#include "server/keystore/key_wire.h"
#include "testing/data/tls_certificate.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace ardela::server {
namespace {

// The settings, the password in Keys.json and the stores built by hand all share this key. It must
// stay long: InitServeur refuses the six characters of "courte".
constexpr const char* kCle = "cle-de-test-du-magasin-de-cles-0123456789";
constexpr const char* kCompte = "compte-du-serveur";
constexpr const char* kMotDePasse = "mot de passe du compte 8Hq!";

// Reads the bytes as they are on disk, without newline translation. A file that cannot be opened
// gives an empty string, in which no secret would be found either, so the tests also look for
// something that must be there.
std::string Contenu(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The code of the EKeyRecord that `run` raises.
template <class F>
TErreurKeyRecord CodeLeve(F&& run)
{
    // Another exception type is not caught here and fails the test by itself. When nothing is
    // raised, the failure is already recorded and the value returned is a filler that may equal a
    // real code.
    try {
        run();
    } catch (const EKeyRecord& e) {
        return static_cast<TErreurKeyRecord>(e.code());
    }
    ADD_FAILURE() << "no EKeyRecord raised";
    return {};
}

// A store that accepts every write and keeps none of it.
class StoreOublieux : public KeyStore {
public:
    // Read never finds what Write has just accepted, so a lookup that creates a value and reads it
    // again can make no progress. The count of writes tells how often it tried to create one.
    std::optional<std::string> Read(TTypeKeyRecord, const std::string&) override { return std::nullopt; }
    void Write(TTypeKeyRecord, const std::string&, const std::string&) override { ++writes; }
    int writes = 0;
};

// TSQLKeyRecord is reached through static calls, so its settings and its open server would outlast
// a test; the constructor and destructor bracket them. Members are built in declaration order:
// home_ before env_ publishes its path, tlsFolder_ before the certificate is written into it, and
// all of them before the constructor's body runs.
class KeyRecordTest : public ::testing::Test {
protected:
    KeyRecordTest()
    {
        foundation::InitialiseDossiersProgramme();
        // The certificate is named twice, beside its private key and again alone, just as the
        // tests that build a KeyStoreRemote by hand pass this same file as the one to check the
        // server against.
        TSQLKeyRecord::SetReglages(
            {kCle, "", tls_.Certificate.string(), tls_.PrivateKey.string(), tls_.Certificate.string()});
    }
    ~KeyRecordTest() override
    {
        // The server is closed while its settings and the program folders are still in place; only
        // then are the settings emptied, so that the next test starts without an open store.
        TSQLKeyRecord::FermeServeur();
        TSQLKeyRecord::SetReglages({});
        foundation::FinaliseDossiersProgramme();
    }

    std::filesystem::path Beside(const std::string& name) const { return home_.path() / name; }

    // "Keys.json" with the account's password enciphered as the deployment writes it.
    void EcritKeysJson(bool monterServeur, int port, const std::string& motDePasse = kMotDePasse) const
    {
        TConfigKeys config;
        config.DefaultValue();
        config.MonterServeur = monterServeur;
        config.Login = kCompte;
        config.Port = std::to_string(port);
        // Enciphered under kCle, the key that the fixture puts in the settings, because
        // InitServeur has only those settings to decipher it with.
        config.SetMotDePasse(TKeyCipher(kCle), motDePasse);
        config.SaveToFile(Beside("Keys.json").string());
    }

    // A key server over a store of its own, on a free port of this machine.
    int DemarreServeur(KeyStore& store)
    {
        // The account is the one EcritKeysJson writes by default, so a client opened from that
        // file is let in. The final "*" is the origin that replies carry in
        // Access-Control-Allow-Origin.
        server_ = std::make_unique<KeyServer>(store, TIdentificationKey{kCompte, kMotDePasse},
                                              tls_.Certificate.string(), tls_.PrivateKey.string(), "*");
        // Port 0 lets the system pick a free port. The one really taken is returned and must be
        // handed to the client, through Keys.json or its constructor.
        return server_->Start("127.0.0.1", 0);
    }

    testing::TempFolder home_;
    testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
    testing::TempFolder tlsFolder_;
    data::testing::TlsCertificate tls_ = data::testing::WriteTlsCertificate(tlsFolder_.path());
    std::unique_ptr<KeyServer> server_;
};

TEST_F(KeyRecordTest, ASecretWrittenIsReadBackAndNeitherFileHoldsItInTheClear)
{
    EcritKeysJson(true, 0);
    TSQLKeyRecord::InitServeur();
    // With true, a missing password is created and stored; with false, as below, it is only looked
    // up. The same value from both calls shows that creation does not happen twice.
    const std::string password = TSQLKeyRecord::GetBDPassword("SUID-BASE-1", true);
    EXPECT_EQ(password.size(), 70u);
    EXPECT_EQ(TSQLKeyRecord::GetBDPassword("SUID-BASE-1", true), password) << "the second call reads it back";
    EXPECT_EQ(TSQLKeyRecord::GetBDPassword("SUID-BASE-1", false), password);
    TSQLKeyRecord::FermeServeur();

    const std::string file = Contenu(Beside("Keys.S3DB"));
    // References stay readable in the file, only the values are enciphered. Finding this one also
    // proves that the right file was read, without which the two searches below would pass on an
    // empty string.
    ASSERT_NE(file.find("SUID-BASE-1"), std::string::npos) << "the row is there, under its reference";
    EXPECT_EQ(file.find(password), std::string::npos);
    // A prefix is searched too, in case the value were stored in pieces, where the whole password
    // would not be found.
    EXPECT_EQ(file.find(password.substr(0, 16)), std::string::npos);
    EXPECT_EQ(std::filesystem::status(Beside("Keys.S3DB")).permissions() & std::filesystem::perms::group_all,
              std::filesystem::perms::none);
    // The backup copy is held to the same rule as the file itself: the login may be read there,
    // the password may not.
    for (const char* name : {"Keys.json", "Keys.jsonBak"}) {
        const std::string config = Contenu(Beside(name));
        EXPECT_NE(config.find(kCompte), std::string::npos) << name;
        EXPECT_EQ(config.find(kMotDePasse), std::string::npos) << name;
    }

    TSQLKeyRecord::InitServeur();
    EXPECT_EQ(TSQLKeyRecord::GetBDPassword("SUID-BASE-1", false), password) << "kept across openings";
}

TEST_F(KeyRecordTest, TheRemoteModeWorksOverTlsAndMakesACertificateSetOnce)
{
    testing::TempFolder serverFolder;
    KeyStoreLocal store((serverFolder.path() / "Keys.S3DB").string(), kCle);
    // The server has to be started first, since its port goes into Keys.json. With MonterServeur
    // false, InitServeur then connects to it instead of opening a local file.
    EcritKeysJson(false, DemarreServeur(store));
    TSQLKeyRecord::InitServeur();

    std::string certificat;
    std::string password;
    const std::string suid = "ABCDEFGHIJ";
    EXPECT_TRUE(TSQLKeyRecord::GetCertificat(suid, certificat, password));
    EXPECT_TRUE(certificat.starts_with("-----BEGIN CERTIFICATE-----")) << certificat.substr(0, 40);
    EXPECT_NE(certificat.find("ENCRYPTED PRIVATE KEY"), std::string::npos);
    // The length follows the reference: 10 characters give 10 / 2 + 59 = 64, and the password
    // opens with the first half of the reference, "ABCDE".
    EXPECT_EQ(password.size(), suid.size() / 2 + 59);
    EXPECT_TRUE(password.starts_with("ABCDE"));
    // A certificate set is four records of one kind, told apart by the suffix added to the
    // reference. They are read straight from the store, which shows that the remote writes reached
    // it.
    for (const char* suffixe : {"_PartielPassword", "_PrivateKey", "_PublicKey", "_Certificat"}) {
        EXPECT_TRUE(store.Read(TTypeKeyRecord::kr_Keys, suid + suffixe)) << suffixe;
    }

    std::string privateKey;
    std::string keyPassword;
    EXPECT_TRUE(TSQLKeyRecord::GetPrivateKey(suid, privateKey, keyPassword)) << "the set is there already";
    EXPECT_EQ(keyPassword, password);
    std::string again;
    // A set made anew would bring another certificate text, so equality with the first one shows
    // that the stored set was used.
    TSQLKeyRecord::GetCertificat(suid, again, password);
    EXPECT_EQ(again, certificat) << "no second set";
}

TEST_F(KeyRecordTest, AStoreThatKeepsNothingEndsTheLookupsWithAnError)
{
    StoreOublieux store;
    EcritKeysJson(false, DemarreServeur(store));
    TSQLKeyRecord::InitServeur();
    std::string certificat;
    std::string password;
    EXPECT_EQ(CodeLeve([&] { TSQLKeyRecord::GetCertificat("S1", certificat, password); }),
              TErreurKeyRecord::Recurrente);
    // The four writes are the four records of a single set. A lookup that made a new set on each
    // try would have counted 8 or more.
    EXPECT_EQ(store.writes, 4) << "one certificate set made, not one per try";
    EXPECT_EQ(CodeLeve([&] { TSQLKeyRecord::GetPrivateKey("S1", certificat, password); }),
              TErreurKeyRecord::Recurrente);
    EXPECT_EQ(CodeLeve([] { TSQLKeyRecord::GetBDPassword("S1", true); }), TErreurKeyRecord::Recurrente);
}

TEST_F(KeyRecordTest, AWrongCredentialOrAnUncheckedServerIsRefused)
{
    testing::TempFolder serverFolder;
    KeyStoreLocal store((serverFolder.path() / "Keys.S3DB").string(), kCle);
    // Written directly into the store, so that the row exists before any client is let in or
    // turned away.
    store.Write(TTypeKeyRecord::kr_DBMotDePasse, "B1", "secret de la base");
    const int port = DemarreServeur(store);
    const std::string ca = tls_.Certificate.string();

    struct Case {
        const char* what;
        TIdentificationKey compte;
        std::string caFile;
        TErreurKeyRecord code;
    };
    // Building the client is enough to raise the error, as nothing else is called on it. The last
    // case has the right account but no certificate to check the server with, and so ends in
    // Serveur, not Identification.
    for (const Case& c :
         {Case{"wrong password", {kCompte, "mot de passe faux"}, ca, TErreurKeyRecord::Identification},
          Case{"wrong login", {"User", kMotDePasse}, ca, TErreurKeyRecord::Identification},
          Case{"empty password", {kCompte, ""}, ca, TErreurKeyRecord::Identification},
          Case{"server certificate not trusted", {kCompte, kMotDePasse}, "", TErreurKeyRecord::Serveur}}) {
        EXPECT_EQ(CodeLeve([&] { KeyStoreRemote("localhost", port, c.compte, c.caFile); }), c.code) << c.what;
    }

    // Every request is checked, not only the first.
    httplib::SSLClient client("localhost", port);
    // This bare client trusts the server's certificate, so the TLS connection succeeds and the 401
    // can only come from the credentials.
    client.set_ca_cert_path(ca.c_str());
    const std::string wrong = EnTeteIdentification({kCompte, "mot de passe faux"});
    const auto read = client.Get("/root/KeyRecord?KeyType=0&Reference=B1", {{"Authorization", wrong}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 401);
    EXPECT_EQ(read->body.find("secret de la base"), std::string::npos);
    const auto write = client.Put("/root/KeyRecord", {{"Authorization", wrong}},
                                  TexteRequeteEcriture({TTypeKeyRecord::kr_DBMotDePasse, "B1", "remplacé"}),
                                  "application/json");
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, 401);
    EXPECT_EQ(store.Read(TTypeKeyRecord::kr_DBMotDePasse, "B1"), "secret de la base");
    // A refused request still gets the cross-origin header, with the origin given in
    // DemarreServeur.
    EXPECT_EQ(write->get_header_value("Access-Control-Allow-Origin"), "*");

    // The counter-check: the right account reads the same row, so the refusals above are not those
    // of a server that answers nobody.
    KeyStoreRemote remote("localhost", port, {kCompte, kMotDePasse}, ca);
    EXPECT_EQ(remote.Read(TTypeKeyRecord::kr_DBMotDePasse, "B1"), "secret de la base");
}

TEST_F(KeyRecordTest, LookupsMatchTheKindAndTheReferenceExactly)
{
    testing::TempFolder serverFolder;
    KeyStoreLocal store((serverFolder.path() / "Keys.S3DB").string(), kCle);
    const int port = DemarreServeur(store);
    KeyStoreRemote remote("localhost", port, {kCompte, kMotDePasse}, tls_.Certificate.string());
    // Both ways in must behave alike, error codes included. The remote client writes to the same
    // file, so its turn starts with rows that the local turn has left and has to replace them.
    for (KeyStore* access : std::initializer_list<KeyStore*>{&store, &remote}) {
        access->Write(TTypeKeyRecord::kr_DBMotDePasse, "ab_c", "souligné");
        access->Write(TTypeKeyRecord::kr_DBMotDePasse, "AB_C", "majuscules");
        access->Write(TTypeKeyRecord::kr_PasswordSel, "ab_c", "autre type");
        access->Write(TTypeKeyRecord::kr_DBMotDePasse, "ab_c", "remplacé");
        EXPECT_EQ(access->Read(TTypeKeyRecord::kr_DBMotDePasse, "ab_c"), "remplacé");
        EXPECT_EQ(access->Read(TTypeKeyRecord::kr_DBMotDePasse, "AB_C"), "majuscules");
        EXPECT_EQ(access->Read(TTypeKeyRecord::kr_PasswordSel, "ab_c"), "autre type");
        // In an SQL LIKE, "_" and "%" are wildcards, so "ab%" or "%" would find "ab_c" if the
        // lookup compared by pattern. The last two differ only by a trailing space and by case.
        for (const char* pattern : {"abxc", "ab%", "%", "ab_", "ab_c ", "Ab_c"}) {
            EXPECT_EQ(access->Read(TTypeKeyRecord::kr_DBMotDePasse, pattern), std::nullopt) << pattern;
        }
        EXPECT_EQ(access->Read(TTypeKeyRecord::kr_Keys, "ab_c"), std::nullopt);
        // Too long a reference, an empty one and data one byte over kMaxDataKey are refused with
        // the same code, whether the write is local or goes through the server.
        EXPECT_EQ(CodeLeve([&] { access->Write(TTypeKeyRecord::kr_Keys, std::string(257, 'r'), "x"); }),
                  TErreurKeyRecord::Format);
        EXPECT_EQ(CodeLeve([&] { access->Write(TTypeKeyRecord::kr_Keys, "", "x"); }),
                  TErreurKeyRecord::Format);
        EXPECT_EQ(
            CodeLeve([&] { access->Write(TTypeKeyRecord::kr_Keys, "r", std::string(kMaxDataKey + 1, 'd')); }),
            TErreurKeyRecord::Format);
    }
}

TEST_F(KeyRecordTest, SaltsAndTheFallbackPasswordComeFromTheStoreOrTheSettings)
{
    const std::string userSalt(33, 's');
    data::TSQLUtilisateurBase::SetPasswordSalt(userSalt);
    EcritKeysJson(true, 0);
    TSQLKeyRecord::InitServeur();

    int version = 0;
    // No salt is stored for U1 and none may be created, so the general salt set above is returned,
    // as version 1.
    EXPECT_EQ(TSQLKeyRecord::GetSaltUserPassword("U1", version, false), userSalt);
    EXPECT_EQ(version, 1);
    // Asking for creation moves to version 2, whose 12 characters begin with that version on two
    // digits, "02". From then on the plain lookup returns this salt too.
    const std::string salt = TSQLKeyRecord::GetSaltUserPassword("U1", version, true);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(salt.size(), 12u);
    EXPECT_TRUE(salt.starts_with("02"));
    EXPECT_EQ(TSQLKeyRecord::GetSaltUserPassword("U1", version, false), salt);

    EXPECT_EQ(CodeLeve([] { TSQLKeyRecord::GetBDPassword("ANCIENNE", false); }), TErreurKeyRecord::Reglage)
        << "no fallback password is built in";
    // The settings are changed while the store is open, and the very next lookup uses them.
    auto reglages = TSQLKeyRecord::Reglages();
    reglages.MotDePasseBDSecours = "secours du déploiement";
    TSQLKeyRecord::SetReglages(reglages);
    EXPECT_EQ(TSQLKeyRecord::GetBDPassword("ANCIENNE", false), "secours du déploiement");
    // GetData applies no fallback and gives an empty string for a missing row, which also shows
    // that the fallback password was not written to the store.
    EXPECT_EQ(TSQLKeyRecord::GetData("ANCIENNE", TTypeKeyRecord::kr_DBMotDePasse), "") << "nothing stored";
}

TEST_F(KeyRecordTest, TheStoreIsRefusedBeforeItIsOpenedOrWithoutItsSettings)
{
    // Caught by hand because the message itself is compared, where CodeLeve would give only the
    // code.
    try {
        TSQLKeyRecord::GetData("X", TTypeKeyRecord::kr_DBMotDePasse);
        ADD_FAILURE() << "no error";
    } catch (const EKeyRecord& e) {
        EXPECT_STREQ(e.what(), "TSQLKeyRecord.GetServeur : type de serveur non initialisé");
    }

    EcritKeysJson(true, 0);
    // Each function spoils one setting of a copy, and the good settings are put back before the
    // next turn, so that each refusal has a single cause.
    for (auto change : std::initializer_list<void (*)(TReglagesKeyStore&)>{
             [](TReglagesKeyStore& r) { r.CleChiffrement = "courte"; },
             [](TReglagesKeyStore& r) { r.CertificatTLS.clear(); }}) {
        TReglagesKeyStore reglages = TSQLKeyRecord::Reglages();
        const TReglagesKeyStore kept = reglages;
        change(reglages);
        TSQLKeyRecord::SetReglages(reglages);
        EXPECT_EQ(CodeLeve([] { TSQLKeyRecord::InitServeur(); }), TErreurKeyRecord::Reglage);
        TSQLKeyRecord::SetReglages(kept);
    }
}

TEST_F(KeyRecordTest, AMissingKeysJsonIsWrittenWithTheDefaultsAndOpensTheRemoteMode)
{
    // The default remote server (localhost:8089) is not there: the connection fails, after the
    // file is written.
    EXPECT_EQ(CodeLeve([] { TSQLKeyRecord::InitServeur(); }), TErreurKeyRecord::Serveur);
    const nlohmann::json written = nlohmann::json::parse(Contenu(Beside("Keys.json")));
    EXPECT_EQ(written.at("MonterServeur"), false);
    EXPECT_EQ(written.at("Login"), "User");
    EXPECT_EQ(written.at("Server"), "localhost");
    EXPECT_EQ(written.at("Port"), "8089");
    EXPECT_EQ(written.at("ControlOrigin"), "*");
    // The default passed to value() accepts an absent "Password" as well as an empty one.
    EXPECT_EQ(written.value("Password", ""), "") << "no password is made up";
    EXPECT_TRUE(std::filesystem::exists(Beside("Keys.jsonBak")));
}

TEST(KeyCipher, RefusesATextOfAnotherKeyContextOrForm)
{
    const TKeyCipher cipher(kCle);
    // The second argument binds the text to its place, here a kind and a reference. It has to be
    // given again, unchanged, to decipher.
    const std::string sealed = cipher.Chiffre("secret", "KeyRecord 0:B1");
    EXPECT_EQ(cipher.Dechiffre(sealed, "KeyRecord 0:B1"), "secret");
    std::string flipped = sealed;
    // Position 10 lies beyond the three characters of "v1:", in the enciphered part. A letter is
    // swapped for another letter, so the text keeps its form and only its content is wrong.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string text;
        std::string contexte;
        const TKeyCipher* by;
    };
    const TKeyCipher other("une-autre-cle-de-chiffrement-0123456789");
    for (const Case& c :
         {Case{"another reference", sealed, "KeyRecord 0:B2", &cipher},
          Case{"another kind", sealed, "KeyRecord 1:B1", &cipher},
          Case{"another key", sealed, "KeyRecord 0:B1", &other},
          Case{"a changed byte", flipped, "KeyRecord 0:B1", &cipher},
          Case{"cut short", sealed.substr(0, 20), "KeyRecord 0:B1", &cipher},
          Case{"the clear text", "secret", "KeyRecord 0:B1", &cipher},
          Case{"no version", sealed.substr(3), "KeyRecord 0:B1", &cipher},
          Case{"another alphabet", "v1:" + std::string(44, '*'), "KeyRecord 0:B1", &cipher}}) {
        EXPECT_EQ(CodeLeve([&] { c.by->Dechiffre(c.text, c.contexte); }), TErreurKeyRecord::Format) << c.what;
    }
    EXPECT_NE(cipher.Chiffre("secret", "KeyRecord 0:B1"), sealed) << "a fresh nonce each time";
}

} // namespace
} // namespace ardela::server
