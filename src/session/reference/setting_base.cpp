/*
 * Keeps the parameter tables of the reference base in memory for one open base, merging in that
 * base's own rows where labels and display flags need them. InitTablesMemoires loads the opening
 * set; the charts, lists and constant series are filled at the first request and then served from
 * their member. The screen settings in fParametre come before the field labels, because
 * RemplaceMarqueurs takes the chart names from them. Tables are read through the connection and
 * records through Rest, which raises when the connection has no client. ImportTable stands apart:
 * it copies rows into the open base and touches no cached member.
 */
#include "session/reference/setting_base.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_tables.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/reference/geographie.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_transfer.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace ardela::session {

namespace {

using data::TQDMemoryTable;
using foundation::Value;

std::string TableDe(const foundation::ClassDescriptor& classe)
{
    return data::TSQLRecord::SQLTableNameOf(classe);
}

// Replaces every `marqueur` (ASCII, case ignored) by `par`.
void Remplace(std::string& texte, const std::string& marqueur, const std::string& par)
{
    // The search runs on an upper-case copy while the edits go to the text itself, so an offset
    // found in one must mean the same byte in the other. Both strings therefore get every
    // replacement, with the same lengths.
    const std::string cle = foundation::Majuscule(marqueur);
    std::string majuscule = foundation::Majuscule(texte);
    for (std::size_t at = majuscule.find(cle); at != std::string::npos; at = majuscule.find(cle, at)) {
        texte.replace(at, cle.size(), par);
        // Zero bytes stand in for the inserted text, so its length counts but its content can't
        // match the marker. With "%%N%%" replaced by "2024", five bytes become four in both
        // strings and the search goes on after them.
        majuscule.replace(at, cle.size(), std::string(par.size(), '\0'));
        at += par.size();
    }
}

// The lines of a setting's value, CR LF or LF between them.
std::vector<std::string> Lignes(const std::string& texte)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    // The "<=" lets a final line end produce one more, empty line: "A\n" gives "A" and "". An
    // empty text gives no line at all, hence the second test.
    while (debut <= texte.size() && !texte.empty()) {
        const auto fin = texte.find('\n', debut);
        std::string ligne = texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.pop_back();
        }
        lignes.push_back(std::move(ligne));
        if (fin == std::string::npos) {
            break;
        }
        debut = fin + 1;
    }
    return lignes;
}

data::TSQLRest& Rest(data::TQDConnection& connection)
{
    // Checked at each use and not in the constructor, so an object can be built on a connection
    // that has no client yet.
    auto* rest = connection.RestClient();
    if (rest == nullptr) {
        throw ESettingBase("TSettingBase : la base " + connection.DBName() + " n'est pas connectée");
    }
    return *rest;
}

// Runs one step of the loading under its name in the log's timing analysis.
void Etape(const std::string& nom, const std::function<void()>& etape)
{
    // The scope object has to live until the step returns, since its lifetime is what is timed; an
    // exception from the step passes through and closes it too.
    foundation::TLogScope trace(foundation::TArdelaLogManager::Instance(), "TSettingBase." + nom);
    etape();
}

} // namespace

// Nothing is read here. Both connections are held by reference and must outlive this object,
// because most tables are loaded much later, on demand.
TSettingBase::TSettingBase(data::TQDConnection& ConnectionBP, std::int32_t AnneeExerciceComptable,
                           int IdTypeBase, data::TQDConnection& ConnectionBaseClient,
                           std::string dossierUserData)
    : FConnectionBPServeur(ConnectionBP), FConnectionBaseClientServeur(ConnectionBaseClient),
      fIdTypeBase(IdTypeBase), fAnneeExerciceComptable(AnneeExerciceComptable),
      dossierUserData_(std::move(dossierUserData))
{}

// Defined here and not in the header, where TQDMemoryTable is only declared: destroying the
// unique_ptr members needs the complete type.
TSettingBase::~TSettingBase() = default;

