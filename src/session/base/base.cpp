/*
 * Opens, holds and closes one working database: construction connects it and builds the two
 * contexts and the service client, and OuvreBase finishes the opening once a fiscal year and
 * sector are set. Everything shared lives in the private Impl behind d_, where FValide tells
 * whether the base is usable and gates the reference base, the sign of life and the closing steps.
 * Companions such as the audit writer and the reference settings are made on first use, then
 * dropped or retargeted when the context changes. FermeBase undoes the opening, and the destructor
 * calls it before it dismantles the contexts and the connection.
 */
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
#include "session/reports/virtuel_base_memoire.h"
#include "session/services/record_proprietaire.h"

#include <algorithm>

namespace ardela::session {

namespace {

using foundation::TDateTime;

// The caller must keep the returned scope in a named local, as the methods below do, so that it
// lasts until the end of the traced block.
foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBase." + operation};
}

void LogInfo(const std::string& text)
{
    // The log manager can be absent, in which case the message is dropped without an error.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, text);
    }
}

// A function-local static is built on first call, so start-up code can set the settings whatever
// the initialisation order of the other units.
TReglagesBase& ReglagesCourants()
{
    static TReglagesBase reglages;
    return reglages;
}

// The platform's settings of the link, as the diagnostic block of the log reports them.
void LogInfoServeur(data::TSQLRest& rest)
{
    LogInfo("************  INFO SERVEUR ************");
    // A client that is not of the HTTP kind has none of these limits: the block then holds only
    // its two frame lines.
    if (const auto* http = dynamic_cast<const data::TSQLRestHttp*>(&rest)) {
        const auto& settings = http->Settings();
        LogInfo("     MaximumAuthentificationRetry = " + std::to_string(settings.MaxAuthenticateRetry));
        LogInfo("     ConnectTimeout = " + std::to_string(settings.ConnectTimeout.count()));
        LogInfo("     Timeout = " + std::to_string(settings.Timeout.count()));
    }
    LogInfo(std::string(39, '*'));
}

// Turns the separate flags of a copy record into one set, through a table of flag and member
// pairs. With only Libelle and Montant true, the result is {TRLibelle, TRMontant}; with no flag
// true it is empty. A new flag needs its own row in the table, or it is silently ignored.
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
    : d_(std::make_unique<Impl>())
{
    // Only the address is kept, and ConnexionBaseParametrage uses it again much later: the session
    // must outlive the base.
    d_->fSession = &Session;
    const auto trace = Trace("Create");
    InitCreate(Titre);
    try {
        LogInfo("TBase.Create -1");
        d_->FConnexion = foundation::CheckedOwnerCast<data::TQDConnection>(Session.ConnectTo(DBName, false));
        // an audit trail written under nobody's name proves nothing
        if (d_->FConnexion->User.empty()) {
            throw EBase("Aucun utilisateur n'est donné pour la base " + DBName);
        }
        LogInfo("TBase.Create -2");
        d_->model_ = data::CreateModelArdela(DBName);
        // The model is attached before Connect, and model_ stays with the base because
        // OnListeTableBase reads its groups of tables by right.
        d_->FConnexion->Model = d_->model_;
        LogInfo("TBase.Create -3");
        d_->FConnexion->Connect(Reglages().CleConnexion);
        LogInfo("TBase.Create -4");
        d_->FConnexion->OnListeTable = [this](data::TQDConnectionCustom& source,
                                              std::vector<std::string>& liste, bool checkAutorisation) {
            OnListeTableBase(source, liste, checkAutorisation);
        };
        // The view list takes no account of the authorisation flag: unlike the tables, views are
        // not filtered by rights.
        d_->FConnexion->OnListeView = [this](data::TQDConnectionCustom& source,
                                             std::vector<std::string>& liste,
                                             bool) { OnListeViewBase(source, liste); };
        LogInfoServeur(RestClient());
        AfterCreate();
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage("Impossible de se conecter à la base \"" + Titre +
                                              "\"\rle message d'erreur rentourné par le systéme est :\r\"" +
                                              e.what() + "\"\rVeuillez contacter l'assistance à l'adresse " +
                                              Reglages().AdresseAssistance +
                                              " en indiquant le message et les circonstances");
        // The destructor does not run for an object whose constructor throws, so the parts are
        // released here, those built on the connection before the connection itself.
        d_->FContexteComptable.reset();
        d_->FContexteUtilisateur.reset();
        d_->signer_.reset();
        d_->FServices.reset();
        d_->FConnexion.reset();
        throw EBase(std::string("Impossible de se conecter à la base \"") + Titre + "\" : " + e.what());
    }
}

