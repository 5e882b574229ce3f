/*
 * Keeps the user's working context, meaning the current fiscal year and sector with the rights
 * they give, and links it to the accounting context that builds query clauses. Load reads the
 * saved IDs from the user's row, corrects the sector to an allowed one and refreshes rights and
 * rows. A later change goes through DoChange, which saves, refreshes and then calls the listeners.
 * Each of the two contexts can create and own a partner or be given one that it does not own, and
 * the accounting context listens to its user context to prepare its plans.
 */
#include "session/contexts/contexte_utilisateur.h"

#include "data/model/records_accounting.h"
#include "data/orm/sql_model.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/services/record_proprietaire.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::session {

namespace {

// Marks a context without a user row: Utilisateur finds nobody, nothing is saved and plans are not
// prepared. An ID of 0 differs, as it stands for the user of the session.
constexpr TID kFakeUser = -1;

// Callers keep the result in a local variable, so it lives until their method returns.
foundation::TLogScope Trace(const std::string& operation)
{
    return foundation::TLogScope(foundation::TArdelaLogManager::Instance(),
                                 "TContexteUtilisateur." + operation);
}

// Copies a member of the saved form when it is there and of its type.
template <typename T>
void ReadMember(const nlohmann::json& document, const char* name, T& field)
{
    const auto found = document.find(name);
    if (found == document.end()) {
        return;
    }
    // The type is tested before get, which throws on a mismatch such as a text for an integer.
    // "SecteurID":"3" therefore leaves the field as it was.
    if constexpr (std::is_same_v<T, bool>) {
        if (found->is_boolean()) {
            field = found->get<bool>();
        }
    } else if (found->is_number_integer()) {
        field = found->get<T>();
    }
}

} // namespace

// Nothing is read here; year, sector and rights are filled by Load.
TContexteUtilisateur::TContexteUtilisateur(data::TSQLRest* aClient, TID UserID, bool ReadOnly)
    : FClient(aClient), FUserID(UserID), FDroits(std::make_unique<TSQLDroitsSecteur>()), FReadOnly(ReadOnly),
      FMembreAssistance(&TSQLProprietaire::_IsMembreAssistance)
{
    const auto trace =
        Trace("Create UserId=" + std::to_string(UserID) + " ReadOnly=" + (ReadOnly ? "True" : "False"));
}

TContexteUtilisateur::~TContexteUtilisateur() = default;

std::string TContexteUtilisateur::ToJson() const
{
    // The ordered form writes the members in the sequence of these lines.
    nlohmann::ordered_json document;
    document["UtilisateurID"] = FUserID;
    document["ExerciceID"] = FExerciceID;
    document["SecteurID"] = FSecteurID;
    document["AutoOpen"] = FAutoOpen;
    return document.dump();
}

bool TContexteUtilisateur::FromJson(const std::string& text)
{
    // The last argument turns parse exceptions off. Broken text gives a discarded value, which is
    // not an object and so ends in false. An empty object is accepted and changes nothing.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        return false;
    }
    // UtilisateurID is read-only: the row that holds the text says whose it is
    ReadMember(document, "ExerciceID", FExerciceID);
    ReadMember(document, "SecteurID", FSecteurID);
    ReadMember(document, "AutoOpen", FAutoOpen);
    return true;
}