std::string TSettingBase::ConditionTypeBase(bool avecGeneriques) const
{
    // The generic form is a bare chain of "or" with no outer parentheses, so a caller that adds an
    // "and" must wrap it first, as NumeroPlanOfficiel does. Both forms take the base type as their
    // single bound value.
    return avecGeneriques ? "(idTypeBase=:id) or (idTypeBase is null) or (idTypeBase=0)" : "(idTypeBase=:id)";
}

void TSettingBase::InitTablesMemoires(foundation::TProgress* progress)
{
    // Four steps are announced for five loadings because the progress moves between them, not
    // after the last one. The sub-progress can be null, which the lambda checks.
    auto sub =
        foundation::TProgress::CreateSubProgress(progress, 4, "Initialisation de tables de parametrage");
    const auto avance = [&] {
        if (sub) {
            sub->Next();
        }
    };
    Etape("InitTablesCodepostalVille", [this] { InitTablesCodepostalVille(); });
    avance();
    // Must precede InitTableFormat: the labels are expanded once, with the chart names found in
    // fParametre at that moment, and an empty fParametre would write "Erreur" into them for good.
    Etape("InitParametre", [this] { InitParametre(); });
    avance();
    Etape("InitTableFormat", [this] { InitTableFormat(); });
    avance();
    Etape("InitSeries", [this] { InitSeries(); });
    avance();
    Etape("GetRGPDDonneeAffichage", [this] { GetRGPDDonneeAffichage(); });
}

void TSettingBase::InitTablesCodepostalVille()
{
    // The two tables count as loaded only together. If either is missing, both are dropped and
    // built again, so they come from the same reading.
    if (fCodePostal && fVille) {
        return;
    }
    fCodePostal.reset();
    fVille.reset();
    try {
        // without a user-data folder (tools, tests) there is no copy to keep
        auto communes =
            dossierUserData_.empty()
                ? FConnectionBPServeur.CreateMemoryTable(TableDe(TSQLCommune::StaticClass()), "", {})
                : TCacheCommunes(dossierUserData_).Charge(FConnectionBPServeur);
        // Built from the communes before their ownership moves to fCodePostal in the next
        // statement; swapping the two would dereference an emptied pointer. If this call raises,
        // neither member is set and a later call tries again.
        fVille = data::TQDConnectionTables::CreateMemoryTable(FConnectionBPServeur, *communes);
        fCodePostal = std::move(communes);
    } catch (const EGeographie& e) {
        // the copy is deleted: the next loading reads the reference base again
        foundation::Interaction().ShowMessage(e.what());
    }
}

// Replaces the whole vector on each call, so pointers or references to single rows obtained
// earlier through Parametres() must not be kept across it.
void TSettingBase::InitParametre()
{
    // generic rows first, so that the base type's row of the same property is applied last
    fParametre = Rest(FConnectionBPServeur)
                     .RetrieveRows<TSQLParametre>("(IdTypeBase=?) or (IdTypeBase is null) or (IdTypeBase=0) "
                                                  "ORDER BY NomEcran, NomObjet, IdTypeBase",
                                                  {Value(std::int64_t{fIdTypeBase})});
}

void TSettingBase::InitEcran(IEcranParametrable& ecran, const std::string& nomEcran)
{
    const std::string nom = nomEcran.empty() ? ecran.Nom() : nomEcran;
    // The matching rows are copied because the list needs records it owns, while the cache must
    // stay intact for the next screen. Their cached order is kept, as the last row applied for a
    // property decides its value.
    std::vector<std::unique_ptr<data::TSQLRecord>> lignes;
    for (const auto& ligne : fParametre) {
        if (foundation::SameText(ligne.NomEcran, nom)) {
            auto copie = std::make_unique<TSQLParametre>();
            *copie = ligne;
            lignes.push_back(std::move(copie));
        }
    }
    AppliqueParametresEcran(lignes, ecran);
}

// Stops at the first match in the cached order, unlike InitEcran, which passes on all the matching
// rows. An empty result can also mean a setting whose value is empty.
std::string TSettingBase::GetParametreValeur(const std::string& nomEcran, const std::string& nomObjet) const
{
    for (const auto& ligne : fParametre) {
        if (foundation::SameText(ligne.NomEcran, nomEcran) &&
            foundation::SameText(ligne.NomObjet, nomObjet)) {
            return ligne.ValeurTexte();
        }
    }
    return {};
}

