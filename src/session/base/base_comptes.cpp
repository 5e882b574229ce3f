// The open base's answers about account numbers: their split and join by base type, the
// default, subscription and nominative accounts, single chart reads and the first-use charts.
#include "data/connection/qd_connection_custom.h"
#include "data/model/records_accounting.h"
#include "data/sql/sql_like.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/numero_compte.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/reference/reference_tables.h"

#include <algorithm>
#include <mutex>

namespace ardela::session {

namespace {

using foundation::TCompteDefaut;
using foundation::Value;

// Answers questions about account numbers from three sources: an accounting engine shared by the
// whole process, SQL on the official chart table, and lists cached in each base. The engine sits
// in one static slot behind one mutex and must be installed with SetMoteurComptable before a base
// decodes numbers, adds an analytic account or prepares its charts. Sizes and encoding depend only
// on the base type. The contribution, nominative and lucrative lists load on first request and
// then answer from memory, so later changes to the chart stay unseen by the first two until
// DechargeListesComptes is called.
std::shared_ptr<IMoteurComptable>& MoteurCourant()
{
    static std::shared_ptr<IMoteurComptable> moteur;
    return moteur;
}

// Guards the slot returned by MoteurCourant; hold it for each read or replacement of that shared
// pointer.
std::mutex& VerrouMoteur()
{
    static std::mutex verrou;
    return verrou;
}

// Drops the text silently when no log manager exists, so callers need no check of their own.
void Journal(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, texte);
    }
}

// The name is resolved from the record class on the first call and kept, so the SQL below follows
// the model's table name.
const std::string& TablePlanOfficiel()
{
    static const std::string nom =
        data::TSQLRecord::SQLTableNameOf(data::TSQLPlanComptableOfficiel::StaticClass());
    return nom;
}

// Linear scan that compares through SameText instead of plain equality, so entries match by that
// function's rules.
bool DansListe(const std::vector<std::string>& liste, const std::string& compte)
{
    return std::any_of(liste.begin(), liste.end(),
                       [&](const std::string& element) { return foundation::SameText(element, compte); });
}

} // namespace

void IBaseComptable::SetMoteurComptable(std::shared_ptr<IMoteurComptable> moteur)
{
    const std::lock_guard verrou(VerrouMoteur());
    MoteurCourant() = std::move(moteur);
}

// Returns null until an engine has been installed. The slot keeps ownership, so the caller must
// not delete the pointer.
IMoteurComptable* IBaseComptable::MoteurComptable()
{
    const std::lock_guard verrou(VerrouMoteur());
    return MoteurCourant().get();
}

// Turns a missing engine into an EBase error naming the base, which lets the callers here use the
// reference without a null test.
IMoteurComptable& TBase::Moteur() const
{
    auto* moteur = MoteurComptable();
    if (moteur == nullptr) {
        throw EBase("Le moteur comptable n'est pas installé pour la base " + d_->FNomBase);
    }
    return *moteur;
}

void TBase::DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::string& Perso, bool UseRef)
{
    Officiel.clear();
    Perso.clear();
    // The -1 start value marks "no personal part": if the engine leaves it negative, Perso stays
    // empty, while 0 is a real result and gives "0".
    std::int64_t perso = -1;
    Moteur().DecodeCompteOfficiel(RestClient(), ContexteComptable(), UseRef, perso, Officiel, NumCpt);
    if (perso >= 0) {
        Perso = std::to_string(perso);
    }
}

void TBase::DecodeComptePO(const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso)
{
    std::string perso;
    DecodeComptePO(NumCpt, Officiel, perso, true);
    // This overload folds an empty personal part into 0, so its callers cannot tell "none" from a
    // personal number 0. Use the text overload when that difference matters.
    Perso = perso.empty() ? 0 : std::stoll(perso);
}

void TBase::DecodeComptePO(const std::string& NumCpt, std::string& Officiel)
{
    std::int64_t perso = 0;
    DecodeComptePO(NumCpt, Officiel, perso);
}