// Sets the state that a failed opening must already show: not valid, and named. FNomBase receives
// the title, not the database name, so Caption and the error texts show the name the user knows.
void TBase::InitCreate(const std::string& Titre)
{
    const auto trace = Trace("InitCreate(" + d_->FNomBase + "," + Titre + ")");
    d_->FValide = false;
    d_->FNomBase = Titre;
    d_->FGuid.clear();
}

// Builds what depends on a live connection, in order of dependence: table factory, contexts, links
// between them, then services and signer. It runs inside the constructor's try block, so a throw
// here ends in the same clean-up as a failed connection.
void TBase::AfterCreate()
{
    const auto trace = Trace("AfterCreate");
    d_->FConnexion->FileProvider().SetTableName("fichiertexte");
    // the base's tables carry the user-defined fields that its table formats declare
    d_->FConnexion->OnCreateTable = [this](data::TQDConnectionCustom&, const std::string& tableName,
                                           bool etat) -> std::shared_ptr<data::IQDTable> {
        // This factory makes ordinary tables only; a request with the state flag raises rather
        // than getting a table of the wrong kind.
        if (etat) {
            throw EBase(" TBase.CreateTable Utilisation fonction Etat");
        }
        auto table = std::make_shared<data::TQDTableWithPerso>(*d_->FConnexion, RestClient());
        table->SetTableName(tableName);
        return table;
    };
    auto& rest = RestClient();
    // on the HTTP kind the session names the user; a local base has no session, so its user is
    // the row of the connection's logon
    TID userID = 0;
    if (dynamic_cast<data::TSQLRestHttp*>(&rest) == nullptr) {
        data::TSQLUtilisateurBase user;
        // When no row bears that logon, userID stays 0 and the contexts are built without a named
        // user.
        if (rest.Retrieve("LogonName=?", {d_->FConnexion->User}, user)) {
            userID = user.ID;
        }
    }
    d_->FContexteUtilisateur = std::make_unique<TContexteUtilisateur>(&rest, userID, false);
    d_->FContexteComptable = std::make_unique<TContexteComptable>(&rest, userID);
    // every change of fiscal year or sector prepares the user's charts, through the engine
    d_->FContexteComptable->SetPreparePlans(
        [this](TContexteComptableCustom& contexte, foundation::TProgress* p) {
            // Without an accounting engine the callback does nothing, so a context change still
            // goes through, with no charts prepared.
            if (auto* moteur = MoteurComptable()) {
                moteur->PrepareAllPlans(*this, contexte, false, p);
            }
        });
    // Each context holds a plain pointer to the other, so both must exist before the links are
    // made; the destructor cuts them in turn.
    d_->FContexteUtilisateur->SetContexteComptable(d_->FContexteComptable.get());
    d_->FContexteComptable->SetContexteUtilisateur(d_->FContexteUtilisateur.get());
    d_->FServices = std::make_unique<TClient_RestServiceArDeLa>(rest);
    // The signer is built on the services object, hence made after it and released before it.
    d_->signer_ = std::make_unique<TSignatureServiceArDeLa>(*d_->FServices);
    d_->FValide = d_->FConnexion->Connected();
}

// Needs no null check: the constructor either sets the connection or throws, and only the
// destructor lets it go.
data::TQDConnection& TBase::Connection() const
{
    return *d_->FConnexion;
}

TClient_RestServiceArDeLa& TBase::Services() const
{
    return *d_->FServices;
}

TContexteUtilisateur& TBase::ContexteUtilisateur() const
{
    return *d_->FContexteUtilisateur;
}

TContexteComptable& TBase::ContexteComptable() const
{
    return *d_->FContexteComptable;
}

const data::TSQLDroitsSecteur& TBase::Droits()
{
    return d_->FContexteUtilisateur->Droits();
}