std::string TSettingBase::getLABEL_PLAN_ANALYTIQUES(int index) const
{
    // The setting holds one chart name per line and is split again on each call. With the value
    // "Site\r\nProjet", index 1 gives "Projet" and index 2 gives "Erreur". The negative test comes
    // first because the index is then cast to an unsigned type.
    const auto lignes = Lignes(GetParametreValeur("PlanAnalytique", "Nom"));
    if (index < 0 || static_cast<std::size_t>(index) >= lignes.size()) {
        return "Erreur";
    }
    return lignes[static_cast<std::size_t>(index)];
}

std::string TSettingBase::RemplaceMarqueurs(const std::string& libelle) const
{
    std::string texte = libelle;
    // Markers count from 1 but chart lines from 0, hence "i - 1". For the fiscal year 2024,
    // "%%Nm1%%" becomes 2023 and "%%Nm3%%" becomes 2021. Each call to Remplace scans the text
    // anew, so a chart name that itself contains "%%N%%" is expanded by the later call below.
    for (int i = 1; i <= 3; ++i) {
        Remplace(texte, "%%PlanAna" + std::to_string(i) + "%%", getLABEL_PLAN_ANALYTIQUES(i - 1));
        // the design leaves "Np" undecided: it takes the years before, as "Nm" does
        const std::string annee = std::to_string(fAnneeExerciceComptable - i);
        Remplace(texte, "%%Nm" + std::to_string(i) + "%%", annee);
        Remplace(texte, "%%Np" + std::to_string(i) + "%%", annee);
    }
    Remplace(texte, "%%N%%", std::to_string(fAnneeExerciceComptable));
    return texte;
}

void TSettingBase::InitTableFormat()
{
    // A flag and not a test for an empty vector, since a merge that yields no row is a valid
    // result and shouldn't be read again. It is set at the very end, so a loading that raises is
    // repeated at the next request.
    if (tableFormatCharge_) {
        return;
    }
    std::vector<TSQLMemTableFormat> lignes;
    std::map<TID, std::size_t> parID;
    const auto ajoute = [&](data::TSQLTableFormat format, bool perso) {
        TSQLMemTableFormat ligne;
        // The cast makes the assignment fill just the inherited part of the row. After it the
        // source has been moved from, so the lines that follow read from "ligne" and not from
        // "format".
        static_cast<data::TSQLTableFormat&>(ligne) = std::move(format);
        ligne.NomTableFieldName = NomTableFieldNameDe(ligne.NomTable, ligne.FieldName);
        ligne.DisplayLabel = RemplaceMarqueurs(ligne.DisplayLabel);
        ligne.IsPerso = perso;
        lignes.push_back(std::move(ligne));
    };
    TID dernierID = 0;
    for (auto& format : Rest(FConnectionBPServeur).RetrieveRows<data::TSQLTableFormat>("", {})) {
        // Notes the position the row is about to take, so this must run before "ajoute" lengthens
        // the vector and moves the format away.
        parID[format.ID] = lignes.size();
        dernierID = std::max(dernierID, format.ID);
        ajoute(std::move(format), false);
    }
    for (const auto& override :
         Rest(FConnectionBPServeur)
             .RetrieveRows<TSQLTableFormatOverride>("IDTypeBase=?", {Value(std::int64_t{fIdTypeBase})})) {
        const auto trouve = parID.find(override.IDTableFormat);
        if (trouve == parID.end()) {
            // A stray override costs its label only: the base still opens.
            foundation::LogDebug(
                "TSettingBase.InitTableFormat : la tableTableFormatOverride n'est pas cohérente "
                "avec TableFormat (Champ id=%) ignorée",
                {Value(std::int64_t{override.ID})});
            continue;
        }
        // Positions in parID are still valid because sorting comes later. Only the label and the
        // comment are replaced, even by empty ones; the key, the ID and the other fields remain
        // those of the reference row.
        auto& ligne = lignes[trouve->second];
        ligne.DisplayLabel = RemplaceMarqueurs(override.DisplayLabel);
        ligne.Commentaire = override.Commentaire;
    }
    // These IDs were numbered in another database and could collide with the reference ones. If
    // the highest reference ID is 40, the rows read here become 41, 42 and so on, in the order of
    // reading.
    for (auto& format : Rest(FConnectionBaseClientServeur).RetrieveRows<data::TSQLTableFormat>("", {})) {
        // The open base's rows get IDs of their own in the merged table.
        format.ID = ++dernierID;
        ajoute(std::move(format), true);
    }
    // GetDisplayLabel searches by halves and depends on this order. The sort is stable, so for
    // equal keys the reference row stays ahead of the open base's row. It has to follow the
    // overrides, which address rows by their unsorted position.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const TSQLMemTableFormat& a, const TSQLMemTableFormat& b) {
                         return a.NomTableFieldName < b.NomTableFieldName;
                     });
    fTableFormat = std::move(lignes);
    tableFormatCharge_ = true;
}

