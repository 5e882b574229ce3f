/*
 * Gives the session layer one object through which it reaches the accounting functions. Most
 * methods pass their arguments to a function of the same name, adding what the open base holds:
 * its REST client, its settings base or its audit signer. The path methods also prepare a document
 * folder, whose name is the only state the object keeps. EnregistreMoteurComptable builds the
 * object and registers it with session::IBaseComptable.
 */
#include "accounting/moteur_comptable_ardela.h"

#include "accounting/analytique/gestion_plan_analytique.h"
#include "accounting/balances/balance_v9.h"
#include "accounting/charts/gestion_plan_server.h"
#include "accounting/charts/gestion_plan_server_ex.h"
#include "accounting/charts/plan_base_parametrage.h"
#include "accounting/generation/parametre_generation.h"
#include "accounting/valeurs/valeur_plan.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_config.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/platform/program_folders.h"
#include "session/base/lien_cloud.h"
#include "session/roles/role_comptable.h"

#include <filesystem>

namespace ardela::accounting {

MoteurComptableArdela::MoteurComptableArdela(std::string DossierDocuments)
    : FDossierDocuments(std::move(DossierDocuments))
{}

// Officiel is filled directly by the chart server, while the personal number goes through a local
// variable, because IsComptePerso decides what Perso finally receives. A caller must test for -1
// to recognise an official account: 0 can still belong to a personal one.
void MoteurComptableArdela::DecodeCompteOfficiel(data::TSQLRest& Rest,
                                                 session::TContexteComptableCustom& Contexte, bool UseRef,
                                                 std::int64_t& Perso, std::string& Officiel,
                                                 const std::string& NumCpt)
{
    std::int64_t perso = 0;
    TGestionPlanServer::DecodeCompteOfficiel(Rest, Contexte, NumCpt, Officiel, perso, UseRef);
    // an official account has no personal part at all, which the open base shows as an empty
    // text; a personal account keeps its number, 0 when its digits are not one
    Perso = TGestionPlanServer(Rest).IsComptePerso(NumCpt) ? perso : -1;
}

void MoteurComptableArdela::PrepareAllPlans(session::IBaseComptable& Base,
                                            session::TContexteComptableCustom& Contexte, bool DropBefore,
                                            foundation::TProgress* Progress)
{
    // The chart server lives only for this call. It gets the address of the signer held by the
    // base's audit trail, whereas the decoding above builds one without a signer.
    TGestionPlanServer serveur(Base.RestClient(), &Base.PisteAuditDataset().Signer());
    serveur.PrepareAllPlans(Contexte, DropBefore, Progress);
}

// The accounting:: prefix in the body is needed here and in the other forwarding methods: without
// it, the name would find the method itself before the free function.
std::unique_ptr<data::TQDMemoryTable>
MoteurComptableArdela::BalanceV9Bis(session::IBaseComptable& Base, const std::string& RacinePlanComptable,
                                    foundation::TProgress* Progress, bool IsUtilisateurComptable)
{
    // Only a user with the accounting rights gets the rows.
    return accounting::BalanceV9Bis(Base, RacinePlanComptable, Progress, IsUtilisateurComptable);
}

foundation::Money MoteurComptableArdela::GetValuePI(data::TSQLRest& Rest, const std::string& FieldName,
                                                    session::TContexteComptableCustom& Contexte,
                                                    const std::string& Numero)
{
    return accounting::GetValuePI(Rest, FieldName, Contexte, Numero);
}

foundation::Money MoteurComptableArdela::GetValuePO(data::TSQLRest& Rest, const std::string& FieldName,
                                                    session::TContexteComptableCustom& Contexte,
                                                    const std::string& Numero)
{
    return accounting::GetValuePO(Rest, FieldName, Contexte, Numero);
}

session::TID MoteurComptableArdela::EnregistreParam(data::TSQLRest& Rest,
                                                    foundation::TTypeGeneration TypeGeneration,
                                                    foundation::TGEOption DateOption, bool GenerationForce,
                                                    const std::string& ListeSecteurs,
                                                    session::TID IDUtilisateur, foundation::TDateTime DateFin,
                                                    foundation::TDateTime DateDebut, int Exercice,
                                                    foundation::TPeriodeGeneration Periode)
{
    // The order differs from this method's own: Periode moves up to third place and DateDebut goes
    // before DateFin. The two dates have the same type, so the compiler would accept them swapped
    // and the period would be reversed without an error.
    return accounting::EnregistreParam(Rest, TypeGeneration, Periode, Exercice, DateDebut, DateFin,
                                       IDUtilisateur, ListeSecteurs, GenerationForce, DateOption);
}

foundation::TNiveauErreur MoteurComptableArdela::Execute(data::TSQLRest& Rest, session::TID ID,
                                                         const session::TAttenteGeneration& Attente)
{
    return accounting::Execute(Rest, ID, Attente);
}

std::string MoteurComptableArdela::GetEcritureWhere(data::TSQLRest& Rest, session::TID ID,
                                                    const std::string& Prefix)
{
    return accounting::GetEcritureWhere(Rest, ID, Prefix);
}

// Two databases take part, the base's own and the settings base, and their order in the call tells
// them apart. The caller's batch is passed on by address and is not sent by this method.
void MoteurComptableArdela::CreateFromBaseParametrage(session::IBaseComptable& Base, session::TID Exercice,
                                                      const std::vector<session::TID>& ListeSecteur,
                                                      const std::vector<session::TID>& ListeUtilisateur,
                                                      data::TSQLBatch& Batch, foundation::TProgress* Progress)
{
    accounting::CreateFromBaseParametrage(Base.RestClient(), Base.RestBaseParametrage(), Exercice,
                                          ListeSecteur, ListeUtilisateur, &Batch, Progress);
}

// The caller owns the result, but it is built on the base's clients and on a pointer to the base's
// signer. The base must therefore stay open for as long as the object is used.
std::unique_ptr<session::IGestionPlanServerEx>
MoteurComptableArdela::GestionPlanServerEx(session::IBaseComptable& Base)
{
    // the base type as the chart server reads it, from the base's own configuration
    return std::make_unique<TPlansDepuisReference>(
        Base.RestClient(), Base.RestBaseParametrage(),
        static_cast<int>(data::TSQLConfig::getTypeBaseFromRest(Base.RestClient())),
        &Base.PisteAuditDataset().Signer());
}

// Only the base and the kind of plan are passed; the text returned is the one the free function
// gives.
std::string MoteurComptableArdela::AddCompte(session::IBaseComptable& Base, foundation::TPlanAnalytiques Plan)
{
    return accounting::AddCompte(Base, Plan);
}

namespace {

// Makes the folder when a path is asked for, not when the engine is built, so creating the engine
// does not touch the disk.
std::unique_ptr<foundation::TDiskFileProvider> Documents(const std::string& dossier)
{
    // Missing parent folders are created as well, and an existing folder is left as it is. A
    // failure raises a filesystem error, so no provider is returned for a folder that could not be
    // made.
    std::filesystem::create_directories(dossier);
    return std::make_unique<foundation::TDiskFileProvider>(dossier);
}

} // namespace

std::string MoteurComptableArdela::getFactureRacine(session::IBaseComptable& Base)
{
    // The provider is a temporary that lives until the end of this statement: long enough for the
    // call, but the function called must not keep a reference to it. The three methods that follow
    // work the same way.
    return session::getFactureRacine(Base, *Documents(FDossierDocuments));
}

std::string MoteurComptableArdela::getAchatRacine(session::IBaseComptable& Base)
{
    return session::getAchatRacine(Base, *Documents(FDossierDocuments));
}

std::string MoteurComptableArdela::getDevisRacine(session::IBaseComptable& Base)
{
    return session::getDevisRacine(Base, *Documents(FDossierDocuments));
}

std::string MoteurComptableArdela::getClientRacine(session::IBaseComptable& Base)
{
    return session::getClientRacine(Base, *Documents(FDossierDocuments));
}

// The source folder is read and set through the base alone, so neither method creates the document
// folder.
std::string MoteurComptableArdela::getCheminSourcePiece(session::IBaseComptable& Base)
{
    return session::getCheminSourcePiece(Base);
}

void MoteurComptableArdela::setCheminSourcePiece(session::IBaseComptable& Base, const std::string& Folder)
{
    session::setCheminSourcePiece(Base, Folder);
}

// Nothing here keeps the engine after the call, so the shared pointer given to IBaseComptable is
// what holds it alive.
void EnregistreMoteurComptable()
{
    // The two parts of the path are simply joined, so DossierUserData must end with a separator;
    // without one, "Documents/" would be glued to the name of the last folder.
    session::IBaseComptable::SetMoteurComptable(
        std::make_shared<MoteurComptableArdela>(foundation::DossierUserData() + "Documents/"));
}

} // namespace ardela::accounting
