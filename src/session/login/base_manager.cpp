/*
 * Opens the directory of bases of a session and lists, locks, renames and mounts the bases it
 * names. A TBaseManager connects on first need, and what it talks to decides the path: a remote or
 * local server is read by SQL on the Base table and through services, a plain directory through
 * TSQLDbList records. TestValiditeConnexion checks an account on its own, before or apart from the
 * opening of a base. TMultiBaseManager keeps one manager per session of the wanted version and
 * rebuilds them all when the sessions change. The two global managers are created on demand and
 * released in a fixed order.
 */
#include "session/login/base_manager.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_back_office.h"
#include "data/sql/sql_like.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/work/curseur_attente.h"
#include "session/base/base.h"
#include "session/login/local_server.h"
#include "session/login/reglages_connexion.h"
#include "session/login/uri_serveur.h"
#include "session/services/service_local.h"

#include <utility>

namespace ardela::session {

using foundation::Interaction;
using foundation::TDateTime;
using foundation::Value;

namespace {

constexpr const char* kRacine = "root";
// What a message quotes of a server's answer at most.
constexpr std::size_t kReponseCitee = 200;

std::string InstructionsReinitialisation()
{
    return "Vous allez être redirigé sur l'interface " + ReglagesConnexion().NomInterfaceWeb +
           ",\r sur l'écran de connection cliquez sur le lien en rouge \"Cliquez ici pour créer, modifier ou "
           "réinitialiser votre mot de passe\"\ret suivez les étapes de réinitialisation.";
}

// Shows the message, opens the login page of the web interface and ends the program.
[[noreturn]] void QuittePourLeWeb(const std::string& message)
{
    // The message comes first because nothing can be shown once the program has ended. Without a
    // configured address the browser step is skipped and the program still ends, with exit code 0.
    Interaction().ShowMessage(message);
    const auto& adresse = ReglagesConnexion().AdresseInterfaceWeb;
    if (!adresse.empty()) {
        Interaction().OpenUrl(adresse + "/login");
    }
    FinDuProgramme(0);
}

// A NULL column reads as an empty string, so the records never have to tell the two apart.
std::string Texte(const Value& value)
{
    return value.HoldsNoValue() ? std::string() : value.ToText();
}

// A date column of the model arrives as a date, an untyped one as ISO 8601 text; anything else
// reads as no date.
TDateTime Date(const Value& value)
{
    // The typed date is tried first, then text, then a number taken as the raw value of a
    // TDateTime. Unreadable text gives the default date, as NULL does, and raises no error.
    if (const auto* date = value.Get<TDateTime>()) {
        return *date;
    }
    if (value.IsText()) {
        return foundation::TryISO8601ToDateTime(*value.Get<std::string>()).value_or(TDateTime());
    }
    return value.IsNumber() ? TDateTime(value.ToDouble()) : TDateTime();
}

// Reads the row the table stands on, so the caller must have called First or Next and checked Eof.
const Value& Cellule(data::TQDMemoryTable& rows, const char* field)
{
    return rows.Cell(rows.FieldIndex(field));
}

} // namespace

// The session is held by reference and must outlive the manager; no connection is made here.
TBaseManager::TBaseManager(data::TQDSession& Session, std::string BaseName)
    : FSession(Session), FBaseName(std::move(BaseName))
{}

// A connection that may not be closed at this moment is left as it is; a manager that never
// connected has nothing to do.
TBaseManager::~TBaseManager()
{
    if (FConnection && FConnection->CanDisconnect()) {
        FConnection->Disconnect();
    }
}

bool TBaseManager::EstServeur() const
{
    return FSession.Protocol == data::TProtocol::SynopseHTTP;
}

// Separates the SQL and service path from the TSQLDbList path. A local server counts as a server
// here, while EstServeur is true for the remote one only.
bool TBaseManager::ParServices() const
{
    return EstServeur() || EstServeurLocal(FSession);
}

// Connects on the first call and returns the same connection afterwards. FConnection is set only
// once the connection is open and, for a local server, the logon accepted, so after a failure the
// next call starts again from the beginning.
data::TQDConnection& TBaseManager::Connection()
{
    if (FConnection) {
        return *FConnection;
    }
    {
        // Any exit by exception from this block, from the existence test as well as from the
        // creation, marks the manager invalid, and ListeBase then adds nothing. Dismiss keeps the
        // mark away once the directory base is there.
        foundation::ScopeGuard annule([&] { FIsValide = false; });
        if (!FSession.BaseExists(FBaseName) && !FSession.CreateBase(FBaseName)) {
            throw EBaseManager("Impossible de créer la base de donnée " + FBaseName);
        }
        annule.Dismiss();
    }
    auto connection = foundation::CheckedOwnerCast<data::TQDConnection>(FSession.ConnectTo(FBaseName, false));
    // The model fixes which records the client can handle. A plain directory knows TSQLDbList
    // alone, which is why the methods below choose their path with ParServices before reading or
    // writing.
    if (EstServeur()) {
        connection->Model = data::CreateModelVKR(kRacine);
    } else if (EstServeurLocal(FSession)) {
        connection->Model = data::CreateDirectoryModel(kRacine);
    } else {
        connection->Model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{&TSQLDbList::StaticClass()}, kRacine);
    }
    connection->Connect();
    // The check runs on the local variable, not on FConnection: a refused logon throws and the
    // half-open connection is never kept for later calls.
    if (EstServeurLocal(FSession)) {
        Authentifie(*connection);
    }
    FConnection = std::move(connection);
    return *FConnection;
}