std::string TBase::EncodeCompte(const std::string& Officiel, std::int64_t Perso) const
{
    return foundation::EncodeNumeroCompte(Officiel, Perso, d_->FTypeBase);
}

int TBase::TaillecompteOffi() const
{
    return foundation::TailleCompteOfficiel(d_->FTypeBase);
}

int TBase::TailleComptePers() const
{
    return foundation::TailleComptePersonnel(d_->FTypeBase);
}

int TBase::TaillecompteAnal() const
{
    return foundation::TailleCompteAnalytique(d_->FTypeBase);
}

int TBase::TailleCompte() const
{
    return foundation::TailleCompteComplet(d_->FTypeBase);
}

std::string TBase::GetCompteDefaut(TCompteDefaut index)
{
    if (index == TCompteDefaut::compteSansDefaut) {
        return {};
    }
    Value numero;
    const std::string racine(foundation::PrefixesCompteDefaut[index]);
    // The default is found by prefix plus flag: with a prefix of "401", the pattern "401%" keeps
    // only accounts flagged as default. No matching row gives an empty string.
    Connection().TryValueFromSQL("SELECT numero FROM " + TablePlanOfficiel() +
                                     " WHERE (numero like :Racine) and (defaut = :Defaut) LIMIT 1",
                                 {Value(racine + "%"), Value(true)}, numero);
    return numero.ToTextOr("");
}

// The parameter named Value hides the type of the same name, which is why foundation::Value is
// spelled out in this body.
void TBase::SetCompteDefaut(TCompteDefaut index, const std::string& Value)
{
    if (index == TCompteDefaut::compteSansDefaut) {
        return;
    }
    const std::string racine(foundation::PrefixesCompteDefaut[index]);
    // Both updates share one transaction, so a failure between them cannot leave the prefix
    // without its former default.
    data::ConnectionTransaction transaction(Connection());
    // Clearing every flag under the prefix must come first; run after the second update, it would
    // also erase the flag just set.
    Connection().ExecSQL("UPDATE " + TablePlanOfficiel() + " SET defaut = :Faux WHERE numero like :Racine",
                         {foundation::Value(false), foundation::Value(racine + "%")});
    // The account is escaped and gets no trailing wildcard, so the pattern has to match the whole
    // number and a "%" or "_" in it counts as a plain character.
    Connection().ExecSQL("UPDATE " + TablePlanOfficiel() + " SET defaut = :Vrai WHERE numero like :Compte" +
                             data::kLikeEscapeClause,
                         {foundation::Value(true), foundation::Value(data::EscapeLikePattern(Value))});
    transaction.Commit();
}

TCompteDefaut TBase::GetTypeCompteDefaut(const std::string& numero)
{
    // The kinds are tried in this order and the first matching prefix wins, so the order would
    // matter if one prefix began with another.
    for (const auto kind : {TCompteDefaut::compteFournisseur, TCompteDefaut::compteClient,
                            TCompteDefaut::compteVirementInterne, TCompteDefaut::compteRemunerationdu}) {
        if (numero.starts_with(foundation::PrefixesCompteDefaut[kind])) {
            return kind;
        }
    }
    return TCompteDefaut::compteSansDefaut;
}

// True only when both the supplier and the client defaults exist; the client query is skipped if
// the supplier one is missing. Nothing is written.
bool TBase::InitialiseCompteDefautTiers()
{
    return !GetCompteDefaut(TCompteDefaut::compteFournisseur).empty() &&
           !GetCompteDefaut(TCompteDefaut::compteClient).empty();
}

bool TBase::JournauxAvecTiers()
{
    // In this configuration the answer is false whatever the defaults are, and the chart is not
    // queried.
    if (InfoConfig().Booleen("Base_EstEnComptaPaiement")) {
        return false;
    }
    return InitialiseCompteDefautTiers();
}