// Goes through PisteAuditDataset, so it makes the writer when there is none and the pointer is not
// null.
data::TPisteAudit* TBase::PisteAudit()
{
    return &PisteAuditDataset();
}

// Returns the id of the fiscal-year record. The code here uses that id as the year itself:
// BaseParametrageServeur narrows it to 32 bits and compares it with the year of its cache.
TID TBase::AnneeExercice() const
{
    return d_->FContexteUtilisateur->ExerciceID();
}

TID TBase::SecteurCourant() const
{
    return d_->FContexteUtilisateur->SecteurID();
}

data::TSQLSecteur* TBase::Secteur() const
{
    return d_->FContexteUtilisateur->Secteur();
}

data::TSQLUtilisateurBase* TBase::Utilisateur() const
{
    return d_->FContexteUtilisateur->Utilisateur();
}

// Takes the base apart in the reverse order of dependence. FermeBase comes first because it still
// needs the user context, the services and the connection; called from a destructor, it runs
// TBase's own version, not an override of a derived class.
TBase::~TBase()
{
    const auto trace = Trace("Destroy");
    FermeBase();
    TVirtuelBaseMemoire::Globale().Oublie(*this);
    // the two contexts point at each other: unlink them before either goes
    if (d_->FContexteComptable) {
        d_->FContexteComptable->SetContexteUtilisateur(nullptr);
    }
    if (d_->FContexteUtilisateur) {
        d_->FContexteUtilisateur->SetContexteComptable(nullptr);
    }
    d_->FContexteComptable.reset();
    d_->FContexteUtilisateur.reset();
    d_->FInfoConfig.reset();
    d_->FValide = false;
    d_->signer_.reset();
    d_->FServices.reset();
    if (d_->FConnexion) {
        // a kept connection outlives the base that made its tables
        d_->FConnexion->OnCreateTable = nullptr;
    }
    // A connection marked as kept, or one that refuses to disconnect, stays open; the reset below
    // then gives up only this base's share of it.
    if (d_->FConnexion && !d_->FGardeConnection && d_->FConnexion->CanDisconnect()) {
        d_->FConnexion->Disconnect();
    }
    d_->FConnexion.reset();
}

// The single gate to the database client: a missing connection and a connection without client
// both raise EBase, so callers use the reference without testing it.
data::TSQLRest& TBase::RestClient() const
{
    auto* rest = d_->FConnexion ? d_->FConnexion->RestClient() : nullptr;
    if (rest == nullptr) {
        throw EBase("La base " + d_->FNomBase + " n'est pas connectée");
    }
    return *rest;
}

// Asks the injected clock when there is one, else the machine's, so events can be given a fixed
// time.
TDateTime TBase::Maintenant() const
{
    return d_->FClock ? d_->FClock() : foundation::Now();
}

// MetAJourContexteAndCo must have run before, since the default accounts and the audit events take
// the current fiscal year. ChargeInfo comes first here because the login event needs the user name
// it reads, and the sign of life needs the validity and the version it sets.
bool TBase::OuvreBase()
{
    const auto trace = Trace("OuvreBase");
    ChargeInfo();
    LogInfo("TBase.OuvreBase - 1");
    // Set again because the writer may have been made before ChargeInfo read the user name.
    PisteAuditDataset().User = d_->FNomUtilisateur;
    PisteAuditDataset().UserLogin(data::TArDeLaClientType::lctDesktop);
    LogInfo("TBase.OuvreBase - 2");
    LogInfo("TBase.OuvreBase - 3");
    // Makes sure that each of the three analytic charts has its default account 9999 for the
    // current fiscal year.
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
// One chooser serves all the bases of the process; it stays empty until SetDemandeSecteur is
// called.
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
    // The chooser is wrapped in a lambda so that it is asked for only if the configured default,
    // the current sector and the number of sectors do not settle the answer. A missing chooser
    // therefore raises at that moment, not on every call.
    return TChoixContexte::ExecuteModeSaisie(InfoConfig().Entier("SecteurDefautComptaSectorise"),
                                             SecteurCourant(), SecteurNombre(), [&]() -> TID {
                                                 if (!DemandeSecteur()) {
                                                     throw EBase("Aucun choix de secteur n'est possible ici");
                                                 }
                                                 return DemandeSecteur()(*this, description);
                                             });
}