void TBaseManager::Authentifie(data::TQDConnection& connection) const
{
    // the local server checks the logon as a server does: the directory handlers compare the
    // salted hash and keep the attempt count
    TClient_RestServiceArDeLa services(*connection.RestClient());
    if (!services.GetHassPassword(FSession.User, FSession.Password)) {
        // The service's own text is preferred, with a general refusal when it is empty; the hint
        // about the forgotten password follows in both cases. The service's error code travels in
        // the exception.
        throw EBaseManager(
            (services.LastErrorText().empty() ? "Utilisateur refusé" : services.LastErrorText()) +
                "\rSi vous avez oublié votre mot de passe, choisissez-en un nouveau par le lien "
                "\"Mot de passe oublié\" avec votre code de secours.",
            static_cast<int>(services.LastErrorCode()));
    }
}

// Reports an attempt for this logon and returns the count the server answers. On failure the user
// has already been shown a message and the result is -1, which TestValiditeConnexion takes as
// "server out of reach".
int TBaseManager::incNombreTentativeConnexion(const std::string& u, const std::string& EmailUtilisateur)
{
    const auto uri = TUriServeur::Parse(u);
    // a client of its own, without logon: the count comes before the logon
    std::unique_ptr<data::TSQLRestHttp> client;
    // An address that cannot be parsed leaves the client null, and the next test reports it like a
    // server that does not answer.
    if (uri) {
        client = std::make_unique<data::TSQLRestHttp>(
            std::make_shared<const data::TSQLModel>(
                std::vector<const foundation::ClassDescriptor*>{&data::TSQLAuthGroup::StaticClass(),
                                                                &data::TSQLUtilisateur::StaticClass(),
                                                                &data::TSQLBase::StaticClass()},
                kRacine),
            uri->Host, uri->Port, uri->HTTPS);
    }
    // Past this test the client exists, hence the address was parsed, which is what makes the use
    // of uri->Host further down valid.
    if (!client || !client->SynchronizeServerTime()) {
        Interaction().ShowMessage("Impossible de communiquer avec le serveur");
        return -1;
    }
    std::string reponse;
    std::optional<int> nombre;
    try {
        nombre = TClient_RestServiceArDeLa(*client).SetTentativeConnexion(
            EmailUtilisateur, foundation::TCommonArDeLa::VersionSoft(), &reponse);
    } catch (const data::EQDConnection&) {
        // the server went away between the two requests: no count
    }
    // Two cases meet here: the server answered something that is no count, quoted from reponse, or
    // the connection broke and no count was set.
    if (!nombre) {
        if (reponse.size() > kReponseCitee) {
            reponse = reponse.substr(0, kReponseCitee) + "…";
        }
        Interaction().ShowMessage("Impossible de contacter le serveur " + uri->Host +
                                  "\r(Réponse obtenue \"" + reponse +
                                  "\")\rReessayez plus tard ou cantactez l'assistance");
        return -1;
    }
    return *nombre;
}

