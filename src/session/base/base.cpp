#include "session/base/base.h"

#include "data/connection/qd_session.h"
#include "data/connection/qd_table_with_perso.h"
#include "data/files/db_file_provider.h"
#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/build_version.h"
#include "foundation/platform/program_folders.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "session/base/base_parts.h"
#include "session/contexts/choix_contexte.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "session/reference/setting_base.h"
#include "session/reports/report_base.h"
#include "session/reports/script_base.h"
#include "session/services/record_proprietaire.h"

#include <algorithm>

namespace ardela::session {

namespace {

using foundation::TDateTime;

foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBase." + operation};
}

void LogInfo(const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, text);
    }
}

TReglagesBase& ReglagesCourants()
{
    static TReglagesBase reglages;
    return reglages;
}

// The platform's settings of the link, as the diagnostic block of the log reports them.
void LogInfoServeur(data::TSQLRest& rest)
{
    LogInfo("************  INFO SERVEUR ************");
    if (const auto* http = dynamic_cast<const data::TSQLRestHttp*>(&rest)) {
        const auto& settings = http->Settings();
        LogInfo("     MaximumAuthentificationRetry = " + std::to_string(settings.MaxAuthenticateRetry));
        LogInfo("     ConnectTimeout = " + std::to_string(settings.ConnectTimeout.count()));
        LogInfo("     Timeout = " + std::to_string(settings.Timeout.count()));
    }
    LogInfo(std::string(39, '*'));
}

SetOfRecopieCompta RecopieDe(const data::TInfoComptableCopy& copie)
{
    SetOfRecopieCompta set;
    const std::pair<bool, TRecopie> champs[] = {{copie.Libelle, TRecopie::TRLibelle},
                                                {copie.Poste, TRecopie::TRComptePoste},
                                                {copie.Tresorerie, TRecopie::TRCompteTresorie},
                                                {copie.Analytique, TRecopie::TRCompteAnalyt},
                                                {copie.Montant, TRecopie::TRMontant},
                                                {copie.InfoComp, TRecopie::TRInfoComple},
                                                {copie.DateOperation, TRecopie::TRDateOperation},
                                                {copie.NatureFormeDon, TRecopie::TRNatureFormeDon}};
    for (const auto& [copiee, membre] : champs) {
        if (copiee) {
            set.Include(membre);
        }
    }
    return set;
}

bool Contient(const std::vector<std::string>& liste, const std::string& nom)
{
    return std::any_of(liste.begin(), liste.end(),
                       [&](const std::string& element) { return foundation::SameText(element, nom); });
}

} // namespace

void TBase::SetReglages(TReglagesBase reglages)
{
    ReglagesCourants() = std::move(reglages);
}

const TReglagesBase& TBase::Reglages()
{
    return ReglagesCourants();
}

TBase::TBase(const std::string& DBName, const std::string& Titre, data::TQDSession& Session)
    : fSession(&Session)
{
    const auto trace = Trace("Create");
    InitCreate(Titre);
    try {
        LogInfo("TBase.Create -1");
        FConnexion = foundation::CheckedOwnerCast<data::TQDConnection>(Session.ConnectTo(DBName, false));
        // an audit trail written under nobody's name proves nothing
        if (FConnexion->User.empty()) {
            throw EBase("Aucun utilisateur n'est donné pour la base " + DBName);
        }
        LogInfo("TBase.Create -2");
        model_ = data::CreateModelArdela(DBName);
        FConnexion->Model = model_;
        LogInfo("TBase.Create -3");
        FConnexion->Connect(Reglages().CleConnexion);
        LogInfo("TBase.Create -4");
        FConnexion->OnListeTable = [this](data::TQDConnectionCustom& source, std::vector<std::string>& liste,
                                          bool checkAutorisation) {
            OnListeTableBase(source, liste, checkAutorisation);
        };
        FConnexion->OnListeView = [this](data::TQDConnectionCustom& source, std::vector<std::string>& liste,
                                         bool) { OnListeViewBase(source, liste); };
        LogInfoServeur(RestClient());
        AfterCreate();
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage("Impossible de se conecter à la base \"" + Titre +
                                              "\"\rle message d'erreur rentourné par le systéme est :\r\"" +
                                              e.what() + "\"\rVeuillez contacter l'assistance à l'adresse " +
                                              Reglages().AdresseAssistance +
                                              " en indiquant le message et les circonstances");
        FContexteComptable.reset();
        FContexteUtilisateur.reset();
        signer_.reset();
        FServices.reset();
        FConnexion.reset();
        throw EBase(std::string("Impossible de se conecter à la base \"") + Titre + "\" : " + e.what());
    }
}

