/*
 * Plays the session's role for code under test without opening a base. Lookups answer from maps
 * that a test fills, piece numbers come from counters, and registered pieces are kept in a list
 * for the test to inspect. A few members give a neutral answer, such as an empty text or false.
 * The others end in SansBase, which throws, so a test that strays into the database, files or
 * reports stops at once with the name of what it asked for.
 */
#include "testing/session/role_fake.h"

#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_vue.h"
#include "foundation/core/value.h"
#include "foundation/files/disk_file_provider.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"

namespace ardela::session::testing {

namespace {

// Being noreturn, it lets members that return a reference or a value end on this call with no
// return statement. A caller never gets a dummy object to work with.
[[noreturn]] void SansBase(const std::string& quoi)
{
    throw ERoleFake("Le faux n'a pas de base : " + quoi);
}

// Shared by GetValuePI, GetValuePO and GetValuePOH, which differ only in the map they pass. An
// amount that the test did not set reads as a default Money, not as an error.
foundation::Money Lue(const std::map<std::string, foundation::Money>& valeurs, const std::string& champ,
                      const std::string& numero, const TContexteComptableCustom* contexte)
{
    // The maps hold one set of amounts, with no notion of context, so a caller that passes one is
    // refused instead of being given amounts that ignore it.
    if (contexte != nullptr) {
        SansBase("contexte comptable");
    }
    // Field and number are joined by a single space: field "Debit" of account "512000" is looked
    // up under "Debit 512000". A test must fill its maps with keys of exactly this form.
    const auto trouve = valeurs.find(champ + " " + numero);
    return trouve == valeurs.end() ? foundation::Money() : trouve->second;
}

} // namespace

IBaseDroits& RoleFake::Autorisations()
{
    SansBase("Autorisations");
}

data::TQDConnection& RoleFake::Connection() const
{
    SansBase("Connection");
}

data::TSQLRest& RoleFake::RestClient() const
{
    SansBase("RestClient");
}

TClient_RestServiceArDeLa& RoleFake::Services() const
{
    SansBase("Services");
}

data::TPisteAuditDataset& RoleFake::PisteAuditDataset()
{
    SansBase("PisteAuditDataset");
}

void RoleFake::PisteAuditMessageSystem(const std::string& /*Desc*/)
{
    SansBase("PisteAuditMessageSystem");
}

// Throws before looking at the batch, so a test cannot take an unsent batch for a successful one.
bool RoleFake::EnvoieBatchAvecPisteAudit(data::TSQLBatch& /*Batch*/, const std::string& /*What*/)
{
    SansBase("EnvoieBatchAvecPisteAudit");
}

TContexteUtilisateur& RoleFake::ContexteUtilisateur() const
{
    SansBase("ContexteUtilisateur");
}

TContexteComptable& RoleFake::ContexteComptable() const
{
    SansBase("ContexteComptable");
}

// The empty set means nothing is to be copied, whatever the operation. Reading is allowed but
// SetTypeRecopie throws, since a stored choice would not show up here.
SetOfRecopieCompta RoleFake::GetTypeRecopie(foundation::TTypeOperation /*operation*/) const
{
    return {};
}

void RoleFake::SetTypeRecopie(foundation::TTypeOperation /*operation*/, SetOfRecopieCompta /*value*/)
{
    SansBase("SetTypeRecopie");
}

data::TSQLRest& RoleFake::RestBaseParametrage()
{
    SansBase("RestBaseParametrage");
}

data::TQDConnection& RoleFake::ConnexionBaseParametrage()
{
    SansBase("ConnexionBaseParametrage");
}

std::string RoleFake::GetParametreBaseParametrage(const std::string& /*NomEcran*/,
                                                  const std::string& /*NomObjet*/)
{
    SansBase("GetParametreBaseParametrage");
}

// Splits by length alone, with no look at a chart of accounts, so UseRef has no effect. The two
// other overloads go through this one and thus cut at the same place.
void RoleFake::DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::string& Perso,
                              bool /*UseRef*/)
{
    // A number shorter than TailleOfficiel is taken whole. With a size of 6, "51200012" gives
    // "512000" and "12", while "512" gives "512" and an empty rest.
    Officiel = NumCpt.substr(0, TailleOfficiel);
    // The length test is needed because substr throws when its start lies beyond the end of the
    // text.
    Perso = NumCpt.size() > TailleOfficiel ? NumCpt.substr(TailleOfficiel) : std::string();
}