// Checks in order the failed attempts, the active flag, the archive flag and the age of the
// password. It returns nothing but true: a refusal throws on a local server and ends the program
// on a remote one, so callers must not wait for false.
bool TBaseManager::TestValiditeConnexion(const std::string& u, const std::string& EmailUtilisateur)
{
    // the local server counts the refusals at its login, which refuses a locked logon and says for
    // how long (see Authentifie): there is no count to ask before it
    const int nombre = EstServeurLocal(FSession) ? 0 : incNombreTentativeConnexion(u, EmailUtilisateur);
    if (nombre < 0) {
        QuittePourLeWeb(
            "Le logiciel n'a pas réussi à se connecter aux serveurs\r Vous allez être redirigé sur le site " +
            ReglagesConnexion().NomSiteWeb + ", réesayez un peu plus tard.");
    }
    // A count of 5 still passes; 6 is the first that stops the program.
    if (nombre > 5) {
        QuittePourLeWeb(
            "Vous avez fait plus de 5 tentatives de connexion infructueuses.\r Pour des raisons de "
            "sécurité, vous devez réinitialiser votre mot de passe.\r" +
            InstructionsReinitialisation());
    }
    // the logon name is matched as itself: a "_" or "%" in it is no wildcard
    const auto rows = Connection().CreateMemory("SELECT IsActive, Archive, DateDernierChangementMdp, "
                                                "DateDerniereModif FROM Utilisateur WHERE LogonName "
                                                "LIKE :LogonName" +
                                                    std::string(data::kLikeEscapeClause) + " LIMIT 1",
                                                {Value(data::EscapeLikePattern(EmailUtilisateur))});
    rows->First();
    // A logon name without a row has no flag or date to test, so it goes through this check.
    if (rows->Eof()) {
        return true;
    }
    const bool local = EstServeurLocal(FSession);
    // Never returns to its caller, by the exception or by the end of the program; the tests below
    // rely on it, as they have no return of their own.
    const auto refuse = [local](const std::string& raison, const char* instructionLocale) {
        if (local) {
            throw EBaseManager(raison + "\r" + instructionLocale);
        }
        QuittePourLeWeb(raison + "\r" + InstructionsReinitialisation());
    };
    constexpr const char* kGestionnaire =
        "Un utilisateur qui gère les utilisateurs de la base peut le rétablir.";
    // The default is false for both flags but works in opposite ways: an account without an
    // IsActive value is refused, one without an Archive value is accepted.
    if (!Cellule(*rows, "IsActive").ToBooleanOr(false)) {
        refuse(local ? "Votre compte n'est pas activé sur ce serveur"
                     : "Votre compte n'est pas activé sur notre plateforme",
               kGestionnaire);
    }
    if (Cellule(*rows, "Archive").ToBooleanOr(false)) {
        refuse(local ? "Votre compte est archivé sur ce serveur"
                     : "Votre compte est archivé sur notre plateforme",
               kGestionnaire);
    }
    if (!MotDePasseRecent(Date(Cellule(*rows, "DateDernierChangementMdp")),
                          Date(Cellule(*rows, "DateDerniereModif")), foundation::Now())) {
        refuse("Votre mot de passe a plus de 2 ans.\r Pour des raisons de sécurité, vous devez "
               "réinitialiser votre mot de passe.",
               "Choisissez-en un nouveau par le lien \"Mot de passe oublié\" avec votre code de secours, ou "
               "demandez-le à un utilisateur qui gère les utilisateurs de la base.");
    }
    return true;
}