// Does nothing on a base that is not valid or has no user. The id received last time is sent back
// with the call and replaced by the answer; when the call throws, the assignment does not happen
// and the former id serves for the next try.
void TBase::SignaleVivant()
{
    const auto* user = Utilisateur();
    if (!d_->FValide || user == nullptr) {
        return;
    }
    try {
        d_->fIdConnectee = d_->FServices->SetVivant(user->SUID, InfoConfig().Base_SUID(), d_->FVersionExe,
                                                    static_cast<int>(d_->fIdConnectee));
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TBase.SignaleVivant", e);
        }
    }
}

// An id of 0 means that no session is registered, so there is nothing to end. The id returns to 0
// even after a failed call, which makes a second call harmless.
void TBase::FinSession()
{
    const auto* user = Utilisateur();
    if (d_->fIdConnectee == 0 || user == nullptr) {
        return;
    }
    try {
        d_->FServices->SetFinSession(user->SUID, InfoConfig().Base_SUID(), d_->FVersionExe,
                                     static_cast<int>(d_->fIdConnectee));
    } catch (const std::exception& e) {
        // the registry expires the session on its own
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TBase.FinSession", e);
        }
    }
    d_->fIdConnectee = 0;
}

// The order matters: validity first, because the reference base is refused without it; then the
// base type, because LoadAutoriserCompteNonOfficiel looks up its row by that type. Validity is
// read again from the connection, so a base closed by FermeBase whose connection is still up
// becomes valid again.
void TBase::ChargeInfo()
{
    const auto trace = Trace("ChargeInfo");
    d_->FValide = d_->FConnexion->Connected();
    d_->FNomUtilisateur = d_->FConnexion->User;
    LoadTypeBase();
    d_->FVersionExe = foundation::build::kFileVersion;
    LoadAutoriserCompteNonOfficiel();
    InitTypeDeRecopie();
}

void TBase::LoadAutoriserCompteNonOfficiel()
{
    // Refused by default: each early return, and a type with no row, leaves accounts outside the
    // official chart forbidden.
    d_->FAutoriserCompteNonOfficiel = false;
    // a base without a type (-1) has no row there
    if (d_->FTypeBase <= 0 || BaseParametrageServeur() == nullptr) {
        return;
    }
    TSQLTypeBase type;
    d_->FAutoriserCompteNonOfficiel =
        RestBaseParametrage().Retrieve(d_->FTypeBase, type) && type.AutoriserCompteNonOfficiel;
}

// The settings cache goes before connexionBP_, because it was built on that connection.
void TBase::DechargeInfo()
{
    const auto trace = Trace("DechargeInfo");
    d_->FListeComptesLucratifs.reset();
    d_->FPisteAudit.reset();
    d_->FBaseParametrageServeur.reset();
    d_->connexionBP_.reset();
}

// Returns the settings cache if it matches the current base type and year, else replaces it. For
// type 13, a cache made for 2023 is reused while 2023 is current and rebuilt once 2024 is. A
// rebuild destroys the former object, so callers must not keep the pointer across a context
// change.
TSettingBase* TBase::BaseParametrageServeur()
{
    // While the base is not valid nothing is opened: the answer is the existing cache, or null
    // when there is none.
    if (!d_->FValide) {
        return d_->FBaseParametrageServeur.get();
    }
    // its caches are those of one base type and one fiscal year: a cache made before the type
    // was read, or for another year, would serve the wrong settings all session
    const auto annee = static_cast<std::int32_t>(AnneeExercice());
    if (d_->FBaseParametrageServeur && d_->FBaseParametrageServeur->IdTypeBase() == d_->FTypeBase &&
        d_->FBaseParametrageServeur->AnneeExerciceComptable() == annee) {
        return d_->FBaseParametrageServeur.get();
    }
    const auto trace = Trace("GetBaseParametrageServeur");
    d_->FBaseParametrageServeur.reset();
    // Reads the type again before building, so that the new cache is not tied to an outdated one;
    // without a user the type already known is used.
    if (Utilisateur() != nullptr) {
        LoadTypeBase();
    }
    d_->FBaseParametrageServeur = std::make_unique<TSettingBase>(
        ConnexionBaseParametrage(), annee, d_->FTypeBase, *d_->FConnexion, foundation::DossierUserData());
    return d_->FBaseParametrageServeur.get();
}