// Fills both lists from a single query on the terminal accounts of the current year. If either
// list is absent, both are rebuilt.
void TBase::ChargeListesComptes()
{
    if (d_->FListeCompteCotisation && d_->FListeCompteNominatif) {
        return;
    }
    std::vector<std::string> cotisation;
    std::vector<std::string> nominatif;
    const auto lignes = RestClient().RetrieveList(
        data::TSQLPlanComptableOfficiel::StaticClass(),
        "(Exercice=?) and ((Cerfa=?)or(Nominatif=?)) and (CompteTerminal=?)",
        {Value(AnneeExercice()), Value(true), Value(true), Value(true)}, "Numero,Cerfa,Nominatif");
    for (const auto& ligne : lignes) {
        const auto& compte = dynamic_cast<const data::TSQLPlanComptableOfficiel&>(*ligne);
        // Two separate tests, not an either-or: an account carrying both flags belongs in both
        // lists.
        if (compte.Cerfa) {
            cotisation.push_back(compte.Numero);
        }
        if (compte.Nominatif) {
            nominatif.push_back(compte.Numero);
        }
    }
    // The members are set only after the whole result has been read, so an exception during
    // loading leaves the cache as it was and the next call tries again.
    d_->FListeCompteCotisation = std::move(cotisation);
    d_->FListeCompteNominatif = std::move(nominatif);
}

// Call this after changing the chart's flags or the year so the next question reloads. It ends the
// life of the vectors handed out by reference, so callers must not keep those references across
// it.
void TBase::DechargeListesComptes()
{
    d_->FListeCompteCotisation.reset();
    d_->FListeCompteNominatif.reset();
}

const std::vector<std::string>& TBase::ListeCompteCotisation()
{
    ChargeListesComptes();
    return *d_->FListeCompteCotisation;
}

const std::vector<std::string>& TBase::ListeCompteNominatif()
{
    ChargeListesComptes();
    return *d_->FListeCompteNominatif;
}

bool TBase::IsCotisation(const std::string& compte)
{
    Journal("TBase.IsCotisation Compte=" + compte);
    if (!d_->FValide) {
        throw EBase("Erreur d'accès, la base n'est pas initialisée (IsCotisation)");
    }
    return DansListe(ListeCompteCotisation(), compte);
}

// A value holding nothing is answered false before conversion, without logging or checking that
// the base is valid.
bool TBase::IsCotisation(const Value& compte)
{
    return !compte.HoldsNoValue() && IsCotisation(compte.ToText());
}

bool TBase::IsNominatif(const std::string& compte)
{
    Journal("TBase.IsNominatif compte=" + compte);
    return DansListe(ListeCompteNominatif(), compte);
}

bool TBase::IsNominatif(const Value& compte)
{
    return !compte.HoldsNoValue() && IsNominatif(compte.ToText());
}

std::string TBase::FindComptePlanSimple(const std::string& numero)
{
    Value trouve;
    // Prefix search: only the appended "%" acts as a wildcard, so "512" can find "5121". With
    // several matches the query sets no order, so callers must not count on getting a particular
    // one.
    Connection().TryValueFromSQL("SELECT numero FROM " + TablePlanOfficiel() + " WHERE numero like :Numero" +
                                     data::kLikeEscapeClause + " LIMIT 1",
                                 {Value(data::EscapeLikePattern(numero) + "%")}, trouve);
    return trouve.ToTextOr("");
}

bool TBase::IsCompteCredit(const std::string& numero)
{
    data::TSQLPlanComptableOfficiel compte;
    // An unknown account raises error 109 instead of returning false, which would read as a debit
    // account.
    if (!RestClient().Retrieve("Numero=?", {Value(numero)}, compte)) {
        throw foundation::ErrorArdeLa(
            109, {Value("IsCompteCredit"), Value(numero), Value("plancomptableofficiel")});
    }
    return compte.Credit;
}

void TBase::CalculTotalDebitCredit(const TClauseProgramme& ClauseWhere, foundation::Money& TotalDebit,
                                   foundation::Money& TotalCredit)
{
    const std::string table = data::TSQLRecord::SQLTableNameOf(data::TSQLEcriture::StaticClass());
    const auto somme = [&](const std::string& colonne) {
        Value valeur;
        // The clause text goes straight after WHERE, so it must be a complete condition. SUM over
        // no rows yields NULL, which becomes a zero amount through the fallback.
        Connection().TryValueFromSQL(
            "SELECT SUM(" + colonne + ") FROM " + table + " WHERE " + ClauseWhere.Texte(), {}, valeur);
        return valeur.ToMoneyOr(foundation::Money());
    };
    TotalCredit = somme("MontantCredit");
    TotalDebit = somme("MontantDebit");
}