// The limit of 730 days is included. A password changed on 1 January 2023 is still recent on 31
// December 2024, exactly 730 days later, and too old the next day.
bool TBaseManager::MotDePasseRecent(TDateTime DateDernierChangementMdp, TDateTime DateDerniereModif,
                                    TDateTime Maintenant)
{
    // A change date before 2000 stands for "never recorded", and the date of the last modification
    // of the account is used instead. If that is missing too, the age is counted from the default
    // date.
    const TDateTime reference = DateDernierChangementMdp >= foundation::EncodeDate(2000, 1, 1)
                                    ? DateDernierChangementMdp
                                    : DateDerniereModif;
    return foundation::DaysBetween(Maintenant, reference) <= 730;
}

// Makes sure a clause received from the server stays one condition inside the parentheses
// ListeBaseServeur puts round it. "ID IN (1,2)" passes; "a) OR (b" is refused at its first ")",
// which would close those parentheses early. It returns in silence when the clause is acceptable
// and throws otherwise.
void TBaseManager::VerifieClauseServeur(const std::string& clause)
{
    const auto refuse = [&] {
        throw EBaseManager("Réponse du serveur illisible : la sélection des bases \"" +
                           clause.substr(0, kReponseCitee) + "\" n'est pas une condition");
    };
    // a closing mark behind the clause must come out as code: a literal or an inline value left
    // open would swallow what the client adds
    auto tokens = data::SqlPlaceholders::Tokenize(clause + ")");
    // With a literal left open, as in "Titre='x", the added ")" is read as part of the literal, so
    // the last token is not code ending in ")".
    if (tokens.empty() || tokens.back().kind != data::SqlToken::Kind::Code ||
        !tokens.back().text.ends_with(')')) {
        refuse();
    }
    // The added mark must go before the count, since at depth 0 it would itself be refused.
    tokens.back().text.pop_back();
    int profondeur = 0;
    bool code = false;
    for (const auto& token : tokens) {
        switch (token.kind) {
        case data::SqlToken::Kind::Code:
            for (const char c : token.text) {
                // A ";" would begin a second statement, and a "?" would ask for a value that the
                // caller does not supply.
                if (c == ';' || c == '?' || (c == ')' && profondeur == 0)) {
                    refuse();
                }
                profondeur += c == '(' ? 1 : c == ')' ? -1 : 0;
                // Only something other than spaces counts as content: a blank clause leaves the
                // flag false and is refused below, instead of giving "WHERE ( )".
                code = code || c != ' ';
            }
            break;
        case data::SqlToken::Kind::Literal:
        case data::SqlToken::Kind::Inline:
            code = true;
            break;
        // Any other kind of token has no place in a plain condition and is refused without looking
        // at its text.
        default:
            refuse();
        }
    }
    // Catches the opposite imbalance: "(a" ends at depth 1 and would swallow the closing
    // parenthesis added later.
    if (profondeur != 0 || !code) {
        refuse();
    }
}

// The condition is joined to the statement as text, so it must be written in the code or have
// passed VerifieClauseServeur; anything typed by a user belongs in valeurs, which is bound. The
// rows are copied into new TSQLDbList objects owned by the caller, each with this manager as its
// FBaseManager.
std::vector<std::unique_ptr<TSQLDbList>> TBaseManager::LitBases(const std::string& where,
                                                                const std::vector<Value>& valeurs)
{
    const auto rows = Connection().CreateMemory(
        "SELECT Titre, DBName, DebutExercice, FinExercice, Locked, MsgLocked FROM Base WHERE " + where,
        valeurs);
    std::vector<std::unique_ptr<TSQLDbList>> bases;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        auto base = std::make_unique<TSQLDbList>();
        base->Titre = Texte(Cellule(*rows, "Titre"));
        base->DBName = Texte(Cellule(*rows, "DBName"));
        base->DebutExercice = Date(Cellule(*rows, "DebutExercice"));
        base->FinExercice = Date(Cellule(*rows, "FinExercice"));
        base->Locked = Cellule(*rows, "Locked").ToBooleanOr(false);
        base->MsgLocked = Texte(Cellule(*rows, "MsgLocked"));
        base->FBaseManager = this;
        bases.push_back(std::move(base));
    }
    return bases;
}