void TBase::InitCreate(const std::string& Titre)
{
    const auto trace = Trace("InitCreate(" + FNomBase + "," + Titre + ")");
    FValide = false;
    FNomBase = Titre;
    FGuid.clear();
}

void TBase::AfterCreate()
{
    const auto trace = Trace("AfterCreate");
    FConnexion->FileProvider().SetTableName("fichiertexte");
    // the base's tables carry the user-defined fields that its table formats declare
    FConnexion->OnCreateTable = [this](data::TQDConnectionCustom&, const std::string& tableName,
                                       bool etat) -> std::shared_ptr<data::IQDTable> {
        if (etat) {
            throw EBase(" TBase.CreateTable Utilisation fonction Etat");
        }
        auto table = std::make_shared<data::TQDTableWithPerso>(*FConnexion, RestClient());
        table->SetTableName(tableName);
        return table;
    };
    auto& rest = RestClient();
    // on the HTTP kind the session names the user; a local base has no session, so its user is
    // the row of the connection's logon
    TID userID = 0;
    if (dynamic_cast<data::TSQLRestHttp*>(&rest) == nullptr) {
        data::TSQLUtilisateurBase user;
        if (rest.Retrieve("LogonName=?", {FConnexion->User}, user)) {
            userID = user.ID;
        }
    }
    FContexteUtilisateur = std::make_unique<TContexteUtilisateur>(&rest, userID, false);
    FContexteComptable = std::make_unique<TContexteComptable>(&rest, userID);
    // every change of fiscal year or sector prepares the user's charts, through the engine
    FContexteComptable->SetPreparePlans([this](TContexteComptableCustom& contexte, foundation::TProgress* p) {
        if (auto* moteur = MoteurComptable()) {
            moteur->PrepareAllPlans(*this, contexte, false, p);
        }
    });
    FContexteUtilisateur->SetContexteComptable(FContexteComptable.get());
    FContexteComptable->SetContexteUtilisateur(FContexteUtilisateur.get());
    FServices = std::make_unique<TClient_RestServiceArDeLa>(rest);
    signer_ = std::make_unique<TSignatureServiceArDeLa>(*FServices);
    FValide = FConnexion->Connected();
}

data::TQDConnection& TBase::Connection() const
{
    return *FConnexion;
}

TClient_RestServiceArDeLa& TBase::Services() const
{
    return *FServices;
}

TContexteUtilisateur& TBase::ContexteUtilisateur() const
{
    return *FContexteUtilisateur;
}

TContexteComptable& TBase::ContexteComptable() const
{
    return *FContexteComptable;
}

const data::TSQLDroitsSecteur& TBase::Droits()
{
    return FContexteUtilisateur->Droits();
}

data::TPisteAudit* TBase::PisteAudit()
{
    return &PisteAuditDataset();
}

TID TBase::AnneeExercice() const
{
    return FContexteUtilisateur->ExerciceID();
}

TID TBase::SecteurCourant() const
{
    return FContexteUtilisateur->SecteurID();
}

data::TSQLSecteur* TBase::Secteur() const
{
    return FContexteUtilisateur->Secteur();
}

data::TSQLUtilisateurBase* TBase::Utilisateur() const
{
    return FContexteUtilisateur->Utilisateur();
}

