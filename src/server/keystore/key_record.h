#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/enum_info.h"

#include <string>

namespace ardela::server {

enum class TTypeKeyRecord { kr_DBMotDePasse, kr_Keys, kr_PasswordSel };
ARDELA_ENUM_INFO(TTypeKeyRecord, "kr_DBMotDePasse", "kr_Keys", "kr_PasswordSel")

class KeyStore;

// The settings of the key store, which the deployment gives at start-up; none has a default.
struct TReglagesKeyStore {
    // Enciphers the rows of "Keys.S3DB" and the account password of "Keys.json": a random text of
    // at least 32 characters.
    std::string CleChiffrement;
    // The database password of the bases made before the key store.
    std::string MotDePasseBDSecours;
    // The PEM files of the local server's TLS certificate and of its clear key.
    std::string CertificatTLS;
    std::string CleTLS;
    // Certificates the client of a remote key server trusts besides none; empty: the system's.
    std::string CAFile;
};

// The secrets of one base or one user, each under a reference (as a rule a SUID): database
// passwords, password salts and certificate sets. The store is opened once per process by
// InitServeur, either the local file "Keys.S3DB" served over HTTPS or a remote key server.
class TSQLKeyRecord : public data::TSQLRecordTimed {
    ARDELA_PERSISTENT(TSQLKeyRecord, data::TSQLRecordTimed)

public:
    TTypeKeyRecord KeyType = TTypeKeyRecord::kr_DBMotDePasse;
    std::string Reference;
    std::string Data; // enciphered by the local store (TKeyCipher)

    static void SetReglages(TReglagesKeyStore reglages);
    static const TReglagesKeyStore& Reglages();

    // Reads "Keys.json" beside the program (written with the defaults when missing), writes the
    // settings read to "Keys.jsonBak", then opens the local store or connects to the remote one.
    static void InitServeur();
    // Closes the store and stops its server (program end, tests).
    static void FermeServeur();
    // The store opened by InitServeur.
    static KeyStore& GetServeur();
    // The port the local server listens on (when "Keys.json" asks for port 0, the one given).
    static int PortServeurLocal();

    // The secret of that kind whose reference is that text exactly; empty when there is none.
    static std::string GetData(const std::string& Reference, TTypeKeyRecord KeyType);
    // Makes a new secret of that kind, stores it in place of the one there and returns it; for
    // kr_Keys the four rows of a certificate set are written and nothing is returned.
    static std::string AutoInitData(const std::string& Reference, TTypeKeyRecord KeyType);
    // Without ForceNew, a base without a stored password has the deployment's fallback password.
    static std::string GetBDPassword(const std::string& SUID, bool ForceNew);
    // Version 2 for a stored salt (the whole stored text), 1 and the user-password salt otherwise.
    static std::string GetSaltUserPassword(const std::string& SUID, int& Version, bool Reinitialise);
    // True when both were stored; otherwise the set is made, read again, and the answer is false.
    static bool GetPrivateKey(const std::string& SUID, std::string& PrivateKey, std::string& PassWord);
    static bool GetCertificat(const std::string& SUID, std::string& Certificat, std::string& PassWord);
};

} // namespace ardela::server