// Counterpart of LitBases for a plain directory, where the entries are stored as TSQLDbList
// records and need no copying field by field. An empty condition reads them all.
std::vector<std::unique_ptr<TSQLDbList>> TBaseManager::LitDbList(const std::string& where,
                                                                 const std::vector<Value>& valeurs)
{
    std::vector<std::unique_ptr<TSQLDbList>> bases;
    for (auto& record : Connection().RestClient()->RetrieveList(TSQLDbList::StaticClass(), where, valeurs)) {
        bases.push_back(foundation::CheckedOwnerCast<TSQLDbList>(std::move(record)));
        bases.back()->FBaseManager = this;
    }
    return bases;
}

// The server decides which bases the user sees, by a clause asked for again on each call. It must
// be checked before it enters the statement.
std::vector<std::unique_ptr<TSQLDbList>> TBaseManager::ListeBaseServeur(const std::string& Filtre)
{
    const std::string clause = TClient_RestServiceArDeLa(*Connection().RestClient()).GetDbListReq();
    VerifieClauseServeur(clause);
    // the server's clause goes back to the server, which runs it; the client's own condition is bound
    if (Filtre.empty()) {
        return LitBases("(" + clause + ")", {});
    }
    // The parentheses keep the clause whole: without them, "A OR B" followed by AND would apply
    // the title filter to B only.
    return LitBases("(" + clause + ") AND Titre LIKE :Filtre", {Value("%" + Filtre + "%")});
}

std::vector<std::unique_ptr<TSQLDbList>> TBaseManager::ListeBaseLocale(const std::string& Filtre)
{
    if (Filtre.empty()) {
        return LitDbList({}, {});
    }
    return LitDbList("Titre LIKE ?", {Value("%" + Filtre + "%")});
}

// First entry whose column matches, or null. The column name goes into the SQL as text, so it must
// be a constant of the code. Titre is compared with LIKE, another column with "=". The SQL path
// names its parameter ":Valeur" where the record path uses "?".
std::unique_ptr<TSQLDbList> TBaseManager::Premiere(const char* champ, const std::string& valeur)
{
    const std::string condition = champ == std::string("Titre") ? " LIKE " : "=";
    auto bases = ParServices() ? LitBases(std::string(champ) + condition + ":Valeur LIMIT 1", {Value(valeur)})
                               : LitDbList(std::string(champ) + condition + "? LIMIT 1", {Value(valeur)});
    return bases.empty() ? nullptr : std::move(bases.front());
}

std::unique_ptr<TSQLDbList> TBaseManager::InfoBase(const std::string& BaseName)
{
    return Premiere("Titre", BaseName);
}

std::unique_ptr<TSQLDbList> TBaseManager::InfoBaseParDBName(const std::string& DBName)
{
    return Premiere("DbName", DBName);
}

// Reads, compares and writes in one transaction. True means that this call changed the state;
// false means that the base was already in it, and the message stored earlier is then kept, not
// replaced. A base absent from the directory throws.
bool TBaseManager::MetAJourVerrou(const std::string& DBName, bool Locked, const std::string& message)
{
    auto& connection = Connection();
    data::ConnectionTransaction transaction(connection);
    auto base = InfoBaseParDBName(DBName);
    if (!base) {
        throw EBaseManager("La base " + DBName + " n'est pas dans l'annuaire");
    }
    // Leaves without Commit, as nothing was written.
    if (base->Locked == Locked) {
        return false;
    }
    if (ParServices()) {
        connection.ExecSQL("UPDATE Base SET Locked=:Locked, MsgLocked=:MsgLocked WHERE DbName=:DbName",
                           {Value(Locked), Value(message), Value(DBName)});
    } else {
        base->Locked = Locked;
        base->MsgLocked = message;
        // Only the two named columns are written, so the other fields of the entry are not
        // touched.
        connection.RestClient()->Update(*base, {"Locked", "MsgLocked"});
    }
    transaction.Commit();
    return true;
}