TBase::~TBase()
{
    const auto trace = Trace("Destroy");
    FermeBase();
    // the two contexts point at each other: unlink them before either goes
    if (FContexteComptable) {
        FContexteComptable->SetContexteUtilisateur(nullptr);
    }
    if (FContexteUtilisateur) {
        FContexteUtilisateur->SetContexteComptable(nullptr);
    }
    FContexteComptable.reset();
    FContexteUtilisateur.reset();
    FInfoConfig.reset();
    FValide = false;
    signer_.reset();
    FServices.reset();
    if (FConnexion) {
        // a kept connection outlives the base that made its tables
        FConnexion->OnCreateTable = nullptr;
    }
    if (FConnexion && !FGardeConnection && FConnexion->CanDisconnect()) {
        FConnexion->Disconnect();
    }
    FConnexion.reset();
}

data::TSQLRest& TBase::RestClient() const
{
    auto* rest = FConnexion ? FConnexion->RestClient() : nullptr;
    if (rest == nullptr) {
        throw EBase("La base " + FNomBase + " n'est pas connectée");
    }
    return *rest;
}

TDateTime TBase::Maintenant() const
{
    return FClock ? FClock() : foundation::Now();
}

bool TBase::OuvreBase()
{
    const auto trace = Trace("OuvreBase");
    ChargeInfo();
    LogInfo("TBase.OuvreBase - 1");
    PisteAuditDataset().User = FNomUtilisateur;
    PisteAuditDataset().UserLogin(data::TArDeLaClientType::lctDesktop);
    LogInfo("TBase.OuvreBase - 2");
    LogInfo("TBase.OuvreBase - 3");
    for (const auto* plan :
         {&data::TSQLPlanAnalytique1::StaticClass(), &data::TSQLPlanAnalytique2::StaticClass(),
          &data::TSQLPlanAnalytique3::StaticClass()}) {
        data::TSQLPlanAnalytiqueBase::VerifieCompteExiste(*plan, RestClient(), AnneeExercice(),
                                                          "Compte analytique par défaut", "9999");
    }
    // the base's legal numbers found twice when their unique index was to be made
    if (const auto* locale = dynamic_cast<const data::TSQLRestLocal*>(&RestClient())) {
        for (const auto& texte : locale->ValeursEnDouble()) {
            foundation::Interaction().ShowMessage(texte);
        }
    }
    SignaleVivant();
    return true;
}

namespace {
IBaseComptable::TDemandeSecteur& DemandeSecteur()
{
    static IBaseComptable::TDemandeSecteur demande;
    return demande;
}
} // namespace

void IBaseComptable::SetDemandeSecteur(TDemandeSecteur demande)
{
    DemandeSecteur() = std::move(demande);
}

TID TBase::SecteurAskToUser(const std::string& aDesc)
{
    const std::string description = aDesc.empty() ? "Sur quel secteur voulez-vous l'attribuer ?" : aDesc;
    return TChoixContexte::ExecuteModeSaisie(InfoConfig().Entier("SecteurDefautComptaSectorise"),
                                             SecteurCourant(), SecteurNombre(), [&]() -> TID {
                                                 if (!DemandeSecteur()) {
                                                     throw EBase("Aucun choix de secteur n'est possible ici");
                                                 }
                                                 return DemandeSecteur()(*this, description);
                                             });
}

void TBase::SignaleVivant()
{
    const auto* user = Utilisateur();
    if (!FValide || user == nullptr) {
        return;
    }
    try {
        fIdConnectee = FServices->SetVivant(user->SUID, InfoConfig().Base_SUID(), FVersionExe,
                                            static_cast<int>(fIdConnectee));
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TBase.SignaleVivant", e);
        }
    }
}

void TBase::FinSession()
{
    const auto* user = Utilisateur();
    if (fIdConnectee == 0 || user == nullptr) {
        return;
    }
    try {
        FServices->SetFinSession(user->SUID, InfoConfig().Base_SUID(), FVersionExe,
                                 static_cast<int>(fIdConnectee));
    } catch (const std::exception& e) {
        // the registry expires the session on its own
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TBase.FinSession", e);
        }
    }
    fIdConnectee = 0;
}

void TBase::ChargeInfo()
{
    const auto trace = Trace("ChargeInfo");
    FValide = FConnexion->Connected();
    FNomUtilisateur = FConnexion->User;
    LoadTypeBase();
    FVersionExe = foundation::build::kFileVersion;
    LoadAutoriserCompteNonOfficiel();
    InitTypeDeRecopie();
}

