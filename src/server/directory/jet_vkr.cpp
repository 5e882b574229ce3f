/*
 * Writes the journal's event rows and reads them back. The user events go through
 * EvenementUtilisateur, which turns SUIDs into names, builds a label, a JSON detail and a filter
 * text, and passes them to Log, which skips a repeat and otherwise signs and stores the row.
 * Historique later finds rows by searching that filter text, so the tokens ChaineFiltrage writes
 * and the pattern Historique builds must keep the same form.
 */
#include "server/directory/jet_vkr.h"

#include "data/model/records_directory.h"
#include "data/orm/sql_rest.h"
#include "data/signatures/signature_service.h"
#include "data/sql/sql_like.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/checked_cast.h"

#include <nlohmann/json.hpp>

namespace ardela::server {

namespace {

using foundation::Value;
using nlohmann::ordered_json;

// Used both for the stored filter tokens and for the search pattern. The closing quote ends the
// SUID, so a search for "Base.A1" does not also find "Base.A12".
std::string Guillemets(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

// The signer is kept by reference and must outlive the journal.
JetJournalVKR::JetJournalVKR(data::TSQLRest& rest, data::ISignatureService& signataire)
    : JetJournal(rest), Horloge(foundation::MaintenantALaSeconde), signataire_(signataire)
{}

std::string JetJournalVKR::UtilisateurSUIDToUtilisateurName(const std::string& LogonSUID)
{
    data::TSQLUtilisateur utilisateur;
    // An unknown SUID is no error: the name comes back empty and the event is still written
    // without it.
    if (!Rest().Retrieve("SUID=?", {Value(LogonSUID)}, utilisateur)) {
        return {};
    }
    return utilisateur.DisplayName.empty() ? utilisateur.LogonName : utilisateur.DisplayName;
}

std::string JetJournalVKR::BaseSUIDToBaseName(const std::string& BaseSUID)
{
    data::TSQLBase base;
    return Rest().Retrieve("SUID=?", {Value(BaseSUID)}, base) ? base.Titre : std::string();
}

std::string JetJournalVKR::BaseSUIDToStructureSUID(const std::string& BaseSUID)
{
    data::TSQLBase base;
    data::TSQLStructure structure;
    // The order matters: the second lookup uses the structure's row ID that the first one loaded
    // into base. If either row is absent the result is empty.
    if (!Rest().Retrieve("SUID=?", {Value(BaseSUID)}, base) ||
        !Rest().Retrieve(base.IDStructure.value, structure)) {
        return {};
    }
    return structure.SUID;
}

std::string JetJournalVKR::ChaineFiltrage(const std::vector<std::string>& aTable,
                                          const std::vector<std::string>& aSUID)
{
    std::string filtre;
    // Tables and SUIDs are paired by position, stopping at the shorter list. An empty SUID leaves
    // no token: {"Utilisateur", "Base"} with {"U1", ""} gives "Utilisateur.U1", in its quotes,
    // followed by one carriage return.
    for (std::size_t i = 0; i < aTable.size() && i < aSUID.size(); ++i) {
        if (!aSUID[i].empty()) {
            filtre += Guillemets(aTable[i] + "." + aSUID[i]) + "\r";
        }
    }
    return filtre;
}

TID JetJournalVKR::Log(int aEVT_NUM, const std::string& aEVT_NUMdetail, const std::string& aEVT_LIB,
                       const std::string& aOPE_NID, const std::string& aFiltrage, const std::string& aINF)
{
    // The clock is read once, so the stamp searched for below and the stamp stored are the same
    // even if a second passes in between.
    const std::string gdh = foundation::DateTimeToStampUTF8(Horloge());
    data::TSQLJET jet;
    // Number, detail and stamp alone make the key of a repeat; label, operator, filter and JSON
    // are not compared.
    if (Rest().Retrieve("(EVT_Num=?) and (EVT_NUMdetail=?) and (GDH=?)",
                        {Value(aEVT_NUM), Value(aEVT_NUMdetail), Value(gdh)}, jet)) {
        return 0;
    }
    // Starts again from a blank row, so nothing of the lookup above can reach the new one.
    jet = data::TSQLJET();
    jet.EVT_NUM = aEVT_NUM;
    jet.EVT_NUMdetail = aEVT_NUMdetail;
    jet.EVT_LIB = aEVT_LIB;
    jet.OPE_NID = aOPE_NID;
    jet.INF = aINF;
    jet.Filtrage = aFiltrage;
    jet.GDH = gdh;
    // Every field has to be set before this call, since the row is signed and saved in one go.
    return jet.SigneEtSauve(Rest(), signataire_);
}

TID JetJournalVKR::EvenementUtilisateur(const std::string& detail, const std::string& libelle,
                                        const std::string& LogonSUID, const std::string& UserSUID,
                                        const std::string& BaseSUID, const std::string& AncienneInfo,
                                        const std::string& NouvelleInfo, const std::string& Client,
                                        const std::string& VersionClient)
{
    const std::string operateur = UtilisateurSUIDToUtilisateurName(LogonSUID);
    const std::string utilisateur = UtilisateurSUIDToUtilisateurName(UserSUID);
    // Without a base both strings stay empty and no lookup is made; the " sur" part of the label
    // and the "Base" token of the filter then drop out by themselves. With one, the SUID returned
    // here, not the argument, goes into the JSON and the filter.
    const auto [baseSUID, baseName] =
        BaseSUID.empty() ? std::pair<std::string, std::string>() : BaseEnregistree(BaseSUID);
    const std::string sur = BaseSUID.empty() ? std::string() : " sur " + Guillemets(baseName);
    // ordered_json keeps the members in the order written here, so the stored text has a fixed
    // layout.
    const ordered_json info = {{"Environnement", EnvironnementJson()},
                               {"LogonName", operateur},
                               {"Client", Client},
                               {"ClientVersion", VersionClient},
                               {"BaseSUID", baseSUID},
                               {"BaseName", baseName},
                               {"UserSUID", UserSUID},
                               {"UserName", utilisateur},
                               {"AncienInfo", AncienneInfo},
                               {"NouveauInfo", NouvelleInfo}};
    // The label reads, for a creation by Anne, Création de Paul sur "Base1", then the environment
    // text, then par Anne. The operator is stored by SUID in OPE_NID and by name in the label, so
    // the label keeps the name held at the time of the event.
    return Log(130, detail,
               libelle + utilisateur + sur + foundation::EnvironnementInfoDepuis(Environnement) + " par " +
                   operateur,
               LogonSUID, ChaineFiltrage({"Utilisateur", "Base"}, {UserSUID, baseSUID}), info.dump());
}

TID JetJournalVKR::AjoutUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                    const std::string& BaseSUID, const std::string& NouvelleInfo,
                                    const std::string& Client, const std::string& VersionClient)
{
    // The detail letter tells the user events apart under the number 130, and it also enters Log's
    // key, so a creation and a deletion in the same second are both kept.
    return EvenementUtilisateur("c", "Création de ", LogonSUID, UserSUID, BaseSUID, {}, NouvelleInfo, Client,
                                VersionClient);
}

TID JetJournalVKR::ChangementInfoUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                             const std::string& BaseSUID, const std::string& AncienneInfo,
                                             const std::string& NouvelleInfo, const std::string& Client,
                                             const std::string& VersionClient)
{
    return EvenementUtilisateur("a", "Changement des informations/droits de ", LogonSUID, UserSUID, BaseSUID,
                                AncienneInfo, NouvelleInfo, Client, VersionClient);
}

TID JetJournalVKR::ChangementInfoUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                             const std::string& AncienneInfo, const std::string& NouvelleInfo,
                                             const std::string&, const std::string&)
{
    // The overloads take only strings, so the number of arguments alone picks one: seven for a
    // change tied to a base, six for this one. Leaving out an argument of the longer form would
    // compile and shift the base's SUID into the old information.
    return EvenementUtilisateur("b", "Changement des informations de ", LogonSUID, UserSUID, {}, AncienneInfo,
                                NouvelleInfo, {}, {});
}