// The entry is found by its old title but updated by its DBName, which the renaming does not
// change. An unknown title throws before anything is written.
void TBaseManager::RenommerBase(const std::string& BaseName, const std::string& NewName)
{
    auto& connection = Connection();
    data::ConnectionTransaction transaction(connection);
    auto base = InfoBase(BaseName);
    if (!base) {
        throw EBaseManager("La base " + BaseName + " n'est pas dans l'annuaire");
    }
    // on a server the title lives in the directory's row of the base
    if (ParServices()) {
        connection.ExecSQL("UPDATE Base SET Titre=:Titre WHERE DbName=:DbName",
                           {Value(NewName), Value(base->DBName)});
    } else {
        base->Titre = NewName;
        connection.RestClient()->Update(*base, {"Titre"});
    }
    transaction.Commit();
}

std::unique_ptr<TSQLDbList> TBaseManager::InfoBase(const TBase& Base)
{
    return InfoBase(Base.NomBase());
}

bool TBaseManager::Lock(const TBase& Base)
{
    return Lock(Base.Connection().DBName());
}

void TBaseManager::UnLock(const TBase& Base)
{
    UnLock(Base.Connection().DBName());
}

// The directory goes first: if it refuses, the exception leaves the open base with its old name
// and the two still agree.
void TBaseManager::RenommerBase(TBase& Base, const std::string& NewName)
{
    RenommerBase(Base.NomBase(), NewName);
    Base.SetNomBase(NewName);
}

// Returns the size of the whole list, not the number of lines added, which matters when AutoClear
// is false and the list already held some. An invalid manager adds nothing and does not try to
// connect.
int TBaseManager::ListeBase(TListeBases& List, bool AutoClear, const std::string& Filtre)
{
    if (AutoClear) {
        ListeBaseClear(List);
    }
    if (FIsValide) {
        for (auto& base : ParServices() ? ListeBaseServeur(Filtre) : ListeBaseLocale(Filtre)) {
            // The title is copied out while the entry is still at hand, since the list takes
            // ownership of the entry next.
            std::string titre = base->Titre;
            List.push_back({std::move(titre), std::move(base)});
        }
    }
    return static_cast<int>(List.size());
}

// True once the server has mounted the base. False means a plain directory, which has no service
// to mount anything; a real failure throws. The service is asked up to three times in a row,
// without a pause.
bool TBaseManager::MonterBase(const std::string& DBName)
{
    const foundation::TCurseurAttente attente;
    if (!ParServices()) {
        return false;
    }
    TClient_RestServiceArDeLa services(*Connection().RestClient());
    for (int appel = 0; appel < 3; ++appel) {
        if (services.MonterBDD(DBName)) {
            return true;
        }
    }
    const long statut = services.LastErrorCode();
    // Status 501 of the last attempt is read as a mount still under way and gets its own message,
    // with the code kept so that a caller can tell it from a failure.
    if (statut == 501) {
        throw EBaseManager("La base est en cours de montage : réessayez dans quelques instants", 501);
    }
    throw EBaseManager("Impossible de se connecter à la base (ERR:" + std::to_string(statut) + ") " +
                           services.LastErrorText(),
                       static_cast<int>(statut));
}

// Null when the directory has no server to mount the base, while a failed mount throws from
// MonterBase. The mount comes first, so the opening function is called on a mounted base only.
std::shared_ptr<TBase> TBaseManager::ConnexionToBase(const TSQLDbList& BaseInfo)
{
    if (!MonterBase(BaseInfo.DBName)) {
        return nullptr;
    }
    // The opening function is installed from elsewhere and may be empty; calling it unset would
    // raise an error that says nothing of the cause.
    if (!CreeBase()) {
        throw EBaseManager("TBaseManager.ConnexionToBase : l'ouverture des bases n'est pas installée");
    }
    return CreeBase()(BaseInfo.DBName, FSession, BaseInfo.Titre);
}

