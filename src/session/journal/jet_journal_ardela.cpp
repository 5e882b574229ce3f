/*
 * Turns sign-ins, user changes, backups, fiscal archives and screen entries into actions of the
 * base's audit trail. Nearly every event method opens a short-lived TPisteAudit on the journal's
 * base and signer, under the name the action is recorded for, and hands back the ID it answers;
 * nothing is kept between two calls. The change-of-user, backup and archive events pass through
 * one generic method each, told apart by a detail letter. The event names shared with JetJournal
 * are not virtual there, so the static type of the journal decides which version runs, and the
 * inherited ones end in Log, which throws here.
 */
#include "session/journal/jet_journal_ardela.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_config.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/errors/error.h"

namespace ardela::session {

namespace {

using data::TArDeLaClientType;
using data::TPisteAudit;
using foundation::Value;

// The refused screen entry of the journal.
constexpr char kCodeSpecialEcranRefuse = 'g';

} // namespace

JetJournalArdela::JetJournalArdela(data::TSQLRest& rest, data::ISignatureService& signataire)
    : JetJournal(rest), signataire_(signataire)
{}

// Prefers the display name and falls back to the logon name when that is empty. An unknown SUID
// gives an empty string, not an error.
std::string JetJournalArdela::UtilisateurSUIDToUtilisateurName(const std::string& LogonSUID)
{
    data::TSQLUtilisateurBase utilisateur;
    if (!Rest().Retrieve("SUID=?", {Value(LogonSUID)}, utilisateur)) {
        return {};
    }
    return utilisateur.DisplayName.empty() ? utilisateur.LogonName : utilisateur.DisplayName;
}

// Gives the name the audit actions are written under, so it ignores the display name that
// UtilisateurSUIDToUtilisateurName prefers. An unknown SUID gives an empty name, which the callers
// here pass on to the audit trail unchecked.
std::string JetJournalArdela::UtilisateurSUIDToLogonName(const std::string& LogonSUID)
{
    data::TSQLUtilisateurBase utilisateur;
    return Rest().Retrieve("SUID=?", {Value(LogonSUID)}, utilisateur) ? utilisateur.LogonName : std::string();
}

// The SUID is ignored because the journal works on a single base, whose own configuration holds
// the title; an absent setting reads as an empty string.
std::string JetJournalArdela::BaseSUIDToBaseName(const std::string&)
{
    return data::TSQLConfig::GetValue(Rest(), "Base.Titre", Value("")).ToText();
}

std::string JetJournalArdela::BaseSUIDToStructureSUID(const std::string&)
{
    return data::TSQLConfig::GetValue(Rest(), "Structure.SUID", Value("")).ToText();
}

// Kinds {"A", "B"} with SUIDs {"1", "2"} give "A.1" CR "B.2" CR, each pair in its double quotes
// and the last one also followed by a CR. When the lists differ in length, the surplus of the
// longer one is dropped.
std::string JetJournalArdela::ChaineFiltrage(const std::vector<std::string>& aTable,
                                             const std::vector<std::string>& aSUID)
{
    std::string filtre;
    for (std::size_t i = 0; i < aTable.size() && i < aSUID.size(); ++i) {
        filtre += "\"" + aTable[i] + "." + aSUID[i] + "\"\r";
    }
    return filtre;
}

// Throws whatever the arguments, so that an event sent down the inherited path fails loudly
// instead of being lost without a row.
TID JetJournalArdela::Log(int, const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&)
{
    throw foundation::Error("TSQLJET.Log : le journal de la base ne range aucune ligne de journal");
}

// The result of UserLogin is dropped and 0 returned, so a caller cannot take from here the ID that
// Deconnexion expects.
TID JetJournalArdela::Connexion(const std::string& LogonSUID, const std::string&, const std::string&,
                                const std::string&)
{
    TPisteAudit(Rest(), signataire_, UtilisateurSUIDToLogonName(LogonSUID), 0)
        .UserLogin(TArDeLaClientType::lctServeur);
    return 0;
}

// IdJetConnexion goes through unchanged and ties the logout to its login; IsTimeOut tells an
// expired session from a logout asked for.
TID JetJournalArdela::Deconnexion(const std::string& LogonSUID, const std::string&, TID IdJetConnexion,
                                  bool IsTimeOut)
{
    return TPisteAudit(Rest(), signataire_, UtilisateurSUIDToLogonName(LogonSUID), 0)
        .UserLogout(TArDeLaClientType::lctServeur, IsTimeOut, IdJetConnexion);
}

// Common path of the user events: LogonName is who acts, UserSUID and LogonUser who is changed.
// CodeDetail tells the cases apart: "b" for a password, "c" for an added user, "d" for a removed
// one. The two other SUIDs and Client are accepted but not recorded.
TID JetJournalArdela::ChangementDroitUtilisateur(const std::string&, const std::string& LogonName,
                                                 const std::string& UserSUID, const std::string& LogonUser,
                                                 const std::string&, const std::string& AncienneInfo,
                                                 const std::string& NouvelleInfo, const std::string&,
                                                 const std::string& VersionClient,
                                                 const std::string& CodeDetail)
{
    return TPisteAudit(Rest(), signataire_, LogonName, 0)
        .UserChangeDroitServeur(TArDeLaClientType::lctServeur, CodeDetail, VersionClient, UserSUID, LogonUser,
                                AncienneInfo, NouvelleInfo);
}

// A new user has no earlier state, hence the empty old information next to the new one.
TID JetJournalArdela::AjoutUtilisateur(const std::string& LogonSUID, const std::string& LogonName,
                                       const std::string& UserSUID, const std::string& LogonUser,
                                       const std::string& BaseSUID, const std::string& NouvelleInfo,
                                       const std::string& Client, const std::string& VersionClient)
{
    return ChangementDroitUtilisateur(LogonSUID, LogonName, UserSUID, LogonUser, BaseSUID, "", NouvelleInfo,
                                      Client, VersionClient, "c");
}

// Only UserSUID identifies the user concerned: the logon name and both information texts stay
// empty, so the entry tells that a password changed and nothing of its content.
TID JetJournalArdela::ChangementMotPasse(const std::string& LogonSUID, const std::string& LogonName,
                                         const std::string& UserSUID, const std::string& Client,
                                         const std::string& VersionClient)
{
    return ChangementDroitUtilisateur(LogonSUID, LogonName, UserSUID, "", "", "", "", Client, VersionClient,
                                      "b");
}

TID JetJournalArdela::SupressionUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                            const std::string& LogonUser, const std::string& BaseSUID,
                                            const std::string& Client, const std::string& VersionClient)
{
    return ChangementDroitUtilisateur(LogonSUID, UtilisateurSUIDToLogonName(LogonSUID), UserSUID, LogonUser,
                                      BaseSUID, "", "", Client, VersionClient, "d");
}