void RoleFake::DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso)
{
    std::string perso;
    DecodeComptePO(NumCpt, Officiel, perso, false);
    // -1 marks the lack of a personal part, which keeps it apart from a part that is "0". Leading
    // zeros are lost ("012" gives 12), and stoll throws if the part does not start with a number.
    Perso = perso.empty() ? -1 : std::stoll(perso);
}

void RoleFake::DecodeComptePO(const std::string& NumCpt, std::string& Officiel)
{
    std::string perso;
    DecodeComptePO(NumCpt, Officiel, perso, false);
}

bool RoleFake::IsCotisation(const foundation::Value& compte)
{
    // Goes through the text overload, so a test that sets up accounts as text gets the same answer
    // for both forms.
    return IsCotisation(compte.ToTextOr(""));
}

bool RoleFake::IsNominatif(const foundation::Value& compte)
{
    return IsNominatif(compte.ToTextOr(""));
}

std::string RoleFake::IsLucratif(const std::string& compte)
{
    // The account must match a key in full; a prefix of it or a longer number finds nothing and
    // gives an empty text.
    const auto trouve = Lucratifs.find(compte);
    return trouve == Lucratifs.end() ? std::string() : trouve->second;
}

std::string RoleFake::IsLucratif(const foundation::Value& compte)
{
    return IsLucratif(compte.ToTextOr(""));
}

std::string RoleFake::getC_LABEL_PLAN_ANALYTIQUES(foundation::TPlanAnalytiques Value)
{
    // Enumerators count from 0 and labels from 1, so the value 0 reads "Plan 1".
    return "Plan " + std::to_string(static_cast<int>(Value) + 1);
}

std::shared_ptr<data::TQDMemoryTable> RoleFake::TableLienOfficielInterne()
{
    SansBase("TableLienOfficielInterne");
}

void RoleFake::ConstruitPlanPremiereUtilisation()
{
    SansBase("ConstruitPlanPremiereUtilisation");
}

std::string RoleFake::AjouteCompteAna(foundation::TPlanAnalytiques)
{
    SansBase("AjouteCompteAna");
}

std::string RoleFake::SecteurNameByID(TID ID) const
{
    // An ID that the test did not name gives an empty text, not an exception.
    const auto trouve = Secteurs.find(ID);
    return trouve == Secteurs.end() ? std::string() : trouve->second;
}

foundation::Money RoleFake::GetValuePI(const std::string& aFieldName, const std::string& aNumero,
                                       TContexteComptableCustom* aCtxt)
{
    return Lue(ValeursPI, aFieldName, aNumero, aCtxt);
}

foundation::Money RoleFake::GetValuePO(const std::string& aFieldName, const std::string& aNumero,
                                       TContexteComptableCustom* aCtxt)
{
    return Lue(ValeursPO, aFieldName, aNumero, aCtxt);
}

foundation::Money RoleFake::GetValuePOH(const std::string& aFieldName, const std::string& aNumero,
                                        TContexteComptableCustom* vCtxt)
{
    return Lue(ValeursPOH, aFieldName, aNumero, vCtxt);
}

foundation::TNiveauErreur RoleFake::LanceGeneration(foundation::TTypeGeneration,
                                                    foundation::TPeriodeGeneration, int,
                                                    foundation::TDateTime, foundation::TDateTime, TID,
                                                    const std::string&, bool, foundation::TGEOption,
                                                    const TAttenteGeneration&)
{
    // No argument is read, and the final callback is not called before the throw.
    SansBase("LanceGeneration");
}

std::string RoleFake::GetDerniereGenerationFiltreEcriture(const std::string& /*Prefix*/)
{
    SansBase("GetDerniereGenerationFiltreEcriture");
}

std::shared_ptr<data::TQDMemoryTable> RoleFake::TableBalancePO()
{
    SansBase("TableBalancePO");
}