void TBase::LoadAutoriserCompteNonOfficiel()
{
    FAutoriserCompteNonOfficiel = false;
    // a base without a type (-1) has no row there
    if (FTypeBase <= 0 || BaseParametrageServeur() == nullptr) {
        return;
    }
    TSQLTypeBase type;
    FAutoriserCompteNonOfficiel =
        RestBaseParametrage().Retrieve(FTypeBase, type) && type.AutoriserCompteNonOfficiel;
}

void TBase::DechargeInfo()
{
    const auto trace = Trace("DechargeInfo");
    FListeComptesLucratifs.reset();
    FPisteAudit.reset();
    FBaseParametrageServeur.reset();
    connexionBP_.reset();
}

TSettingBase* TBase::BaseParametrageServeur()
{
    if (!FValide) {
        return FBaseParametrageServeur.get();
    }
    // its caches are those of one base type and one fiscal year: a cache made before the type
    // was read, or for another year, would serve the wrong settings all session
    const auto annee = static_cast<std::int32_t>(AnneeExercice());
    if (FBaseParametrageServeur && FBaseParametrageServeur->IdTypeBase() == FTypeBase &&
        FBaseParametrageServeur->AnneeExerciceComptable() == annee) {
        return FBaseParametrageServeur.get();
    }
    const auto trace = Trace("GetBaseParametrageServeur");
    FBaseParametrageServeur.reset();
    if (Utilisateur() != nullptr) {
        LoadTypeBase();
    }
    FBaseParametrageServeur = std::make_unique<TSettingBase>(ConnexionBaseParametrage(), annee, FTypeBase,
                                                             *FConnexion, foundation::DossierUserData());
    return FBaseParametrageServeur.get();
}

data::TQDConnection& TBase::ConnexionBaseParametrage()
{
    if (!connexionBP_) {
        if (!FValide) {
            throw EBase("La base " + FNomBase +
                        " n'est pas ouverte : la base de paramétrage est inaccessible");
        }
        auto& session = *fSession;
        // a local server gets its reference base from the shipped data on first use
        if (session.Protocol == data::TProtocol::SynopseLocal && !session.BaseExists("BP")) {
            CreeBaseParametrage(session.RealBaseName("BP"), DossierDonneesReference());
        }
        auto connexion = data::TQDConnection::CreateSession(session, "BP");
        connexion->Model = CreateModelBaseParametrage("BP");
        connexion->Connect();
        connexionBP_ = std::move(connexion);
    }
    return *connexionBP_;
}

void TBase::FermeBase()
{
    const auto trace = Trace("FermeBase");
    if (FValide) {
        FinSession();
    }
    LogDeconnexion();
    DechargeInfo();
    LogInfo("TBase.FermeBase - 1");
    FreeReport();
    FScript.reset();
    if (FConnexion && FValide) {
        LogInfo("TBase.FermeBase - 2");
        FGuid.clear();
        FBloqueFiles.clear();
        LogInfo("TBase.FermeBase - 3");
        FUserFile.reset();
    }
    FValide = false;
}

void TBase::LogDeconnexion()
{
    auto* log = foundation::TArdelaLogManager::Instance();
    if (log == nullptr || !FConnexion || Utilisateur() == nullptr) {
        return;
    }
    const std::string par = " par " + Utilisateur()->LogonName;
    // a base that was never opened is not given a configuration on its way out
    if (!FValide && !FInfoConfig) {
        log->Log(foundation::TSynLogInfo::sllServer, "DEConnexion à la base ArDeLa : " + FNomBase + par);
        return;
    }
    // closing goes on whatever the configuration answers: the line then says what failed
    try {
        auto& config = InfoConfig();
        log->Log(foundation::TSynLogInfo::sllServer, "DEConnexion à la base ArDeLa : " + config.Base_Titre() +
                                                         " (" + config.Base_SUID() + ") de type " +
                                                         config.Base_NomTypeBase() + par);
    } catch (const std::exception& e) {
        log->Log(foundation::TSynLogInfo::sllServer,
                 "DEConnexion à la base ArDeLa : " + FNomBase + par + " (" + e.what() + ")");
    }
}