const std::vector<TSQLMemTableFormat>& TSettingBase::TableFormats()
{
    InitTableFormat();
    return fTableFormat;
}

std::optional<std::string> TSettingBase::GetDisplayLabel(const std::string& nomTable,
                                                         const std::string& fieldName)
{
    InitTableFormat();
    // The key is made by the same function as the stored ones, so the comparisons below can be
    // exact. Where several rows share a key, lower_bound gives the first of them.
    const std::string cle = NomTableFieldNameDe(nomTable, fieldName);
    const auto trouve = std::lower_bound(
        fTableFormat.begin(), fTableFormat.end(), cle,
        [](const TSQLMemTableFormat& a, const std::string& b) { return a.NomTableFieldName < b; });
    // lower_bound gives the first key that is not smaller, which may be a different one, so
    // equality is tested as well. A row with an empty label still returns a value, distinct from
    // no row.
    if (trouve == fTableFormat.end() || trouve->NomTableFieldName != cle) {
        return std::nullopt;
    }
    return trouve->DisplayLabel;
}

void TSettingBase::GetFieldDisplayName(const std::string& nomTable, std::map<std::string, std::string>& liste)
{
    InitTableFormat();
    for (const auto& libelle : fTableFormat) {
        if (foundation::SameText(libelle.NomTable, nomTable)) {
            // The list is added to, not cleared, and a later row with the same field name replaces
            // the label of an earlier one.
            liste[libelle.FieldName] = libelle.DisplayLabel;
        }
    }
}

std::string TSettingBase::GetEtatDefaut(std::int32_t kind)
{
    TSQLEtats etat;
    if (!Rest(FConnectionBPServeur).Retrieve("Defaut =?", {Value(std::int64_t{kind})}, etat)) {
        return {};
    }
    return "L" + etat.Nom;
}

std::vector<std::unique_ptr<data::TSQLRecord>> TSettingBase::GetEtatsArchiveFiscale()
{
    // Read again at each call and handed over to the caller; nothing is kept here.
    return Rest(FConnectionBPServeur)
        .RetrieveList(TSQLEtats::StaticClass(), "(ArchiveFiscale=?)", {Value(true)});
}

TQDMemoryTable& TSettingBase::Cache(std::unique_ptr<TQDMemoryTable>& table, const std::string& nomTable,
                                    bool avecGeneriques)
{
    // The member alone tells whether the table is loaded; the name and the condition count only
    // the first time. Each member must therefore always be passed with the same two arguments. A
    // table with no rows is kept like any other.
    if (!table) {
        table = FConnectionBPServeur.CreateMemoryTable(nomTable, ConditionTypeBase(avecGeneriques),
                                                       {Value(std::int64_t{fIdTypeBase})});
    }
    return *table;
}