// Returns true when the saved text was readable and both IDs are above 0 after the sector check;
// the fake user always succeeds. On false no listener is called and nothing is written back.
bool TContexteUtilisateur::Load(foundation::TProgress* p, bool FaireDoChange)
{
    const auto trace = Trace("Load");
    const auto progress = foundation::TProgress::CreateSubProgress(p, FaireDoChange ? 3 : 2, {});
    progress->SetWeight(FaireDoChange ? foundation::TWeightArray{1, 2, 10} : foundation::TWeightArray{1, 2});
    // DoChange and SaveContexte do nothing while this flag is set. The rights are reset before
    // anything is read, because UpdateDroits leaves them untouched when it returns early.
    FLoading = true;
    *FDroits = TSQLDroitsSecteur();
    bool result = false;
    if (FUserID == kFakeUser) {
        UpdateContexte();
        result = true;
    } else if (FClient != nullptr) {
        if (auto* user = Utilisateur()) {
            // Data has to be fetched before FromJson can read the saved context from it.
            FClient->RetrieveBlobFields(*user);
            result = FromJson(std::string(user->Data.begin(), user->Data.end()));
        }
        // Corrects FSecteurID in place, which is why the result is ignored and the ID tested
        // instead. With 4 saved and sectors 2 and 3 allowed, it becomes 2 and the load can still
        // succeed; with none allowed it becomes 0 and the load fails.
        SecteurIsAllowed(FSecteurID);
        result = result && FSecteurID > 0 && FExerciceID > 0;
        progress->Next();
        UpdateContexte();
        progress->Next();
    }
    // Has to be cleared before DoChange, which would otherwise return at once.
    FLoading = false;
    if (result && FaireDoChange) {
        DoChange(progress.get());
    }
    progress->Next();
    return result;
}

namespace {

// Non-null only while DoChange calls its listeners; it points to a progress object owned by that
// call and must not be kept.
foundation::TProgress* gProgressChangementContexte = nullptr;

} // namespace

foundation::TProgress* TContexteUtilisateur::ProgressChangementContexte()
{
    return gProgressChangementContexte;
}

// Listeners come last, so they find the new rights, year and sector already in place. A read-only
// context neither saves nor notifies.
void TContexteUtilisateur::DoChange(foundation::TProgress* p)
{
    const auto trace = Trace("DoChange");
    if (FLoading || FReadOnly) {
        return;
    }
    const auto progress = foundation::TProgress::CreateSubProgress(p, 3, "Sauvegarde du contexte");
    // The listeners' step takes 100 of the 102 parts of the progress.
    progress->SetWeight({1, 1, 100});
    SaveContexte();
    progress->Next("Mise à jour du contexte");
    UpdateContexte();
    progress->Next("Mise à jour des autres contextes");
    gProgressChangementContexte = progress.get();
    // The guard clears the pointer even when a listener throws, before the progress object it
    // points to is destroyed.
    const foundation::ScopeGuard publie([] { gProgressChangementContexte = nullptr; });
    // a listener may remove itself: call a copy
    const auto listeners = FOnChange;
    for (const auto& listener : listeners) {
        listener.event(*this);
    }
}

// Writes only the Data column of the user's row. A user ID still at 0 is not resolved here: the
// save is skipped until Utilisateur has found the row and set the ID.
void TContexteUtilisateur::SaveContexte()
{
    const auto trace = Trace("SaveContexte");
    if (FLoading || FReadOnly || FClient == nullptr || FUserID <= 0) {
        return;
    }
    const auto* user = Utilisateur();
    if (user == nullptr) {
        return;
    }
    const std::string text = ToJson();
    FClient->UpdateBlob(data::TSQLUtilisateurBase::StaticClass(), user->ID, "Data",
                        foundation::Bytes(text.begin(), text.end()));
}

// A read-only context keeps the rights, year and sector rows that it has.
void TContexteUtilisateur::UpdateContexte()
{
    const auto trace = Trace("UpdateContexte");
    if (FReadOnly) {
        return;
    }
    UpdateDroits();
    UpdateExercice();
    UpdateSecteur();
}

// Rights depend on the sector as well as on the user and the groups, so they must be computed
// again whenever FSecteurID changes.
void TContexteUtilisateur::UpdateDroits()
{
    const auto trace = Trace("UpdateDroits");
    // user 0 is the session's, found by Utilisateur below
    if (FClient == nullptr || FSecteurID == 0 || FUserID < 0) {
        return;
    }
    auto* user = Utilisateur();
    if (user == nullptr) {
        return;
    }
    *FDroits = DroitsSecteur::UpdateDroits(*FClient, user->SUID, user->GetGroupes(), FSecteurID);
    // Comes after the computed rights, since the assignment above would overwrite what
    // InitToutDroit sets.
    if (IsMembreAssistance()) {
        UpdateDroitAssistance();
    }
}

void TContexteUtilisateur::UpdateDroitAssistance()
{
    const auto trace = Trace("UpdateDroitAssistance");
    FDroits->InitToutDroit();
}