TID JetJournalArdela::DataExportRGPD(const std::string& UserName, const std::string& Origine,
                                     const std::string& InfoExport, const std::string& Description)
{
    return TPisteAudit(Rest(), signataire_, UserName, 0).DataExportRGPD(Origine, InfoExport, Description);
}

// The ID comes back through the reference and must be kept by the caller: FinFonctionSpeciale
// opens another TPisteAudit, and this ID is all that links the end to its beginning.
void JetJournalArdela::DebutFonctionSpeciale(const std::string& Information, const std::string& UserName,
                                             TID& IdLogPisteAudit)
{
    IdLogPisteAudit = TPisteAudit(Rest(), signataire_, UserName, 0).DebutFonctionSpeciale(Information);
}

TID JetJournalArdela::FinFonctionSpeciale(const std::string& UserName, TID IdLogPisteAudit)
{
    return TPisteAudit(Rest(), signataire_, UserName, 0).FinFonctionSpeciale(IdLogPisteAudit);
}

TID JetJournalArdela::RestaurationBase(const std::string& OperateurLogonName)
{
    return TPisteAudit(Rest(), signataire_, OperateurLogonName, 0).Restaure();
}

// Echec only chooses the branch: its text is not passed to the audit trail. Info is recorded for
// an accepted entry only.
TID JetJournalArdela::EntreEcran(const std::string& UserName, const std::string& NomEcran,
                                 const std::string& Echec, const foundation::TEnvironnementInfo& Info)
{
    TPisteAudit piste(Rest(), signataire_, UserName, 0);
    return Echec.empty() ? piste.EntreEcran(NomEcran, Info)
                         : piste.TentativeEntreEcranSansDroits(NomEcran, kCodeSpecialEcranRefuse);
}