std::shared_ptr<data::TQDMemoryTable> RoleFake::TableBalancePI()
{
    SansBase("TableBalancePI");
}

void RoleFake::ResetTableBalances(foundation::TProgress* /*aProgress*/)
{
    // Not a silent no-op: code that refreshes the balances after a write fails here, so it needs a
    // real base to be tested.
    SansBase("ResetTableBalances");
}

std::string RoleFake::GetLibelleDerniereGeneration(bool /*Cloturee*/, bool /*aTextExtended*/)
{
    SansBase("GetLibelleDerniereGeneration");
}

double RoleFake::GetPourcentageDerniereGeneration()
{
    SansBase("GetPourcentageDerniereGeneration");
}

std::string RoleFake::GetLibelleBordereaux(int /*TypeFormat*/, const std::string& /*Compte*/,
                                           TID /*Adherent*/)
{
    SansBase("GetLibelleBordereaux");
}

std::string RoleFake::GetPrefixePiece(foundation::TTypePiece TypePiece)
{
    // A type without a prefix gives an empty text, which NumeroPieceNormalise turns into a bare
    // number.
    const auto trouve = Prefixes.find(TypePiece);
    return trouve == Prefixes.end() ? std::string() : trouve->second;
}

std::int64_t RoleFake::NumeroPieceCreer(foundation::TTypePiece TypePiece,
                                        foundation::TDateTime /*DateOperation*/)
{
    // An unused type starts at zero, so its first number is 1; a test that sets the counter to 41
    // gets 42. Each call uses up a number, and the date is ignored, so the count does not restart
    // with a new year.
    return ++Derniers[TypePiece];
}

std::string RoleFake::NumeroPieceNormalise(foundation::TTypePiece TypePiece,
                                           foundation::TDateTime /*DateOperation*/, std::int64_t Numero)
{
    // Prefix "F-" and number 7 give "F-7", with no padding and no year. This is the form that
    // TypePiece can read back.
    return GetPrefixePiece(TypePiece) + std::to_string(Numero);
}

foundation::TTypePiece RoleFake::TypePiece(const std::string& NumeroPiece)
{
    // The first matching prefix wins, in the map's own order. If one prefix begins another, as "F"
    // does "FA", that order decides the type, so tests do better with prefixes that do not
    // overlap.
    for (const auto& [type, prefixe] : Prefixes) {
        // Every text starts with the empty prefix, so without this check a type with no prefix
        // would claim any piece number.
        if (!prefixe.empty() && NumeroPiece.starts_with(prefixe)) {
            return type;
        }
    }
    return foundation::TTypePiece::tpInconnu;
}

std::string RoleFake::DonneNomPiece(foundation::TDateTime /*aDateOperation*/,
                                    const std::string& /*NumeroPiece*/, const std::string& /*Libelle*/)
{
    return {};
}

void RoleFake::EnregistrePiece(foundation::TDateTime /*DateOperation*/, const std::string& /*Libelle*/,
                               const std::string& NumeroPiece)
{
    // Only the number is kept, in call order and with duplicates, so a test can check both how
    // often and in which order pieces were registered.
    PiecesEnregistrees.push_back(NumeroPiece);
}

std::string RoleFake::CheminDossierClient(const std::string& /*NumCompte*/,
                                          const std::string& /*SousDossier*/)
{
    SansBase("CheminDossierClient");
}

std::string RoleFake::NomClient(const std::string& /*NumCompte*/)
{
    return {};
}

std::string RoleFake::CourrielClient(const std::string& /*NumCompte*/)
{
    return {};
}

TInfoConfig& RoleFake::InfoConfig()
{
    SansBase("InfoConfig");
}

foundation::TBloqueFile& RoleFake::Bloquefile(const std::string& FileName, bool /*isUserFile*/)
{
    // The file name goes into the message, to show which document the code tried to lock.
    SansBase("Bloquefile " + FileName);
}

// Does nothing instead of throwing: Bloquefile hands out no lock, so there is nothing to give
// back.
void RoleFake::LibereBloquefile(const foundation::TBloqueFile& /*Document*/) {}