data::TQDConnection& TBase::ConnexionBaseParametrage()
{
    if (!d_->connexionBP_) {
        if (!d_->FValide) {
            throw EBase("La base " + d_->FNomBase +
                        " n'est pas ouverte : la base de paramétrage est inaccessible");
        }
        auto& session = *d_->fSession;
        // a local server gets its reference base from the shipped data on first use
        if (session.Protocol == data::TProtocol::SynopseLocal && !session.BaseExists("BP")) {
            CreeBaseParametrage(session.RealBaseName("BP"), DossierDonneesReference());
        }
        auto connexion = data::TQDConnection::CreateSession(session, "BP");
        connexion->Model = CreateModelBaseParametrage("BP");
        connexion->Connect();
        // Kept only once Connect has succeeded: a failure leaves connexionBP_ empty and the next
        // call starts afresh.
        d_->connexionBP_ = std::move(connexion);
    }
    return *d_->connexionBP_;
}

// FValide is cleared last because the steps before it test it: the session's end is sent only for
// a valid base, and the closing log line chooses its form by it. On a second call the flag is
// false, so the session's end and the clearing of the file caches are skipped.
void TBase::FermeBase()
{
    const auto trace = Trace("FermeBase");
    if (d_->FValide) {
        FinSession();
    }
    LogDeconnexion();
    DechargeInfo();
    LogInfo("TBase.FermeBase - 1");
    FreeReport();
    d_->FScript.reset();
    if (d_->FConnexion && d_->FValide) {
        LogInfo("TBase.FermeBase - 2");
        d_->FGuid.clear();
        d_->FBloqueFiles.clear();
        LogInfo("TBase.FermeBase - 3");
        d_->FUserFile.reset();
    }
    d_->FValide = false;
}

void TBase::LogDeconnexion()
{
    auto* log = foundation::TArdelaLogManager::Instance();
    if (log == nullptr || !d_->FConnexion || Utilisateur() == nullptr) {
        return;
    }
    const std::string par = " par " + Utilisateur()->LogonName;
    // a base that was never opened is not given a configuration on its way out
    if (!d_->FValide && !d_->FInfoConfig) {
        log->Log(foundation::TSynLogInfo::sllServer, "DEConnexion à la base ArDeLa : " + d_->FNomBase + par);
        return;
    }
    // closing goes on whatever the configuration answers: the line then says what failed
    try {
        // May build the configuration at this late point if nothing has read it yet, which is one
        // more reason for it to stand inside the try.
        auto& config = InfoConfig();
        log->Log(foundation::TSynLogInfo::sllServer, "DEConnexion à la base ArDeLa : " + config.Base_Titre() +
                                                         " (" + config.Base_SUID() + ") de type " +
                                                         config.Base_NomTypeBase() + par);
    } catch (const std::exception& e) {
        log->Log(foundation::TSynLogInfo::sllServer,
                 "DEConnexion à la base ArDeLa : " + d_->FNomBase + par + " (" + e.what() + ")");
    }
}