// An ID without a row clears the cached year, while an ID of 0 or a missing client leaves it
// alone. A successful read replaces the object, so earlier pointers to it should not be kept.
void TContexteUtilisateur::UpdateExercice()
{
    if (FClient != nullptr && FExerciceID != 0) {
        auto row = std::make_unique<data::TSQLExercices>();
        FExercice = FClient->Retrieve(FExerciceID, *row) ? std::move(row) : nullptr;
    }
}

void TContexteUtilisateur::UpdateSecteur()
{
    if (FClient != nullptr && FSecteurID != 0) {
        auto row = std::make_unique<data::TSQLSecteur>();
        FSecteur = FClient->Retrieve(FSecteurID, *row) ? std::move(row) : nullptr;
    }
}

// Reads the row again when the cached one belongs to another sector, so the result follows
// FSecteurID even without UpdateContexte. The pointer may be null and stays owned by this object.
data::TSQLSecteur* TContexteUtilisateur::Secteur()
{
    if (FClient != nullptr && (FSecteur == nullptr || FSecteur->ID != FSecteurID)) {
        UpdateSecteur();
    }
    return FSecteur.get();
}

// Returns the cached row, loading it on first use. A failed search is not remembered, so the next
// call tries again.
data::TSQLUtilisateurBase* TContexteUtilisateur::Utilisateur()
{
    const auto* http = dynamic_cast<const data::TSQLRestHttp*>(FClient);
    // only a connection with a logged-in session names a user
    const auto* session = http != nullptr && http->HasSession() ? http : nullptr;
    // When the session now belongs to someone else, the cached row is dropped and a positive ID
    // goes back to 0, which sends the search below to the logon name. With user 5 cached as "a"
    // and a session of "b", the row of "b" is loaded and its ID replaces 5.
    if (FUtilisateur != nullptr && session != nullptr &&
        session->SessionUserName() != FUtilisateur->LogonName) {
        FUtilisateur.reset();
        if (FUserID > 0) {
            FUserID = 0;
        }
    }
    if (FUtilisateur == nullptr && FUserID != kFakeUser && FClient != nullptr) {
        auto row = std::make_unique<data::TSQLUtilisateurBase>();
        bool found = false;
        // A known ID takes precedence; the logon name serves only for ID 0 and only with a
        // session.
        if (FUserID != 0) {
            found = FClient->Retrieve(FUserID, *row);
        } else if (session != nullptr) {
            found = FClient->Retrieve("LogonName=?", {session->SessionUserName()}, *row);
        }
        if (found) {
            FUserID = row->ID;
            FUtilisateur = std::move(row);
        }
    }
    return FUtilisateur.get();
}

// The test goes through a stored function that receives the logon name; without a user or a
// function the answer is false.
bool TContexteUtilisateur::IsMembreAssistance()
{
    const auto* user = Utilisateur();
    return user != nullptr && FMembreAssistance && FMembreAssistance(user->LogonName);
}

void TContexteUtilisateur::SetExerciceSecteur(TID aExerciceID, TID aSecteurID, foundation::TProgress* p)
{
    const auto trace = Trace("SetExerciceSecteur");
    // An unchanged pair costs no save and no notification. Both IDs are set before DoChange, so
    // listeners see one change and never a half-updated pair.
    if (aExerciceID == FExerciceID && aSecteurID == FSecteurID) {
        return;
    }
    FExerciceID = aExerciceID;
    FSecteurID = aSecteurID;
    DoChange(p);
}

// Saves without DoChange, as neither rights nor rows depend on this flag; listeners are not told.
void TContexteUtilisateur::SetAutoOpen(bool value)
{
    FAutoOpen = value;
    SaveContexte();
}