TQDMemoryTable& TSettingBase::PlanOfficiel()
{
    const std::string table = TableDe(TSQLPlanOfficielComplet::StaticClass());
    // Two members are needed because the two conditions give different contents. When the base
    // type has no row of its own, the empty table stays cached and the wider condition can bring
    // only generic rows.
    auto& plan = Cache(FPlanOfficiel, table, false);
    if (plan.RecordCount() > 0) {
        return plan;
    }
    return Cache(FPlanOfficielDefaut, table, true);
}

TQDMemoryTable& TSettingBase::PlanInterne()
{
    return Cache(FPlanInteger, TableDe(TSQLPlanInterne::StaticClass()), true);
}

TQDMemoryTable& TSettingBase::PlanSimple()
{
    if (!FPlanSimple) {
        auto& source = PlanOfficiel();
        // Filled in a local table and stored at the end, so an error halfway leaves no partial
        // chart behind.
        auto simple = std::make_unique<TQDMemoryTable>();
        simple->CreateTableAs(source);
        simple->Open();
        const int terminal = source.FieldIndex("CompteTerminal");
        for (int row = 0; row < source.RecordCount(); ++row) {
            // A cell with no usable boolean counts as not terminal, and its account is left out.
            if (!source.CellAt(row, terminal).ToBooleanOr(false)) {
                continue;
            }
            simple->Append();
            for (int field = 0; field < source.FieldCount(); ++field) {
                // Copying by position works because CreateTableAs gave the new table the fields of
                // the source.
                simple->SetCell(field, source.CellAt(row, field));
            }
            simple->Post();
        }
        FPlanSimple = std::move(simple);
    }
    return *FPlanSimple;
}

TQDMemoryTable& TSettingBase::Devises()
{
    // Goes past Cache because this table is read whole, with no condition on the base type.
    if (!FDevises) {
        FDevises = FConnectionBPServeur.CreateMemoryTable(TableDe(TSQLDevise::StaticClass()), "", {});
    }
    return *FDevises;
}

TQDMemoryTable& TSettingBase::TestGeneration()
{
    return Cache(FTestGeneration, TableDe(TSQLTestGeneration::StaticClass()), true);
}

const std::vector<std::unique_ptr<data::TSQLRecord>>& TSettingBase::VueTestGeneration()
{
    // The optional separates "not read yet" from "read, and empty". The records come from their
    // own query, not from the table held by TestGeneration.
    if (!FVueTestGeneration) {
        FVueTestGeneration = Rest(FConnectionBPServeur)
                                 .RetrieveList(TSQLTestGeneration::StaticClass(),
                                               "(IdTypeBase=?) or (IdTypeBase is null) or (IdTypeBase=0)",
                                               {Value(std::int64_t{fIdTypeBase})});
    }
    return *FVueTestGeneration;
}

std::string TSettingBase::RacineVirementInterne() const
{
    return fIdTypeBase == 13 ? "5899" : "58";
}

void TSettingBase::NumeroPlanOfficiel(std::vector<std::string>& liste, bool terminalSeulement)
{
    const std::string select =
        "Select numero From " + TableDe(TSQLPlanOfficielComplet::StaticClass()) + " Where ";
    const std::string terminal = terminalSeulement ? "and(CompteTerminal=:t)" : "";
    // The order of the values matters: the base type for ":id", then true for ":t" when it is part
    // of the text. Both queries below mention them in that order.
    std::vector<Value> valeurs = {Value(std::int64_t{fIdTypeBase})};
    if (terminalSeulement) {
        valeurs.emplace_back(true);
    }
    // A local list, so that the test for the fallback looks at this query's result and not at what
    // the caller already had in "liste", which is only appended to.
    std::vector<std::string> numeros;
    FConnectionBPServeur.StringsFromSql(select + "(idTypeBase=:id)" + terminal, valeurs, numeros);
    if (numeros.empty()) {
        // The parentheses keep the terminal filter on the whole condition; "and" binds tighter
        // than "or", so without them it would apply to the last alternative alone. With that
        // filter on, a base type that has accounts but no terminal one also falls back here.
        FConnectionBPServeur.StringsFromSql(select + "(" + ConditionTypeBase(true) + ")" + terminal, valeurs,
                                            numeros);
    }
    liste.insert(liste.end(), numeros.begin(), numeros.end());
}