// Moves the contexts first, then drops or reloads what was computed for the former year and
// sector. Any new cache that depends on either must be reset here too, after SetExerciceSecteur,
// or it will go on serving the old context.
void TBase::MetAJourContexteAndCo(TID aExerciceID, TID aSecteurID, bool FaireContexteInit,
                                  foundation::TProgress* p)
{
    const auto trace = Trace("MetAJourContexteAndCo Exo=" + std::to_string(aExerciceID) +
                             " Sect=" + std::to_string(aSecteurID) +
                             " FaireContexteInit=" + (FaireContexteInit ? "True" : "False"));
    std::unique_ptr<foundation::TProgress> sub;
    if (p != nullptr) {
        // The five steps match the five calls of avance below; adding or removing a stage means
        // changing this number.
        sub = foundation::TProgress::CreateSubProgress(
            p, 5, "Chargement de votre contexte de travail en cours, veuillez patienter ...");
    }
    // With no progress given, sub stays null: this then does nothing, and the callees receive a
    // null progress.
    const auto avance = [&] {
        if (sub) {
            sub->Next();
        }
    };
    if (FaireContexteInit) {
        d_->FContexteUtilisateur->Load(sub.get(), false);
    }
    avance();
    d_->FContexteUtilisateur->SetExerciceSecteur(aExerciceID, aSecteurID, sub.get());
    // the configuration read so far is that of the former fiscal year, and so are the trail's events
    d_->FInfoConfig.reset();
    // An existing writer is only pointed at the new year; when there is none, the next one takes
    // the year as it is made.
    if (d_->FPisteAudit) {
        d_->FPisteAudit->Exercice = AnneeExercice();
    }
    avance();
    ResetTableBalances(sub.get());
    avance();
    DechargeListesComptes();
    avance();
    // Called after the context has moved, so a change of year gives a settings object for the new
    // one, whose memory tables are then loaded.
    if (auto* reference = BaseParametrageServeur()) {
        reference->InitTablesMemoires(sub.get());
    }
    avance();
    data::TSQLParametreGeneration generation;
    const auto* user = Utilisateur();
    // The generation must match all three keys: one made by user 7 for sector 2 is not found when
    // the same user works on sector 3. No user or no match gives 0.
    d_->fIDDerniereGeneration =
        user != nullptr && RestClient().Retrieve("Exercice=? and Utilisateur=? and Secteur=?",
                                                 {aExerciceID, user->ID, aSecteurID}, generation)
            ? generation.ID
            : 0;
}

// The two dates are not used: it is enough to drop the writer, since PisteAuditDataset makes the
// next one for the year current at that time.
void TBase::PrepareCreateNewExercice(TDateTime, TDateTime)
{
    d_->FPisteAudit.reset();
}

// The reference holds until DechargeInfo or PrepareCreateNewExercice drops the writer; ask for it
// again rather than keep it.
data::TPisteAuditDataset& TBase::PisteAuditDataset()
{
    if (!d_->FPisteAudit) {
        d_->FPisteAudit = std::make_unique<data::TPisteAuditDataset>(*d_->FConnexion, *d_->signer_,
                                                                     AnneeExercice(), d_->FClock);
        // Before ChargeInfo has run the user name is still empty, so the connection's logon is
        // used and events are not left without a name.
        d_->FPisteAudit->User = d_->FNomUtilisateur.empty() ? d_->FConnexion->User : d_->FNomUtilisateur;
        d_->FPisteAudit->EnvoiAssistance = EnvoiAssistance();
    }
    return *d_->FPisteAudit;
}

// Posts straight through the client, without making or using the user's audit writer.
void TBase::PisteAuditMessageSystem(const std::string& Desc)
{
    data::PisteAuditPostMessageSystem(RestClient(), *d_->signer_, Desc, AnneeExercice(), d_->FClock);
}

// Loads the five copy sets from the user's preferences, one per entry screen; without a user the
// sets stay as they are.
void TBase::InitTypeDeRecopie()
{
    auto* user = Utilisateur();
    if (user == nullptr) {
        return;
    }
    d_->FTypeRecopieRecette = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Recette));
    d_->FTypeRecopieDepense = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Depense));
    d_->FTypeRecopieVirement = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Virement));
    d_->FTypeRecopieMultiLigne = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_Multiligne));
    d_->FTypeRecopieMultiLigneEdit = RecopieDe(user->GetInfoRecopie(data::ListeEcran::LE_MultiligneEdit));
}

// The null operation stands for multi-line entry, while the multi-line debit and credit operations
// share the set of the multi-line edit screen. Any other operation copies nothing.
SetOfRecopieCompta TBase::GetTypeRecopie(foundation::TTypeOperation operation) const
{
    using foundation::TTypeOperation;
    switch (operation) {
    case TTypeOperation::C_OPERATION_NULL:
        return d_->FTypeRecopieMultiLigne;
    case TTypeOperation::C_OPERATION_RECETTE:
        return d_->FTypeRecopieRecette;
    case TTypeOperation::C_OPERATION_DEPENSE:
        return d_->FTypeRecopieDepense;
    case TTypeOperation::C_OPERATION_VIREMENT:
        return d_->FTypeRecopieVirement;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        return d_->FTypeRecopieMultiLigneEdit;
    default:
        return {};
    }
}