// The order counts, because callers take the first ID as the fallback sector. An empty result
// means no client, no user or no permitted sector.
std::vector<TID> TContexteUtilisateur::GetSecteurIDAutorise()
{
    const auto trace = Trace("GetSecteurIDAutorise");
    std::vector<TID> ids;
    if (FClient == nullptr) {
        return ids;
    }
    if (IsMembreAssistance()) {
        for (const auto& row : FClient->RetrieveList(data::TSQLSecteur::StaticClass(), {}, {}, "ID")) {
            ids.push_back(row->ID);
        }
        return ids;
    }
    const auto* user = Utilisateur();
    if (user == nullptr) {
        return ids;
    }
    // only the user's own rows open a sector; a group's rows add rights
    for (const auto& row : FClient->RetrieveList(TSQLDroitsSecteur::StaticClass(), "SUIDUtilisateurBase=?",
                                                 {user->SUID}, "ID,Secteur")) {
        const TID secteur = static_cast<const TSQLDroitsSecteur&>(*row).Secteur.value;
        // A user may have several rows for one sector: 3, 1, 3 gives 3, 1, with the first
        // occurrence keeping its place.
        if (std::find(ids.begin(), ids.end(), secteur) == ids.end()) {
            ids.push_back(secteur);
        }
    }
    return ids;
}

// The argument is both input and output. False means that it was changed, either to the first
// allowed sector or to 0 when there is none.
bool TContexteUtilisateur::SecteurIsAllowed(TID& aSecteurID)
{
    const auto trace = Trace("SecteurIsAllowed");
    const auto ids = GetSecteurIDAutorise();
    if (ids.empty()) {
        aSecteurID = 0;
        return false;
    }
    if (std::find(ids.begin(), ids.end(), aSecteurID) != ids.end()) {
        return true;
    }
    aSecteurID = ids.front();
    return false;
}

void TContexteUtilisateur::SetFirstSecteurAndExerciceID()
{
    const auto trace = Trace("SetFirstSecteurAndExerciceID");
    // A non-empty list also proves that FClient is set, which the query below relies on.
    const auto ids = GetSecteurIDAutorise();
    if (ids.empty()) {
        return;
    }
    TID exercice = 0;
    // MAX over an empty table still returns a row, holding NULL; the year then stays 0.
    if (const auto max = FClient->OneFieldValue("SELECT MAX(ID) FROM Exercices"); max && !max->IsNull()) {
        exercice = max->ToInt64();
    }
    SetExerciceSecteur(exercice, ids.front());
}

bool TContexteUtilisateur::IsAllowed(TDroitsFichier Fichier, TDroitsCompta Compta, TDroitsAdmin Admin) const
{
    return IsAllowed(Fichier, FDroits->DroitsFichier, Compta, FDroits->DroitsCompta, Admin,
                     FDroits->DroitsAdmin);
}

// All three sets must be covered. An empty set is a subset of any other, so a caller leaves empty
// the kinds of right that it does not need.
bool TContexteUtilisateur::IsAllowed(TDroitsFichier FichierTest, TDroitsFichier FichierUser,
                                     TDroitsCompta ComptaTest, TDroitsCompta ComptaUser,
                                     TDroitsAdmin AdminTest, TDroitsAdmin AdminUser)
{
    return FichierTest.IsSubsetOf(FichierUser) && ComptaTest.IsSubsetOf(ComptaUser) &&
           AdminTest.IsSubsetOf(AdminUser);
}

// The owner is only a key for removal and is not dereferenced here.
void TContexteUtilisateur::AddChangeNotify(const void* owner, TNotifyEvent ChangeEvent)
{
    FOnChange.push_back({owner, std::move(ChangeEvent)});
}

// Removes the first entry of the owner, so each registration needs its own removal. An unknown
// owner is ignored.
void TContexteUtilisateur::RemoveChangeNotify(const void* owner)
{
    const auto found =
        std::find_if(FOnChange.begin(), FOnChange.end(), [&](const Listener& l) { return l.owner == owner; });
    if (found != FOnChange.end()) {
        FOnChange.erase(found);
    }
}

std::string TContexteUtilisateur::GetWhereClause(bool aGetExercice, bool aGetSecteur,
                                                 const std::string& aPrefix)
{
    TContexteWhereClauseSet params;
    if (aGetExercice) {
        params.Include(TContexteWhereClause::wcExercice);
    }
    if (aGetSecteur) {
        // This member adds the sector only above 1. For year 2024 in sector 1 the result is
        // "((Exercice=:(2024):))"; with both flags false it is "(1=1)".
        params.Include(TContexteWhereClause::wcSecteurDefaut);
    }
    return ContexteComptable().GetWhereClause(params, aPrefix);
}