void TSettingBase::InitSeries()
{
    const auto max = FConnectionBPServeur.ValueFromSQL(
        "SELECT Max(Serie) FROM " + TableDe(TSQLConstante::StaticClass()), {}, Value(std::int64_t{0}));
    // An empty table has no maximum and counts as 0, and a negative one is raised to 0, so the
    // size below stays valid.
    const auto nombre = std::max<std::int64_t>(max.ToInt64Or(0), 0);
    // One slot more than the maximum, so that the series number is the index: a maximum of 23
    // gives slots 0 to 23. Every series built before is dropped and will be read again on demand.
    fArrayConstante.assign(static_cast<std::size_t>(nombre) + 1, std::nullopt);
}

TSettingBase::TSerie& TSettingBase::Serie(int serie)
{
    // Refused before the cast, which would turn -1 into a huge index.
    if (serie < 0) {
        throw ESettingBase("TSettingBase : série de constantes " + std::to_string(serie) + " inconnue");
    }
    const auto index = static_cast<std::size_t>(serie);
    if (index >= fArrayConstante.size()) {
        // A series beyond the highest one in the constants table is still allowed, since some are
        // built from other tables. Growing the vector can move its entries, so a reference
        // returned earlier must not be used after a call for a higher number.
        fArrayConstante.resize(index + 1);
    }
    auto& entree = fArrayConstante[index];
    if (!entree) {
        entree.emplace();
        InitSerieConstante(serie, *entree);
    }
    return *entree;
}

void TSettingBase::InitSerieConstante(int serie, TSerie& cible)
{
    foundation::TLogScope trace(foundation::TArdelaLogManager::Instance(),
                                "TSettingBase.InitSerieConstante Serie=" + std::to_string(serie));
    // Must agree with the ids added below: text for series 5 and for the account numbers of 19 to
    // 23, integers for the rest. GetConstanteDataSet picks its column type from it.
    cible.idTexte = serie == 5 || (serie >= 19 && serie <= 23);
    const auto ajoute = [&](const std::string& texte, std::int64_t valeur, Value id,
                            const std::string& value) {
        // Both lists grow together, so entry n of one and entry n of the other describe the same
        // item.
        cible.objets.emplace_back(texte, valeur);
        cible.lignes.emplace_back(std::move(id), value);
    };
    auto& base = Rest(FConnectionBaseClientServeur);
    // the account number is the value, attached to the text as a number (0 when it is none)
    const auto plan = [&]<class T>(const T*) {
        for (const auto& compte :
             base.RetrieveRows<T>("Exercice=?", {Value(std::int64_t{fAnneeExerciceComptable})})) {
            std::int64_t nombre = 0;
            const auto* fin = compte.Numero.data() + compte.Numero.size();
            // The whole number must be digits to count: "411000" gives 411000, while "411A" stops
            // at the letter and gives 0. An empty text, or one too large for 64 bits, leaves the
            // initial 0 in place.
            if (std::from_chars(compte.Numero.data(), fin, nombre).ptr != fin) {
                nombre = 0;
            }
            ajoute(compte.Intitule, nombre, Value(compte.Numero), compte.Numero + " " + compte.Intitule);
        }
    };
    // The series listed here come from tables of their own and return early, without filling
    // "constantes" or "nomValeur". Lookups by constant name or by string value therefore find
    // nothing in them.
    switch (serie) {
    case 13:
        for (const auto& secteur : base.RetrieveRows<data::TSQLSecteur>("", {})) {
            ajoute(secteur.Nom, secteur.ID, Value(secteur.ID), secteur.Nom);
        }
        return;
    case 15:
        for (const auto& type : Rest(FConnectionBPServeur).RetrieveRows<TSQLTypeBase>("", {})) {
            ajoute(type.Nom, type.ID, Value(type.ID), type.Nom);
        }
        return;
    case 16:
        for (const auto& personne : base.RetrieveRows<data::TSQLPersonne>("", {})) {
            const auto texte = personne.Nom + " " + personne.Prenom;
            ajoute(texte, personne.ID, Value(personne.ID), texte);
        }
        return;
    case 17:
        for (const auto& famille : base.RetrieveRows<data::TSQLFamille>("", {})) {
            ajoute(famille.Intitule, famille.ID, Value(famille.ID), famille.Intitule);
        }
        return;
    case 19:
        // The null pointer carries only the record type for the template to deduce; it is not
        // dereferenced.
        plan(static_cast<const data::TSQLPlanComptableOfficiel*>(nullptr));
        return;
    case 20:
        plan(static_cast<const data::TSQLPlanAnalytique1*>(nullptr));
        return;
    case 21:
        plan(static_cast<const data::TSQLPlanAnalytique2*>(nullptr));
        return;
    case 22:
        plan(static_cast<const data::TSQLPlanAnalytique3*>(nullptr));
        return;
    case 23:
        plan(static_cast<const data::TSQLPlanComptableInterne*>(nullptr));
        return;
    default:
        break;
    }
    for (const auto& constante :
         Rest(FConnectionBPServeur).RetrieveRows<TSQLConstante>("Serie=?", {Value(std::int64_t{serie})})) {
        if (constante.TypeSerie != TTypeSerieConstante::tsc_Constante) {
            continue;
        }
        ajoute(constante.Texte, constante.Valeur,
               serie == 5 ? Value(constante.Valeurst) : Value(std::int64_t{constante.Valeur}),
               constante.Texte);
        cible.constantes.emplace_back(constante.Constante, constante.Valeur);
        // Rows without a string value are left out of this list but stay in the others. A string
        // value "A" with the text "Actif" is stored as "A=Actif".
        if (!constante.Valeurst.empty()) {
            cible.nomValeur.push_back(constante.Valeurst + "=" + constante.Texte);
        }
    }
}