void TBase::MetAJourContexteAndCo(TID aExerciceID, TID aSecteurID, bool FaireContexteInit,
                                  foundation::TProgress* p)
{
    const auto trace = Trace("MetAJourContexteAndCo Exo=" + std::to_string(aExerciceID) +
                             " Sect=" + std::to_string(aSecteurID) +
                             " FaireContexteInit=" + (FaireContexteInit ? "True" : "False"));
    std::unique_ptr<foundation::TProgress> sub;
    if (p != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(
            p, 5, "Chargement de votre contexte de travail en cours, veuillez patienter ...");
    }
    const auto avance = [&] {
        if (sub) {
            sub->Next();
        }
    };
    if (FaireContexteInit) {
        FContexteUtilisateur->Load(sub.get(), false);
    }
    avance();
    FContexteUtilisateur->SetExerciceSecteur(aExerciceID, aSecteurID, sub.get());
    // the configuration read so far is that of the former fiscal year
    FInfoConfig.reset();
    avance();
    ResetTableBalances(sub.get());
    avance();
    DechargeListesComptes();
    avance();
    if (auto* reference = BaseParametrageServeur()) {
        reference->InitTablesMemoires(sub.get());
    }
    avance();
    data::TSQLParametreGeneration generation;
    const auto* user = Utilisateur();
    fIDDerniereGeneration =
        user != nullptr && RestClient().Retrieve("Exercice=? and Utilisateur=? and Secteur=?",
                                                 {aExerciceID, user->ID, aSecteurID}, generation)
            ? generation.ID
            : 0;
}

void TBase::PrepareCreateNewExercice(TDateTime, TDateTime)
{
    FPisteAudit.reset();
}

data::TPisteAuditDataset& TBase::PisteAuditDataset()
{
    if (!FPisteAudit) {
        FPisteAudit =
            std::make_unique<data::TPisteAuditDataset>(*FConnexion, *signer_, AnneeExercice(), FClock);
        FPisteAudit->User = FNomUtilisateur.empty() ? FConnexion->User : FNomUtilisateur;
        FPisteAudit->EnvoiAssistance = EnvoiAssistance();
    }
    return *FPisteAudit;
}

void TBase::PisteAuditMessageSystem(const std::string& Desc)
{
    data::PisteAuditPostMessageSystem(RestClient(), *signer_, Desc, AnneeExercice(), FClock);
}

void TBase::InitTypeDeRecopie()
{
    auto* user = Utilisateur();
    if (user == nullptr) {
        return;
    }
    FTypeRecopieRecette = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Recette));
    FTypeRecopieDepense = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Depense));
    FTypeRecopieVirement = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Virement));
    FTypeRecopieMultiLigne = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Multiligne));
    FTypeRecopieMultiLigneEdit = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_MultiligneEdit));
}

SetOfRecopieCompta TBase::GetTypeRecopie(foundation::TTypeOperation operation) const
{
    using foundation::TTypeOperation;
    switch (operation) {
    case TTypeOperation::C_OPERATION_NULL:
        return FTypeRecopieMultiLigne;
    case TTypeOperation::C_OPERATION_RECETTE:
        return FTypeRecopieRecette;
    case TTypeOperation::C_OPERATION_DEPENSE:
        return FTypeRecopieDepense;
    case TTypeOperation::C_OPERATION_VIREMENT:
        return FTypeRecopieVirement;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        return FTypeRecopieMultiLigneEdit;
    default:
        return {};
    }
}

void TBase::SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value)
{
    using foundation::TTypeOperation;
    switch (operation) {
    case TTypeOperation::C_OPERATION_NULL:
        FTypeRecopieMultiLigne = value;
        break;
    case TTypeOperation::C_OPERATION_RECETTE:
        FTypeRecopieRecette = value;
        break;
    case TTypeOperation::C_OPERATION_DEPENSE:
        FTypeRecopieDepense = value;
        break;
    case TTypeOperation::C_OPERATION_VIREMENT:
        FTypeRecopieVirement = value;
        break;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        FTypeRecopieMultiLigneEdit = value;
        break;
    default:
        break;
    }
}