// Stricter than ParServices: a local server is refused too. Service errors are rethrown as
// EBaseManager with their text and code, so callers have one type to catch.
TVersionRec TBaseManager::Version()
{
    if (!EstServeur()) {
        throw EBaseManager("TBaseManager.GetVersion : Protocole non géré");
    }
    try {
        return TClient_RestServiceArDeLa(*Connection().RestClient()).version();
    } catch (const EServiceArDeLa& e) {
        throw EBaseManager(e.what(), e.code());
    }
}

// The callback captures this, so the object must stay at its address while registered. The first
// list is built by hand, since OnChange speaks only of later changes.
TMultiBaseManager::TMultiBaseManager(data::TQDSessionManager& Sessions, std::string BaseName, int AVersion)
    : FSessions(Sessions), FBaseName(std::move(BaseName)), FVersion(AVersion)
{
    FSessions.OnChange = [this](data::TQDSessionManager&) { Reconstruit(); };
    Reconstruit();
}

TMultiBaseManager::~TMultiBaseManager()
{
    // Without this, a change of the sessions after the destruction would call into a dead object.
    FSessions.OnChange = nullptr;
}

// Destroys every manager and makes new ones, unconnected. Pointers obtained from findBySessionName
// or findBySession, and the FBaseManager of entries already listed, are stale afterwards and must
// be looked up again. A negative FVersion keeps the sessions of all versions.
void TMultiBaseManager::Reconstruit()
{
    FBaseManager.clear();
    for (std::size_t i = 0; i < FSessions.Count(); ++i) {
        auto& session = FSessions.GetSession(i);
        if (FVersion < 0 || session.Version == FVersion) {
            FBaseManager.push_back(std::make_unique<TBaseManager>(session, FBaseName));
        }
    }
}

void TMultiBaseManager::SetVersion(int value)
{
    FVersion = value;
    Reconstruit();
}

// The first manager with that name wins. The pointer stays owned by this object and is null when
// no session matches.
TBaseManager* TMultiBaseManager::findBySessionName(const std::string& Nom) const
{
    for (const auto& manager : FBaseManager) {
        if (manager->Session().Nom == Nom) {
            return manager.get();
        }
    }
    return nullptr;
}

// Matches by name and not by address, so a session object that merely bears the same name finds
// the manager as well.
TBaseManager* TMultiBaseManager::findBySession(const data::TQDSession* Session) const
{
    return Session == nullptr ? nullptr : findBySessionName(Session->Nom);
}

int TMultiBaseManager::ListeBase(TListeBases& List, const std::string& Filtre)
{
    // each manager answers the lines the list holds; the sum counts only the lines each added
    int total = 0;
    for (const auto& manager : FBaseManager) {
        const int avant = static_cast<int>(List.size());
        // With 2 lines in the list and 3 added, the manager answers 5, and 5 - 2 gives the 3 to
        // count.
        total += manager->ListeBase(List, false, Filtre) - avant;
    }
    return total;
}

namespace {

std::unique_ptr<data::TQDSessionManager>& Sessions()
{
    static std::unique_ptr<data::TQDSessionManager> sessions;
    return sessions;
}

std::unique_ptr<TMultiBaseManager>& Multi()
{
    static std::unique_ptr<TMultiBaseManager> multi;
    return multi;
}

} // namespace

data::TQDSessionManager& GetSessionManager()
{
    if (!Sessions()) {
        Sessions() = std::make_unique<data::TQDSessionManager>();
    }
    return *Sessions();
}

// Starts with version 0, so sessions of another version stay out until SetVersion is called.
// Creating it also creates the session manager, to which it keeps a reference.
TMultiBaseManager& GetMultiBaseManager()
{
    if (!Multi()) {
        Multi() = std::make_unique<TMultiBaseManager>(GetSessionManager(), "ardela", 0);
    }
    return *Multi();
}

// The order matters: the destructor of TMultiBaseManager clears OnChange on the session manager,
// and its managers refer to the sessions, so these must still exist. A later call to either getter
// builds new ones.
void LibereGestionnaires()
{
    Multi().reset();
    Sessions().reset();
}

void RegisterBaseManager()
{
    foundation::AjouteExceptionIgnoree<EBaseManager>();
}

} // namespace ardela::session