// Mirrors the mapping of GetTypeRecopie, and the two must change together: a set stored for
// multi-line credit is read back for multi-line debit too. The change is in memory only, and the
// next InitTypeDeRecopie with a user overwrites it.
void TBase::SetTypeRecopie(foundation::TTypeOperation operation, SetOfRecopieCompta value)
{
    using foundation::TTypeOperation;
    switch (operation) {
    case TTypeOperation::C_OPERATION_NULL:
        d_->FTypeRecopieMultiLigne = value;
        break;
    case TTypeOperation::C_OPERATION_RECETTE:
        d_->FTypeRecopieRecette = value;
        break;
    case TTypeOperation::C_OPERATION_DEPENSE:
        d_->FTypeRecopieDepense = value;
        break;
    case TTypeOperation::C_OPERATION_VIREMENT:
        d_->FTypeRecopieVirement = value;
        break;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        d_->FTypeRecopieMultiLigneEdit = value;
        break;
    default:
        break;
    }
}

// The common guard of the fiscal-year accessors below: they raise EBase when no year is chosen
// rather than return an empty date.
const data::TSQLExercices& TBase::ExerciceCourant() const
{
    const auto* exercice = d_->FContexteUtilisateur->Exercice();
    if (exercice == nullptr) {
        throw EBase("Aucun exercice n'est choisi sur la base " + d_->FNomBase);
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

// Both tests are needed. From 1 January to 31 December 2024, twelve months on is 1 January 2025,
// less one day is the end date: true. From 1 September 2023 to 31 August 2024 the length fits but
// the years differ; from 1 January to 30 June 2024 the year fits but the length does not. DateOf
// removes any time of day from the comparison.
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
    return ExerciceCourant().FinPeriodeCloturee();
}

std::string TBase::SecteurCourantNom() const
{
    const auto* secteur = Secteur();
    return secteur != nullptr ? secteur->Nom : std::string();
}

// Counts the rows at each call, so a sector just added is taken into account.
int TBase::SecteurNombre() const
{
    return d_->FConnexion->TableRecordCount("Secteur", {});
}

// Sector 1 is editable only when it is the only one. With three sectors, current sector 1 gives
// false and 2 gives true; with one sector the answer is true whatever the current id.
bool TBase::SecteurIsEditable() const
{
    return SecteurNombre() == 1 || SecteurCourant() > 1;
}

std::string TBase::SecteurNameByID(TID ID) const
{
    data::TSQLSecteur secteur;
    return RestClient().Retrieve(ID, secteur) ? secteur.Nom : std::string();
}

// Compares the name read by ChargeInfo: before that call the name is empty and the answer is
// false.
bool TBase::UserIsAdmin() const
{
    return foundation::SameText(d_->FNomUtilisateur, "Administrateur");
}

bool TBase::IsMembreAssistance() const
{
    const auto* user = Utilisateur();
    return user != nullptr && TSQLProprietaire::_IsMembreAssistance(user->LogonName);
}

std::string TBase::Caption() const
{
    // Tested first because Cloturee and the date accessors raise without a current year, and a
    // window title must be available even then.
    if (d_->FContexteUtilisateur->Exercice() == nullptr) {
        return d_->FNomBase;
    }
    if (Cloturee()) {
        return d_->FNomBase + " - Cloturée";
    }
    const TDateTime fin = DateFinPeriodeCloture();
    // A partial closing is shown only if it ends after the start of the year: starting on 1
    // January 2024, a closing up to 31 March is shown, while a date on or before 1 January leaves
    // the plain name.
    if (DebutExercice() < fin) {
        return d_->FNomBase + " - Cloturée juqu'à " +
               foundation::FormatDateTime("mmm yyyy", fin, foundation::FrenchFormatSettings());
    }
    return d_->FNomBase;
}

// The user name passed in is ignored: the answer concerns the connection's own user.
std::string TBase::GetMotPasse(const std::string&) const
{
    return d_->FConnexion->PasswordHashed;
}

// Adds to Liste without emptying it. With the check, a table that belongs to none of the allowed
// groups is left out, and a user without any of the three rights gets nothing more.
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
    // The groups come from the model, which may name tables that this base does not have; those
    // are skipped. A table listed in two allowed groups is added twice.
    const auto ajoute = [&](const std::vector<std::string>& groupe) {
        for (const auto& table : groupe) {
            if (Contient(tables, table)) {
                Liste.push_back(table);
            }
        }
    };
    if (droits.DroitsFichier.Contains(TDroitFichier::dfLecture)) {
        ajoute(d_->model_->ListeTableDroitFichier);
    }
    if (droits.DroitsCompta.Contains(TDroitCompta::dcLecture)) {
        ajoute(d_->model_->ListeTableDroitCompta);
    }
    if (droits.DroitsAdmin.Contains(TDroitAdmin::daGestionUtilisateur)) {
        ajoute(d_->model_->ListeTableDroitAdmin);
    }
}