const data::TSQLExercices& TBase::ExerciceCourant() const
{
    const auto* exercice = FContexteUtilisateur->Exercice();
    if (exercice == nullptr) {
        throw EBase("Aucun exercice n'est choisi sur la base " + FNomBase);
    }
    return *exercice;
}

TDateTime TBase::DebutExercice() const
{
    return ExerciceCourant().DebutExercice;
}

TDateTime TBase::FinExercice() const
{
    return ExerciceCourant().FinExercice;
}

bool TBase::IsExerciceCivile() const
{
    const auto& exercice = ExerciceCourant();
    return foundation::YearOf(exercice.DebutExercice) == foundation::YearOf(exercice.FinExercice) &&
           foundation::DateOf(exercice.FinExercice) ==
               foundation::IncMonth(foundation::DateOf(exercice.DebutExercice), 12) - 1;
}

bool TBase::Cloturee() const
{
    return ExerciceCourant().Cloturee;
}

TDateTime TBase::DateFinPeriodeCloture() const
{
    const auto& exercice = ExerciceCourant();
    if (exercice.Cloturee) {
        return exercice.FinExercice;
    }
    if (!exercice.DateFinPeriodeCloture.IsNoDate()) {
        return exercice.DateFinPeriodeCloture;
    }
    return exercice.DebutExercice - 1;
}

std::string TBase::SecteurCourantNom() const
{
    const auto* secteur = Secteur();
    return secteur != nullptr ? secteur->Nom : std::string();
}

int TBase::SecteurNombre() const
{
    return FConnexion->TableRecordCount("Secteur", {});
}

bool TBase::SecteurIsEditable() const
{
    return SecteurNombre() == 1 || SecteurCourant() > 1;
}

std::string TBase::SecteurNameByID(TID ID) const
{
    data::TSQLSecteur secteur;
    return RestClient().Retrieve(ID, secteur) ? secteur.Nom : std::string();
}

bool TBase::UserIsAdmin() const
{
    return foundation::SameText(FNomUtilisateur, "Administrateur");
}

bool TBase::IsMembreAssistance() const
{
    const auto* user = Utilisateur();
    return user != nullptr && TSQLProprietaire::_IsMembreAssistance(user->LogonName);
}

std::string TBase::Caption() const
{
    if (FContexteUtilisateur->Exercice() == nullptr) {
        return FNomBase;
    }
    if (Cloturee()) {
        return FNomBase + " - Cloturée";
    }
    const TDateTime fin = DateFinPeriodeCloture();
    if (DebutExercice() < fin) {
        return FNomBase + " - Cloturée juqu'à " +
               foundation::FormatDateTime("mmm yyyy", fin, foundation::FrenchFormatSettings());
    }
    return FNomBase;
}

std::string TBase::GetMotPasse(const std::string&) const
{
    return FConnexion->PasswordHashed;
}

void TBase::OnListeTableBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste,
                             bool CheckAutorisation)
{
    std::vector<std::string> tables;
    AConnection.QDStatement().ListeTable(tables);
    if (!CheckAutorisation) {
        Liste.insert(Liste.end(), tables.begin(), tables.end());
        return;
    }
    const auto& droits = Droits();
    const auto ajoute = [&](const std::vector<std::string>& groupe) {
        for (const auto& table : groupe) {
            if (Contient(tables, table)) {
                Liste.push_back(table);
            }
        }
    };
    if (droits.DroitsFichier.Contains(TDroitFichier::dfLecture)) {
        ajoute(model_->ListeTableDroitFichier);
    }
    if (droits.DroitsCompta.Contains(TDroitCompta::dcLecture)) {
        ajoute(model_->ListeTableDroitCompta);
    }
    if (droits.DroitsAdmin.Contains(TDroitAdmin::daGestionUtilisateur)) {
        ajoute(model_->ListeTableDroitAdmin);
    }
}

void TBase::OnListeViewBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste)
{
    AConnection.QDStatement().ListeView(Liste);
}

} // namespace ardela::session