std::unique_ptr<TQDMemoryTable> TSettingBase::GetConstanteDataSet(int serie)
{
    // Builds a new table at each call, owned by the caller, who can change it without affecting
    // the cached series.
    const auto& source = Serie(serie);
    auto table = std::make_unique<TQDMemoryTable>();
    if (source.idTexte) {
        table->AddFieldDef("id", data::TFieldType::ftString, 255);
    } else {
        table->AddFieldDef("id", data::TFieldType::ftInteger);
    }
    table->AddFieldDef("value", data::TFieldType::ftString, 255);
    table->Open();
    for (const auto& [id, value] : source.lignes) {
        table->Append();
        table->SetFieldValue("id", id);
        table->SetFieldValue("value", Value(value));
        table->Post();
    }
    return table;
}

void TSettingBase::GetConstanteSerieListNameValue(int serie, std::vector<std::string>& liste)
{
    const auto& source = Serie(serie);
    liste.insert(liste.end(), source.nomValeur.begin(), source.nomValeur.end());
}

void TSettingBase::GetConstanteSerieListObject(int serie, TListeObjets& liste)
{
    const auto& source = Serie(serie);
    liste.insert(liste.end(), source.objets.begin(), source.objets.end());
}

std::string TSettingBase::GetConstanteSerieTexte(int serie, const std::string& valeur)
{
    // The "=" belongs to the key, so that "A" doesn't match the entry of "AB". Case counts here,
    // and all that follows the key is returned, further "=" signs included.
    const std::string cle = valeur + "=";
    for (const auto& ligne : Serie(serie).nomValeur) {
        if (ligne.starts_with(cle)) {
            return ligne.substr(cle.size());
        }
    }
    return {};
}

std::string TSettingBase::GetConstanteSerieTexte(int serie, std::int64_t valeur)
{
    for (const auto& [id, value] : Serie(serie).lignes) {
        // Compared as text, which serves integer and text ids alike. In the chart series the id
        // 411000 finds the account "411000" and returns its number followed by its title, but 123
        // does not find "0123".
        if (id.ToTextOr("") == std::to_string(valeur)) {
            return value;
        }
    }
    return {};
}

