#pragma once

// The settings and hooks of the login road: the maker's web names and addresses that its
// messages name and open, how the program ends when an account must be reset on the web, and
// how the open base is made on a mounted base.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDSession;
}

namespace ardela::session {

class TBase;

// No value is built in: the start-up sets them from the configuration.
struct TReglagesConnexion {
    // The application secret that enciphers the saved passwords of the server list (the
    // 63-character connection key shared with the server).
    std::string CleConnexion;
    std::string NomSiteWeb;          // the maker's web site, as messages name it
    std::string NomInterfaceWeb;     // its web interface, as messages name it
    std::string AdresseInterfaceWeb; // the web interface; its login page is this + "/login"
    std::string AdresseSiteWeb; // the web site; its password page is this + "/vkr/Identification#ResetPass"
    std::string TelephoneAssistance;
    std::string EmailAssistance;
    std::string AdresseAssistance; // the page of the remote assistance
    // The remote-control program the organisation uses and its arguments, started as they are
    // (no shell reads them); empty: the maker's tool is downloaded, or the page above opened.
    std::vector<std::string> CommandeAssistance;
    std::string AdresseServeurEnLigne; // the server offered when the server list is empty (HTTPS)
};

const TReglagesConnexion& ReglagesConnexion();
// Process-wide. Raises EServerList for a key that is not 63 characters long or an online
// server address that is not https://host[:port][/path]; an empty value stands for "not set".
void SetReglagesConnexion(TReglagesConnexion reglages);

// Ends the process with the code; empty: std::exit. A hook that returns is followed by std::exit.
using TFinDuProgramme = std::function<void(int code)>;
void SetFinDuProgramme(TFinDuProgramme hook);
[[noreturn]] void FinDuProgramme(int code);

// Makes the open base on a mounted base: installed at start-up by the unit of the open base.
using TCreeBase = std::function<std::shared_ptr<TBase>(const std::string& DBName, data::TQDSession& session,
                                                       const std::string& Titre)>;
void SetCreeBase(TCreeBase hook);
const TCreeBase& CreeBase();

} // namespace ardela::session