void TBase::OnListeViewBase(data::TQDConnectionCustom& AConnection, std::vector<std::string>& Liste)
{
    AConnection.QDStatement().ListeView(Liste);
}

TID TBase::IdConnectee() const
{
    return d_->fIdConnectee;
}

// Sharing ownership keeps the object alive but not the link: without SetGardeConnection(true), the
// base's destructor may still disconnect it under the holder.
std::shared_ptr<data::TQDConnection> TBase::ConnectionPartagee() const
{
    return d_->FConnexion;
}

data::TQDSession* TBase::Session() const
{
    return d_->fSession;
}

int TBase::TypeBaseNum() const
{
    return d_->FTypeBase;
}

const std::string& TBase::NomBase() const
{
    return d_->FNomBase;
}

// Changes the displayed title only; the connection and the database it works on stay the same.
void TBase::SetNomBase(const std::string& value)
{
    d_->FNomBase = value;
}

bool TBase::AutoriserCompteNonOfficiel() const
{
    return d_->FAutoriserCompteNonOfficiel;
}

// Holds until the next ChargeInfo, which reads the value again from the reference base.
void TBase::SetAutoriserCompteNonOfficiel(bool value)
{
    d_->FAutoriserCompteNonOfficiel = value;
}

const std::string& TBase::VersionExe() const
{
    return d_->FVersionExe;
}

bool TBase::Valide() const
{
    return d_->FValide;
}

const std::string& TBase::NomUtilisateur() const
{
    return d_->FNomUtilisateur;
}

bool TBase::GardeConnection() const
{
    return d_->FGardeConnection;
}

void TBase::SetGardeConnection(bool value)
{
    d_->FGardeConnection = value;
}

bool TBase::ForceDroit() const
{
    return d_->fForceDroit;
}

void TBase::SetForceDroit(bool value)
{
    d_->fForceDroit = value;
}

bool TBase::ModeDeveloppeurEcranEtat() const
{
    return d_->fModeDeveloppeurEcranEtat;
}

void TBase::SetModeDeveloppeurEcranEtat(bool value)
{
    d_->fModeDeveloppeurEcranEtat = value;
}

TParametresImpression& TBase::ParametresImpression()
{
    return d_->fParametresImpression;
}

bool TBase::DoubleIndentification() const
{
    return d_->fDoubleIndentification;
}

void TBase::SetDoubleIndentification(bool value)
{
    d_->fDoubleIndentification = value;
}

// Refreshed by MetAJourContexteAndCo; 0 when the user has no generation for the current year and
// sector.
TID TBase::IDDerniereGeneration() const
{
    return d_->fIDDerniereGeneration;
}

void TBase::SetEnvoiMail(IEnvoiMailAssistance* envoi)
{
    d_->envoiMail_ = envoi;
}

// Judges the program's version, not the database's, and needs ChargeInfo to have set it.
bool TBase::IsValideV9() const
{
    return IsValideV9(d_->FVersionExe);
}

bool TBase::IsValideMajToV9() const
{
    return IsValideMajToV9(d_->FVersionExe);
}

void TBase::SetFichierIdentifiantMachine(std::string fichier)
{
    d_->fichierMachine_ = std::move(fichier);
}

// An empty function brings Maintenant back to the machine's clock. Set it before the audit writer
// is first used, since the writer is handed the clock when it is made.
void TBase::SetClock(TClock clock)
{
    d_->FClock = std::move(clock);
}

} // namespace ardela::session
