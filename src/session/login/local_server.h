#pragma once

#include "foundation/errors/error.h"

#include <memory>
#include <string>

namespace ardela::data {
class TQDSession;
}

namespace ardela::session {

// A local server that cannot be made or used as asked (it exists already, a refused logon or
// password, an unreadable salt file).
class ELocalServer : public foundation::Error {
public:
    using Error::Error;
};

// The fewest characters of a password of the local server.
inline constexpr std::size_t kLongueurMotDePasse = 12;

// What the local server's "ServeurLocal.json" holds.
struct LocalServerSettings {
    std::string PasswordSalt;
    std::string SignatureKey;
};

// The embedded default server: a folder holding the directory base ("ardela", on root "root")
// and the member bases, each a file named after its DBName, and the salt of its users'
// passwords with the key of its signatures. Its folder is fixed by the program, never by what a person types.
class LocalServer {
public:
    // `folder` ends with "/".
    explicit LocalServer(std::string folder);
    // "Bases/" in the user-data parent.
    static std::string DefaultFolder();

    const std::string& Folder() const { return folder_; }
    // The file of its directory of users and bases.
    std::string DirectoryFile() const;
    // Refuses (ELocalServer) a logon that is no e-mail address as typed.
    static void VerifieLogon(const std::string& logon);
    // Made: its directory and its salt are there.
    bool Exists() const;
    // Makes the folder with its directory, its first user and a demonstration base "Demo" with
    // its first fiscal year (the current calendar year), every right on sector 1 for the user
    // and the official chart read from `referenceChart` (a transfer file of the reference
    // chart), with the internal chart of "PlanInterne.json" when its folder holds one. Raises ELocalServer
    // when it exists or the logon or the password is refused; nothing is left behind when it fails.
    // Answers the first user's recovery code, to be shown once: the server keeps only its verifier.
    std::string Create(const std::string& logon, const std::string& password,
                       const std::string& referenceChart) const;
    // Gives the logon a new password against its recovery code and answers the new code, to be
    // shown once; raises ELocalServer when the code is not the logon's or the password is refused.
    std::string RecupereMotDePasse(const std::string& logon, const std::string& code,
                                   const std::string& password) const;
    // Refuses (ELocalServer) a password of fewer than kLongueurMotDePasse characters.
    static void VerifieMotDePasse(const std::string& password);
    // Installs for the process the salt of its users' passwords and the key that signs its
    // bases' audit trails, both drawn when it was made; raises when its file does not read.
    void Install() const;
    // The settings of the file's text; raises ELocalServer for a text that is not its form.
    static LocalServerSettings ReadSettings(const std::string& text);
    // A kind-7 session of the folder for that logon, marked as the local server.
    std::unique_ptr<data::TQDSession> Session(const std::string& name, const std::string& logon,
                                              const std::string& password) const;

private:
    std::string SaltFile() const;
    std::string Fill(const std::string& logon, const std::string& password,
                     const std::string& referenceChart) const;

    std::string folder_;
};

} // namespace ardela::session