TID JetJournalVKR::SupressionUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                                         const std::string& BaseSUID, const std::string& Client,
                                         const std::string& VersionClient)
{
    return EvenementUtilisateur("d", "Supression de ", LogonSUID, UserSUID, BaseSUID, {}, {}, Client,
                                VersionClient);
}

std::string JetJournalVKR::GetSignature(TID ID)
{
    return ID < 2 ? std::string()
                  : data::TSQLSignedRecord::GetSignature(Rest(), data::TSQLJET::StaticClass(), ID);
}

ordered_json JetJournalVKR::GetJET()
{
    ordered_json rows = ordered_json::array();
    for (auto& row : Rest().RetrieveList(data::TSQLJET::StaticClass(), "ID>0 ORDER BY ID DESC", {})) {
        // The loop takes each row by mutable reference because its ownership moves into the cast;
        // the row is released once its JSON has been made.
        rows.push_back(foundation::CheckedOwnerCast<data::TSQLJET>(std::move(row))->ToJson());
    }
    return {{"Jet", rows}};
}

ordered_json JetJournalVKR::Historique(const std::string& kind, const std::string& SUID, bool withOperator)
{
    // The SUID is escaped before the outer % signs are added, so a % or _ inside it is matched
    // literally. Kind "Base" and SUID "B1" search for %"Base.B1"%.
    const std::string pattern = "%" + data::EscapeLikePattern(Guillemets(kind + "." + SUID)) + "%";
    ordered_json rows = ordered_json::array();
    // The escape clause must stay with the escaped pattern. Rows come latest stamp first, and
    // those sharing a stamp in rising ID order.
    for (const auto& row : Rest().RetrieveList(
             data::TSQLJET::StaticClass(),
             std::string("(Filtrage like ?") + data::kLikeEscapeClause + ") ORDER BY GDH DESC, ID ASC",
             {Value(pattern)}, "ID,EVT_NUM,EVT_NUMdetail,GDH,EVT_LIB,OPE_NID")) {
        // Only the columns named in the query are loaded; a member added to the line below must be
        // added to that list too.
        const auto& jet = static_cast<const data::TSQLJET&>(*row);
        ordered_json line = {{"Id", jet.ID},
                             {"EVT_NUM", jet.EVT_NUM},
                             {"EVT_NUMdetail", jet.EVT_NUMdetail},
                             {"GDH", jet.GDH},
                             {"EVT_LIB", jet.EVT_LIB}};
        if (withOperator) {
            line["OPE_NID"] = jet.OPE_NID;
        }
        rows.push_back(std::move(line));
    }
    return {{"Historique", rows}};
}

ordered_json JetJournalVKR::GetJETStructure(const std::string& SUIDStructure)
{
    return Historique("Structure", SUIDStructure, true);
}

ordered_json JetJournalVKR::GetJETUtilisateur(const std::string& SUIDUtilisateur)
{
    // The kind must be spelled as the table name given to ChaineFiltrage, or nothing matches. A
    // user's history leaves out the operator.
    return Historique("Utilisateur", SUIDUtilisateur, false);
}

ordered_json JetJournalVKR::GetJETBase(const std::string& SUIDBase)
{
    return Historique("Base", SUIDBase, true);
}

} // namespace ardela::server