data::TQDFileProvider& RoleFake::UserFile()
{
    SansBase("UserFile");
}

bool RoleFake::LoadFromFile(std::vector<std::string>& StringList, const std::string& /*Fichier*/)
{
    // The list is emptied even though the load fails, so lines from an earlier load cannot be
    // mistaken for the file's content.
    StringList.clear();
    return false;
}

std::string RoleFake::CheminExportDefault()
{
    SansBase("CheminExportDefault");
}

void RoleFake::SetCheminExportDefault(const std::string& /*value*/)
{
    SansBase("SetCheminExportDefault");
}

std::string RoleFake::CheminImportDefault()
{
    SansBase("CheminImportDefault");
}

void RoleFake::SetCheminImportDefault(const std::string& /*value*/)
{
    // The export, import and query folders are refused on writing as well as on reading, so no
    // setting is silently lost.
    SansBase("SetCheminImportDefault");
}

std::string RoleFake::CheminRequeteSQLDefault()
{
    SansBase("CheminRequeteSQLDefault");
}

void RoleFake::SetCheminRequeteSQLDefault(const std::string& /*value*/)
{
    SansBase("SetCheminRequeteSQLDefault");
}

std::unique_ptr<data::TSauvegardeSQL>
RoleFake::CreateSauvegardeObj(const std::string& /*Fichier*/, const std::string& /*VPassword*/,
                              const std::string& /*NomBase*/, foundation::TProgressEvent /*ProgressEvent*/)
{
    SansBase("CreateSauvegardeObj");
}

TReportBase& RoleFake::Report()
{
    SansBase("Report");
}

TScriptBase& RoleFake::Script()
{
    SansBase("Script");
}

std::unique_ptr<TReportBase> RoleFake::CreateReport(bool /*ForceCompression*/)
{
    SansBase("CreateReport");
}

std::unique_ptr<data::TQDMemoryTable> RoleFake::OnGetDataSet(const std::string& /*SQL*/, const std::string&,
                                                             const std::string&, std::string& /*SQLFinal*/)
{
    SansBase("OnGetDataSet");
}

bool RoleFake::ScriptAlreadyRun(const std::string& /*ScriptName*/)
{
    // Stays false even after ScriptStoreRun, which records nothing: a script looks new each time
    // it is asked about.
    return false;
}

void RoleFake::ScriptStoreRun(const std::string& /*ScriptName*/, bool /*Value*/) {}

std::unique_ptr<data::TQDMemoryTable> RoleFake::CreateMemoryBP(const std::string& NomRequette,
                                                               const std::vector<TArgumentSQL>&,
                                                               const std::vector<foundation::Value>&)
{
    // The five query members and GetTextBP add the requested name to the message, so a failing
    // test tells which query or text it wanted. The arguments and parameters are left out.
    SansBase("CreateMemoryBP " + NomRequette);
}

std::unique_ptr<data::TQDCustomDataSet> RoleFake::CreateQueryBP(const std::string& NomRequette,
                                                                const std::vector<TArgumentSQL>&,
                                                                const std::vector<foundation::Value>&)
{
    SansBase("CreateQueryBP " + NomRequette);
}

std::unique_ptr<data::TQDVue> RoleFake::CreateViewBP(const std::string& NomRequette,
                                                     const std::vector<TArgumentSQL>&,
                                                     const std::vector<foundation::Value>&)
{
    SansBase("CreateViewBP " + NomRequette);
}

foundation::Value RoleFake::ValueFromSQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>&,
                                           const std::vector<foundation::Value>&, const foundation::Value&)
{
    // The last argument is not used as a fallback: the call throws instead of answering with it.
    SansBase("ValueFromSQLBP " + NomRequette);
}

std::string RoleFake::GetTextBP(const std::string& NomTexte)
{
    SansBase("GetTextBP " + NomTexte);
}

std::unique_ptr<foundation::TDiskFileProvider> RoleFake::ExtractReportUser()
{
    SansBase("ExtractReportUser");
}

std::unique_ptr<TDiskServeurEtatProvider> RoleFake::ExtractReportDefautServeur()
{
    SansBase("ExtractReportDefautServeur");
}

} // namespace ardela::session::testing