// The action is written under the recipient's e-mail address, not under a logon name; LogonSUID is
// ignored. The wrappers below pass "a" for a request and "c" for a failure, the only one with an
// error text.
TID JetJournalArdela::SauvegardeGenerique(const std::string&, const std::string& EmailDestinataire,
                                          const std::string& CodeDetail, const std::string& TexteErreur)
{
    return TPisteAudit(Rest(), signataire_, EmailDestinataire, 0).Sauvegarde(CodeDetail, TexteErreur);
}

TID JetJournalArdela::DemandeDeSauvegarde(const std::string& LogonSUID, const std::string& EmailDestinataire)
{
    return SauvegardeGenerique(LogonSUID, EmailDestinataire, "a", "");
}

// The caller chooses the detail code here, so it must not reuse "a" or "c" for a backup that is
// neither a request nor a failure.
TID JetJournalArdela::SauvegardeBase(const std::string& LogonSUID, const std::string& EmailDestinataire,
                                     const std::string& SousCode)
{
    return SauvegardeGenerique(LogonSUID, EmailDestinataire, SousCode, "");
}

TID JetJournalArdela::SauvegardeBaseErreur(const std::string& LogonSUID, const std::string& EmailDestinataire,
                                           const std::string& TexteErreur)
{
    return SauvegardeGenerique(LogonSUID, EmailDestinataire, "c", TexteErreur);
}

// Same scheme as SauvegardeGenerique, with fixed codes throughout: "a" requested, "b" done, "c"
// failed.
TID JetJournalArdela::ArchiveFiscaleGenerique(const std::string&, const std::string& EmailDestinataire,
                                              const std::string& CodeDetail, const std::string& TexteErreur)
{
    return TPisteAudit(Rest(), signataire_, EmailDestinataire, 0).ArchiveFiscal(CodeDetail, TexteErreur);
}

TID JetJournalArdela::DemandeArchiveFiscale(const std::string& LogonSUID,
                                            const std::string& EmailDestinataire)
{
    return ArchiveFiscaleGenerique(LogonSUID, EmailDestinataire, "a", "");
}

TID JetJournalArdela::ArchiveFiscaleBase(const std::string& LogonSUID, const std::string& EmailDestinataire)
{
    return ArchiveFiscaleGenerique(LogonSUID, EmailDestinataire, "b", "");
}

TID JetJournalArdela::ArchiveFiscaleErreur(const std::string& LogonSUID, const std::string& EmailDestinataire,
                                           const std::string& TexteErreur)
{
    return ArchiveFiscaleGenerique(LogonSUID, EmailDestinataire, "c", TexteErreur);
}

// Goes through the static function of TPisteAudit, which takes the base, the signer and the user
// directly, and passes on the caller's AExercice where the other events give a fixed 0.
TID JetJournalArdela::RecordChange(const std::string& aUserName, std::int64_t AExercice,
                                   data::TPisteAuditRecordState State, const data::TSQLRecord& aOldRec,
                                   const data::TSQLRecord& aNewRec, const std::string& Description)
{
    return TPisteAudit::RecordChange(Rest(), signataire_, aUserName, AExercice, State, aOldRec, aNewRec,
                                     Description);
}

} // namespace ardela::session