std::string TBase::AjouteCompteAna(foundation::TPlanAnalytiques Value)
{
    return Moteur().AddCompte(*this, Value);
}

std::string TBase::GetFichierPlanAnalytiqueTree(foundation::TPlanAnalytiques Plan)
{
    return std::string(foundation::TablesPlanAnalytique[Plan]) + ".tree";
}

std::string TBase::GetParametreBaseParametrage(const std::string& NomEcran, const std::string& NomObjet)
{
    return TSQLParametre::GetParametreSt(RestBaseParametrage(), NomEcran, d_->FTypeBase, NomObjet);
}

std::string TBase::getC_LABEL_PLAN_ANALYTIQUES(foundation::TPlanAnalytiques Value)
{
    std::vector<std::string> lignes;
    std::string ligne;
    // The parameter holds one label per line. "A\r\nB\n" gives "A" and "B": carriage returns are
    // dropped, and blank lines in the middle are kept because each label's position is its index.
    for (const char c : GetParametreBaseParametrage("PlanAnalytique", "Nom")) {
        if (c == '\n') {
            lignes.push_back(ligne);
            ligne.clear();
        } else if (c != '\r') {
            ligne += c;
        }
    }
    // Keeps a last label that has no line break after it; a final line break adds no empty entry.
    if (!ligne.empty()) {
        lignes.push_back(ligne);
    }
    // The enum value serves directly as the zero-based line number, so the stored labels must
    // follow the enum's order. With two labels, index 2 throws.
    const auto index = static_cast<std::size_t>(Value);
    if (index >= lignes.size()) {
        throw foundation::Error("Index de liste hors limites (" + std::to_string(index) + ")");
    }
    return lignes[index];
}

TComptesLucratifList& TBase::ListeComptesLucratifs()
{
    if (!d_->FListeComptesLucratifs) {
        // The list is read before being stored in the member, so a failed read leaves the member
        // empty and a later call starts afresh.
        auto liste = std::make_unique<TComptesLucratifList>(*this);
        liste->ReadFromBloquefile(nullptr);
        d_->FListeComptesLucratifs = std::move(liste);
    }
    return *d_->FListeComptesLucratifs;
}

std::string TBase::IsLucratif(const std::string& compte)
{
    if (!d_->FValide) {
        throw EBase("Erreur d'accès, la base n'est pas initialisée (IsLucratif)");
    }
    return ListeComptesLucratifs().Code(compte);
}

std::string TBase::IsLucratif(const Value& compte)
{
    return compte.HoldsNoValue() ? std::string() : IsLucratif(compte.ToText());
}

// Tests the first character after trimming: " 706" is a result account, while "512" and an empty
// text are not.
bool IsCompteResultat(const std::string& compte)
{
    const std::string numero = foundation::Trim(compte);
    return numero.starts_with('6') || numero.starts_with('7');
}

void TBase::ConstruitPlanPremiereUtilisation()
{
    const auto* user = Utilisateur();
    // Without a current user the lookup runs with ID 0.
    const TID utilisateur = user != nullptr ? user->ID : 0;
    constexpr int kLignesPlanPrepare = 10;
    const auto lignes = RestClient().RetrieveList(
        data::TSQLPlanComptableOfficielUser::StaticClass(),
        "(Utilisateur=?) and (Secteur=?) and (Exercice=?)",
        {Value(utilisateur), Value(SecteurCourant()), Value(AnneeExercice())}, "ID");
    // Only the row count matters, hence the query for "ID" alone. Nine rows still trigger
    // preparation of the plans, while ten count as already prepared and leave them untouched.
    if (lignes.size() < kLignesPlanPrepare) {
        Moteur().PrepareAllPlans(*this, ContexteComptable(), false, nullptr);
    }
}

} // namespace ardela::session