std::string TContexteUtilisateur::NomFichierParametrageUser() const
{
    return "DefautUser" + std::to_string(FUserID) + ".ini";
}

// A context that was set from outside wins; otherwise an owned one is created on first use.
TContexteComptable& TContexteUtilisateur::ContexteComptable()
{
    if (FContexteComptable != nullptr) {
        return *FContexteComptable;
    }
    if (FContexteComptableInterne == nullptr) {
        FContexteComptableInterne = std::make_unique<TContexteComptable>(FClient, FUserID);
        // Without this link the new accounting context would create a user context of its own
        // instead of following this one.
        FContexteComptableInterne->SetContexteUtilisateur(this);
    }
    return *FContexteComptableInterne;
}

// The given object is not owned and must outlive its use here. The internal one is destroyed, so
// references obtained from ContexteComptable before must be dropped.
void TContexteUtilisateur::SetContexteComptable(TContexteComptable* value)
{
    FContexteComptable = value;
    FContexteComptableInterne.reset();
}

TContexteComptable::TContexteComptable(data::TSQLRest* aClient, TID UserID)
    : FClient(aClient), FUserID(UserID)
{}

std::unique_ptr<TContexteComptable> TContexteComptable::CreateFakeUser(data::TSQLRest* aClient)
{
    return std::make_unique<TContexteComptable>(aClient, kFakeUser);
}

// Only a context given from outside needs this; an internal one is owned by this object.
TContexteComptable::~TContexteComptable()
{
    // a user context that lives on must not call a freed listener
    if (FContexteUtilisateur != nullptr) {
        FContexteUtilisateur->RemoveChangeNotify(this);
    }
}

// One of the two pointers must be set before the call. The callback captures this object, which is
// also the key for removing it later.
void TContexteComptable::Ecoute()
{
    auto& contexte = FContexteUtilisateur != nullptr ? *FContexteUtilisateur : *FContexteUtilisateurInterne;
    contexte.AddChangeNotify(this,
                             [this](TContexteUtilisateur& Sender) { ContexteUtilisateurChange(Sender); });
}

TContexteUtilisateur& TContexteComptable::ContexteUtilisateur()
{
    if (FContexteUtilisateur != nullptr) {
        return *FContexteUtilisateur;
    }
    if (FContexteUtilisateurInterne == nullptr) {
        // The order matters. The pointer is set before Load, so a listener that asks for the
        // context during the load gets this object instead of creating another. Listening starts
        // before Load as well, so the change that ends a successful load already reaches
        // ContexteUtilisateurChange.
        FContexteUtilisateurInterne = std::make_unique<TContexteUtilisateur>(FClient, FUserID, false);
        Ecoute();
        FContexteUtilisateurInterne->Load(nullptr, true);
        FContexteUtilisateurInterne->SetContexteComptable(this);
    }
    return *FContexteUtilisateurInterne;
}

// The old context is left before the new one is followed, so this object listens to one at a time.
// After null, the next call to ContexteUtilisateur creates an internal one.
void TContexteComptable::SetContexteUtilisateur(TContexteUtilisateur* value)
{
    if (FContexteUtilisateur != nullptr) {
        FContexteUtilisateur->RemoveChangeNotify(this);
    }
    FContexteUtilisateurInterne.reset();
    FContexteUtilisateur = value;
    if (FContexteUtilisateur != nullptr) {
        Ecoute();
    }
}

// The event carries only its sender, so the progress comes from the static accessor, which
// DoChange fills just before calling the listeners.
void TContexteComptable::ContexteUtilisateurChange(TContexteUtilisateur& /*Sender*/)
{
    if (FUserID == kFakeUser || !FPreparePlans) {
        return;
    }
    FPreparePlans(*this, TContexteUtilisateur::ProgressChangementContexte());
}