std::int64_t TSettingBase::GetConstanteSerieValeur(int serie, const std::string& constante)
{
    for (const auto& [nom, valeur] : Serie(serie).constantes) {
        if (foundation::SameText(nom, constante)) {
            return valeur;
        }
    }
    // A constant whose own value is 0 gives the same result as an unknown name.
    return 0;
}

const std::map<std::string, TRGPDAffichage>& TSettingBase::GetRGPDDonneeAffichage()
{
    if (fRGPDDonneeAffichage) {
        return *fRGPDDonneeAffichage;
    }
    std::map<std::string, TRGPDAffichage> affichage;
    // Category IDs have meaning only inside their own base, so the names are looked up separately
    // for each connection.
    const auto categories = [](data::TSQLRest& rest) {
        std::map<TID, std::string> noms;
        for (const auto& categorie : rest.RetrieveRows<data::TSQLRGPDCategorieDonnee>("", {})) {
            noms[categorie.ID] = categorie.Nom;
        }
        return noms;
    };
    auto& bp = Rest(FConnectionBPServeur);
    const auto categoriesBP = categories(bp);
    for (const auto& donnee : bp.RetrieveRows<TSQLRGPDDonneeBP>("", {})) {
        const auto categorie = categoriesBP.find(donnee.IDRGPDCategorieDonnee);
        if (categorie == categoriesBP.end()) {
            foundation::Interaction().ShowMessage(
                "Erreur de cohérance dans la base de paramétrage RGPDDonnee=" + std::to_string(donnee.ID));
            continue;
        }
        // The key joins names, not IDs, which lets rows of the two bases meet: category "Client"
        // and field "Nom" give "client-nom". The assignment replaces an entry already present
        // under that key.
        affichage[foundation::Minuscule(categorie->second + "-" + donnee.NomChamp)] = {donnee.IsObligatoire,
                                                                                       donnee.IsNominative};
    }
    auto& base = Rest(FConnectionBaseClientServeur);
    const auto categoriesBase = categories(base);
    for (const auto& donnee : base.RetrieveRows<data::TSQLRGPDDonnee>("", {})) {
        const auto categorie = categoriesBase.find(donnee.IDRGPDCategorieDonnee.value);
        if (categorie == categoriesBase.end()) {
            foundation::Interaction().ShowMessage("Erreur de cohérance dans la base utilisateur RGPDDonnee=" +
                                                  std::to_string(donnee.ID));
            continue;
        }
        // Runs after the reference rows, so the open base's flags win for the same key.
        affichage[foundation::Minuscule(categorie->second + "-" + donnee.NomChamp)] = {donnee.IsObligatoire,
                                                                                       donnee.IsNominative};
    }
    for (const auto& format : base.RetrieveRows<data::TSQLTableFormat>("", {})) {
        // Table formats only fill gaps: try_emplace leaves an existing entry as it is. The table
        // name takes the place of the category in the key.
        affichage.try_emplace(foundation::Minuscule(format.NomTable + "-" + format.FieldName),
                              TRGPDAffichage{format.Required, format.InformationNominative});
    }
    // Stored once complete, so an exception during the readings leaves the member empty and the
    // next call starts over.
    fRGPDDonneeAffichage = std::move(affichage);
    return *fRGPDDonneeAffichage;
}

void TSettingBase::ImportTable(const std::string& FromTable, const std::string& ToTable, bool avecGeneriques,
                               bool videAvant)
{
    const std::string cible = ToTable.empty() ? FromTable : ToTable;
    // read before the member table is touched
    auto lignes = FConnectionBPServeur.CreateMemoryTable(FromTable, ConditionTypeBase(avecGeneriques),
                                                         {Value(std::int64_t{fIdTypeBase})});
    // Emptying and loading run inside the same change, because a failed load after a separate
    // deletion would leave the table empty. When "videAvant" is false, the rows are added to those
    // already there.
    RunAsOneTableChange(FConnectionBaseClientServeur, cible, [&] {
        if (videAvant) {
            FConnectionBaseClientServeur.DeleteFromTable(cible, "", {});
        }
        data::TQDConnectionTables::LoadTableFromDataSet(FConnectionBaseClientServeur, *lignes, cible);
    });
}

} // namespace ardela::session
