#pragma once

#include "session/journal/jet_journal.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
}

namespace ardela::server {

using data::TID;

// The back-office journal: the technical events of the service as signed, chained rows of the
// table "JET" of the directory base, naming users, bases and structures from the directory.
class JetJournalVKR : public session::JetJournal {
public:
    // Both are the caller's; the signer signs every row written.
    JetJournalVKR(data::TSQLRest& rest, data::ISignatureService& signataire);

    std::string UtilisateurSUIDToUtilisateurName(const std::string& LogonSUID) override;
    std::string BaseSUIDToBaseName(const std::string& BaseSUID) override;
    std::string BaseSUIDToStructureSUID(const std::string& BaseSUID) override;
    std::string ChaineFiltrage(const std::vector<std::string>& aTable,
                               const std::vector<std::string>& aSUID) override;
    // The same event (number, detail) is stored at most once per second: 0 for the second one.
    TID Log(int aEVT_NUM, const std::string& aEVT_NUMdetail, const std::string& aEVT_LIB,
            const std::string& aOPE_NID, const std::string& aFiltrage, const std::string& aINF) override;

    // The user events of the back office, all event 130.
    TID AjoutUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                         const std::string& BaseSUID, const std::string& NouvelleInfo,
                         const std::string& Client, const std::string& VersionClient);
    TID ChangementInfoUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                  const std::string& BaseSUID, const std::string& AncienneInfo,
                                  const std::string& NouvelleInfo, const std::string& Client,
                                  const std::string& VersionClient);
    TID ChangementInfoUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                  const std::string& AncienneInfo, const std::string& NouvelleInfo,
                                  const std::string& Client, const std::string& VersionClient);
    TID SupressionUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                              const std::string& BaseSUID, const std::string& Client,
                              const std::string& VersionClient);

    // Empty for an ID below 2.
    std::string GetSignature(TID ID);
    // {"Jet": every row, every column, last first}.
    nlohmann::ordered_json GetJET();
    // {"Historique": the rows whose filter names that structure, user or base}.
    nlohmann::ordered_json GetJETStructure(const std::string& SUIDStructure);
    nlohmann::ordered_json GetJETUtilisateur(const std::string& SUIDUtilisateur);
    nlohmann::ordered_json GetJETBase(const std::string& SUIDBase);

    // The time of writing; the machine's, to the second, unless a test sets its own.
    std::function<foundation::TDateTime()> Horloge;

private:
    nlohmann::ordered_json Historique(const std::string& kind, const std::string& SUID, bool withOperator);
    TID EvenementUtilisateur(const std::string& detail, const std::string& libelle,
                             const std::string& LogonSUID, const std::string& UserSUID,
                             const std::string& BaseSUID, const std::string& AncienneInfo,
                             const std::string& NouvelleInfo, const std::string& Client,
                             const std::string& VersionClient);

    data::ISignatureService& signataire_;
};

} // namespace ardela::server