// The row only receives the match; the answer is whether the current year has a generation of type
// tgCloture with status sgEnCours.
bool TContexteComptable::ClotureEnCours()
{
    data::TSQLParametreGeneration generation;
    return FClient != nullptr &&
           FClient->Retrieve(
               "(Exercice = ?) AND (TypeGeneration = ?) AND (Status = ?)",
               {foundation::Value(GetExerciceID()),
                foundation::Value(static_cast<std::int64_t>(foundation::TTypeGeneration::tgCloture)),
                foundation::Value(static_cast<std::int64_t>(foundation::TStatusGeneration::sgEnCours))},
               generation);
}

// Same test without the type, so a closing in progress counts here too.
bool TContexteComptable::GenerationEnCours()
{
    data::TSQLParametreGeneration generation;
    return FClient != nullptr &&
           FClient->Retrieve(
               "(Exercice = ?) AND (Status = ?)",
               {foundation::Value(GetExerciceID()),
                foundation::Value(static_cast<std::int64_t>(foundation::TStatusGeneration::sgEnCours))},
               generation);
}

// Joins the numbers of the terminal accounts with Cerfa set: 411 and 512 give "411;512". Without a
// client or a match the text is empty.
std::string TContexteComptable::ListeComptesCerfa()
{
    std::string liste;
    if (FClient == nullptr) {
        return liste;
    }
    // The chart clause carries its values inline, so the single placeholder is the one for Cerfa.
    for (const auto& ligne : FClient->RetrieveList(*PlanComptableOfficiel(),
                                                   GetPlanComptableOfficielWhere(true) + " and (Cerfa=?)",
                                                   {foundation::Value(true)}, "ID,Numero")) {
        liste +=
            (liste.empty() ? "" : ";") + static_cast<const data::TSQLPlanComptableOfficiel&>(*ligne).Numero;
    }
    return liste;
}

// False covers several cases: no client, no matching row, a column that is not set, or an
// exception, which is logged and not passed on.
bool TContexteComptable::PlanComptableOfficielGetBooleanValue(
    const std::string& FieldName, const std::string& FormatSQLWhere,
    const std::vector<foundation::Value>& BoundsSQLWhere)
{
    try {
        if (FClient == nullptr) {
            return false;
        }
        const auto& table = *PlanComptableOfficiel();
        // The name is looked up among the properties of the table in use, so an unknown field is
        // reported by name instead of being read.
        const auto* colonne = data::TSQLRecordProperties::Of(table).Find(FieldName);
        if (colonne == nullptr) {
            throw foundation::Error("Le champ \"" + FieldName + "\" n'est pas une colonne de la table " +
                                    data::TSQLRecord::SQLTableNameOf(table));
        }
        // This part contains no placeholders, so BoundsSQLWhere has to match only those of
        // FormatSQLWhere, in order.
        std::string where = GetPlanComptableOfficielWhere(true);
        if (!FormatSQLWhere.empty()) {
            where += " and (" + FormatSQLWhere + ")";
        }
        auto ligne = data::TSQLRecord::CreateOf(table);
        // The row's class is known only at run time, so the value is read through the column's
        // descriptor; a true boolean has the SQL text 1.
        return FClient->Retrieve(where, BoundsSQLWhere, *ligne) &&
               data::ValueFromSql(colonne->ToSql(*ligne)).ToText() == "1";
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->Log(foundation::TSynLogInfo::sllError,
                     std::string("TContexteComptable.PlanComptableOfficielGetBooleanValue ") + e.what());
        }
        return false;
    }
}

// The ID comes from the loaded row and not from FUserID, so a fake or unknown user gives 0.
TID TContexteComptable::GetUtilisateurID()
{
    const auto* user = ContexteUtilisateur().Utilisateur();
    return user != nullptr ? user->ID : 0;
}

std::string TContexteComptable::GetUserName()
{
    const auto* user = ContexteUtilisateur().Utilisateur();
    return user != nullptr ? user->LogonName : std::string();
}

// A year whose row is not loaded counts as not closed.
bool TContexteComptable::GetExerciceCloture()
{
    const auto* exercice = ContexteUtilisateur().Exercice();
    return exercice != nullptr && exercice->Cloturee;
}

// The user is determined by the user context, so setting another one here is refused with an
// exception.
void TContexteComptable::SetUtilisateurID(TID /*value*/)
{
    throw foundation::Error("SetUtilisateurID invalide dans ce contexte");
}

} // namespace ardela::session
