/*
 * Maps the reference-base record classes to their columns and implements the lookups and writes
 * that go with them. The operations share no state: apart from the small helpers on a single
 * record or list, they work through the TSQLRest they are given and a local record that it fills.
 * Settings and text files are looked up for a base type first and then for the generic row, while
 * the activity chart falls back on an earlier year. Writers search for the row first and let its
 * ID choose between insert and update. File contents travel as a blob, "memo", which the readers
 * here fetch apart from the row.
 */
#include "session/reference/reference_tables.h"

#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "data/stores/rest_wire.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::session {

namespace {

using data::TSQLRest;
using foundation::Value;

// Copies byte for byte, without any change of encoding, so a caller that wants another code page
// converts before calling.
foundation::Bytes VersOctets(std::string_view texte)
{
    return {texte.begin(), texte.end()};
}

std::string DepuisOctets(const foundation::Bytes& octets)
{
    return {octets.begin(), octets.end()};
}

std::string TableDe(const foundation::ClassDescriptor& classe)
{
    return data::TSQLRecord::SQLTableNameOf(classe);
}

// The first value of a query over the table, its "?" bound to the values.
std::optional<Value> ValeurSQL(TSQLRest& rest, const std::string& expression,
                               const foundation::ClassDescriptor& table, const std::string& where,
                               const std::vector<Value>& valeurs)
{
    // The expression and the table name enter the text as they are; only the values go through
    // InlineWhere.
    return rest.OneFieldValue("SELECT " + expression + " FROM " + TableDe(table) + " WHERE " +
                              data::RestWire::InlineWhere(where, valeurs));
}

} // namespace

// The names given here are the ones the conditions below spell out in SQL text, such as
// "NomEcran=?", so a renamed column must be changed in those strings too.
ARDELA_DEFINE_PERSISTENT(TSQLParametre)
{
    using C = TSQLParametre;
    c.Add("IdTypeBase", &C::IdTypeBase);
    c.Add("NomEcran", &C::NomEcran);
    c.Add("NomObjet", &C::NomObjet);
    c.Add("NomPropriete", &C::NomPropriete);
    c.Add("Valeur", &C::Valeur);
}

std::string TSQLParametre::ValeurTexte() const
{
    if (Valeur.Document().is_string()) {
        return Valeur.Document().get<std::string>();
    }
    // A null document gives an empty text instead of the word "null"; a JSON number 12 gives "12".
    return Valeur.Document().is_null() ? std::string() : Valeur.Document().dump();
}

std::string TSQLParametre::GetParametreSt(TSQLRest& rest, const std::string& nomEcran, std::int64_t typeBase,
                                          const std::string& nomObjet)
{
    // a null type is generic too, and sorts after every type
    TSQLParametre ligne;
    // Both generic and specific rows can match, and the descending order puts type 7 before 0, so
    // the first row is the most specific one. The property is tested for empty and for null
    // because either marks a setting without property. The result of Retrieve is not needed: with
    // no row, the untouched record gives an empty text.
    rest.Retrieve(
        "(NomEcran=?) AND (NomObjet=?) AND ((IdTypeBase=?) or (IdTypeBase=?) or (IdTypeBase IS NULL)) "
        "AND ((NomPropriete=?) or (NomPropriete IS NULL)) ORDER BY IdTypeBase DESC",
        {Value(nomEcran), Value(nomObjet), Value(std::int64_t{0}), Value(typeBase), Value(std::string())},
        ligne);
    return ligne.ValeurTexte();
}

bool TSQLParametre::GetParametreBool(TSQLRest& rest, const std::string& nomEcran, std::int64_t typeBase,
                                     const std::string& nomObjet)
{
    // The comparison is on text, so a stored "1" and a stored number 1 both count as true, while a
    // JSON true reads as "true" and gives false.
    return GetParametreSt(rest, nomEcran, typeBase, nomObjet) == "1";
}

void TSQLParametre::InitEcran(TSQLRest& rest, IEcranParametrable& ecran, const std::string& nomEcran,
                              std::int64_t typeBase)
{
    const std::string ecranLu = nomEcran.empty() ? ecran.Nom() : nomEcran;
    // The order matters twice: sorting by NomObjet keeps the rows of a component together, so it
    // is looked up once, and ascending IdTypeBase sends the value for type 7 after the one for 0,
    // which it overwrites. The "<>" test drops null properties as well as empty ones, since a
    // comparison with null is not true in SQL.
    const auto lignes = rest.RetrieveList(
        StaticClass(),
        "(NomEcran=?) AND ((IdTypeBase=?) or (IdTypeBase=?) or (IdTypeBase IS NULL)) AND (NomPropriete<>?) "
        "ORDER BY NomObjet, IdTypeBase",
        {Value(ecranLu), Value(std::int64_t{0}), Value(typeBase), Value(std::string())});
    AppliqueParametresEcran(lignes, ecran);
}

void AppliqueParametresEcran(const std::vector<std::unique_ptr<data::TSQLRecord>>& lignes,
                             IEcranParametrable& ecran)
{
    // Starts without a value, not as an empty string, so that the first row triggers a lookup even
    // if its NomObjet is empty.
    std::optional<std::string> objetPrecedent;
    bool trouve = false;
    for (const auto& enregistrement : lignes) {
        // The cast relies on the caller passing a list of TSQLParametre rows; nothing here checks
        // the class.
        const auto& ligne = static_cast<const TSQLParametre&>(*enregistrement);
        // The answer of ExisteComposant is kept in `trouve` for the following rows of the same
        // name, compared without case. Unsorted rows would still be applied, only with more
        // lookups.
        if (!objetPrecedent || !foundation::SameText(*objetPrecedent, ligne.NomObjet)) {
            objetPrecedent = ligne.NomObjet;
            trouve = ecran.ExisteComposant(ligne.NomObjet);
        }
        if (!trouve || !ligne.NomPropriete || ligne.NomPropriete->empty()) {
            continue;
        }
        ecran.SetPropriete(ligne.NomObjet, *ligne.NomPropriete, ligne.ValeurTexte());
        // A hint text alone is not shown by a component whose ShowHint is off, hence the second
        // property, set only where the component has it.
        if (foundation::SameText(*ligne.NomPropriete, "Hint") && ecran.AProprieteShowHint(ligne.NomObjet)) {
            ecran.SetPropriete(ligne.NomObjet, "ShowHint", "True");
        }
    }
}

void TSQLParametre::AddOrUpdate(TSQLRest& rest, std::int64_t typeBase, const std::string& valeur,
                                const std::string& nomPropriete, const std::string& nomObjet,
                                const std::string& nomEcran)
{
    TSQLParametre ligne;
    // Looks for the exact type only: "IdTypeBase=?" does not match a null, so a call with type 0
    // leaves a row with a null type alone and works on a row of its own.
    if (!rest.Retrieve("(IdTypeBase=?) AND (NomEcran=?) AND (NomObjet=?) AND (NomPropriete=?)",
                       {Value(typeBase), Value(nomEcran), Value(nomObjet), Value(nomPropriete)}, ligne)) {
        ligne.IdTypeBase = typeBase;
        ligne.NomEcran = nomEcran;
        ligne.NomObjet = nomObjet;
        ligne.NomPropriete = nomPropriete;
    }
    // Stored as a JSON string even when it looks like a number, so ValeurTexte gives back the same
    // characters.
    ligne.Valeur.Document() = valeur;
    // An ID still at 0 means that no row was found and the key fields were filled in above.
    if (ligne.ID == 0) {
        rest.Add(ligne);
    } else {
        rest.Update(ligne);
    }
}

std::string TSQLParametre::GetTexteFromObjetListe(const TListeObjets& liste, std::int64_t valeur)
{
    for (const auto& [texte, attache] : liste) {
        // An item with 0 attached counts as having no value: with the items (A, 0) and (B, 3), 3
        // gives "B" and 0 gives "Erreur".
        if (attache != 0 && attache == valeur) {
            return texte;
        }
    }
    return "Erreur";
}

// Valeurst holds ten characters, just enough for a date such as "15/02/2022".
ARDELA_DEFINE_PERSISTENT(TSQLConstante)
{
    using C = TSQLConstante;
    c.Add("Constante", &C::Constante).Size(20);
    c.Add("Serie", &C::Serie);
    c.Add("Texte", &C::Texte).Size(100);
    c.Add("Valeur", &C::Valeur);
    c.Add("Valeurst", &C::Valeurst).Size(10);
    c.Add("TypeSerie", &C::TypeSerie);
}

// Reads the opening date from the constant and creates that constant on first use, so this query
// can also write to the base.
bool TSQLConstante::OuvertTessora(TSQLRest& rest, TDateTime& date)
{
    // The same French settings write and read the date, so the stored text does not depend on the
    // machine's locale.
    const auto& reglages = foundation::FrenchFormatSettings();
    TSQLConstante ligne;
    if (!rest.Retrieve(std::string("Constante like ?") + data::kLikeEscapeClause,
                       {Value(data::EscapeLikePattern("Tessora"))}, ligne)) {
        ligne.Constante = "Tessora";
        ligne.TypeSerie = TTypeSerieConstante::tsc_ConstanteIsole;
        ligne.Valeurst = foundation::DateToStr(foundation::EncodeDate(2022, 2, 15), reglages);
        rest.Add(ligne);
    }
    date = foundation::StrToDate(ligne.Valeurst, reglages);
    // The stored date carries no time, so it stands for midnight: a constant of today's date
    // already counts as open during the day.
    return date < foundation::Now();
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanLucratif)
{
    using C = TSQLPlanLucratif;
    c.Add("Exercice", &C::Exercice);
    c.Add("IdTypeBase", &C::IdTypeBase);
    c.Add("Numero", &C::Numero);
    c.Add("Intitule", &C::Intitule);
}

// A chart stays in force until a newer one exists. With charts for 2018 and 2021, the year 2020
// gives 2018, 2023 gives 2021 and 2017 gives 0.
std::int32_t TSQLPlanLucratif::GetReferenceExercice(TSQLRest& rest, std::int32_t exercice,
                                                    std::int64_t typeBase)
{
    const auto annee = ValeurSQL(rest, "Max(Exercice)", StaticClass(), "(Exercice<=?)and(IdTypeBase=?)",
                                 {Value(std::int64_t{exercice}), Value(typeBase)});
    // Max over no rows still answers one row holding null, so a missing value and a null value
    // both have to lead to 0.
    return annee && !annee->IsNull() ? static_cast<std::int32_t>(annee->ToInt64()) : 0;
}

// Checks the number against the chart in force for the year, not against the year itself; only the
// existence of the row counts and its content is dropped.
bool TSQLPlanLucratif::IsCorrecteNumero(TSQLRest& rest, std::int32_t exercice, const std::string& numero,
                                        std::int64_t typeBase)
{
    const std::int32_t reference = GetReferenceExercice(rest, exercice, typeBase);
    TSQLPlanLucratif ligne;
    return rest.Retrieve("(Exercice=?)and(IdTypeBase=?)and (Numero=?)",
                         {Value(std::int64_t{reference}), Value(typeBase), Value(numero)}, ligne);
}

std::string TSQLPlanLucratif::GetListeLibelleTexte(TSQLRest& rest, std::int32_t exercice,
                                                   std::int64_t typeBase)
{
    const std::int32_t reference = GetReferenceExercice(rest, exercice, typeBase);
    std::string texte;
    for (const auto& enregistrement : rest.RetrieveList(StaticClass(), "(Exercice=?)and(IdTypeBase=?)",
                                                        {Value(std::int64_t{reference}), Value(typeBase)})) {
        const auto& ligne = static_cast<const TSQLPlanLucratif&>(*enregistrement);
        // The separator goes before each line but the first, so the text neither starts nor ends
        // with a CR: two activities give "  1 : A", CR, "  2 : B".
        if (!texte.empty()) {
            texte += '\r';
        }
        texte += "  " + ligne.Numero + " : " + ligne.Intitule;
    }
    return texte;
}

ARDELA_DEFINE_PERSISTENT(TSQLTableFormatOverride)
{
    using C = TSQLTableFormatOverride;
    c.Add("IDTableFormat", &C::IDTableFormat);
    c.Add("IDTypeBase", &C::IDTypeBase);
    c.Add("DisplayLabel", &C::DisplayLabel);
    c.Add("Commentaire", &C::Commentaire);
}

ARDELA_DEFINE_PERSISTENT(TSQLTypeBase)
{
    using C = TSQLTypeBase;
    c.Add("Nom", &C::Nom).Size(100);
    c.Add("Directorie", &C::Directorie).Size(250);
    c.Add("Creable", &C::Creable);
    c.Add("Ouvrable", &C::Ouvrable);
    c.Add("DateMin", &C::DateMin);
    c.Add("IsTypePlanAssoc", &C::IsTypePlanAssoc);
    c.Add("UtiliseToutChampTerminauxPO", &C::UtiliseToutChampTerminauxPO);
    c.Add("AutoriserCompteNonOfficiel", &C::AutoriserCompteNonOfficiel);
    c.Add("CheminExportDocument", &C::CheminExportDocument).Size(250);
}

void TSQLTypeBase::ValideExercice(TDateTime date) const
{
    // The bound itself is accepted: with a DateMin of 01/01/2020, that day passes and 31/12/2019
    // raises. A DateMin of 0 switches the check off.
    if (DateMin.Value() != 0 && DateMin > date) {
        throw ETypeBase("Date invalide pour ce type de base.");
    }
}

ARDELA_DEFINE_PERSISTENT(TSQLCoupleMot)
{
    c.Add("IdMot1", &TSQLCoupleMot::IdMot1);
    c.Add("IdMot2", &TSQLCoupleMot::IdMot2);
}

ARDELA_DEFINE_PERSISTENT(TSQLDevise)
{
    using C = TSQLDevise;
    c.Add("Pays", &C::Pays).Size(60);
    c.Add("CurrencyName", &C::CurrencyName).Size(70);
    c.Add("AlphabeticCode", &C::AlphabeticCode).Size(3);
    c.Add("NumericCode", &C::NumericCode);
    c.Add("MinorUnit", &C::MinorUnit);
    c.Add("Fund", &C::Fund);
}

ARDELA_DEFINE_PERSISTENT(TSQLMots)
{
    c.Add("Mot", &TSQLMots::Mot).Size(200);
    c.Add("MotTri", &TSQLMots::MotTri).Size(200);
}

// Only the base type is added here; NomFichier, memo, vformat and size, used below, come from the
// parent class.
ARDELA_DEFINE_PERSISTENT(TSQLFichierTexteBP)
{
    c.Add("IdTypeBase", &TSQLFichierTexteBP::IdTypeBase);
}

TID TSQLFichierTexteBP::GetID(TSQLRest& rest, const std::string& nomFichier, std::int64_t typeBase)
{
    const std::string nom = "(NomFichier like ?" + std::string(data::kLikeEscapeClause) + ")";
    // The name is escaped because file names often hold "_", which LIKE would otherwise take for
    // any character.
    const Value motif(data::EscapeLikePattern(nomFichier));
    TSQLFichierTexteBP ligne;
    // The specific type is tried before the generic 0, and the first row found ends the search.
    // For typeBase 0 both passes ask the same question.
    for (const std::int64_t type : {typeBase, std::int64_t{0}}) {
        if (rest.Retrieve(nom + " and (IdTypeBase = ?)", {motif, Value(type)}, ligne)) {
            return ligne.ID;
        }
    }
    // The null type needs its own query, as "IdTypeBase = ?" cannot match it.
    return rest.Retrieve(nom + " and (IdTypeBase IS NULL)", {motif}, ligne) ? ligne.ID : 0;
}

std::optional<std::string> TSQLFichierTexteBP::GetFileContent(TSQLRest& rest, TID id)
{
    TSQLFichierTexteBP ligne;
    // The row is read first to tell a missing row, which gives no value, from an existing row
    // whose content is empty. An ID of 0 is what GetID answers when it finds nothing.
    if (id == 0 || !rest.Retrieve(id, ligne)) {
        return std::nullopt;
    }
    return DepuisOctets(rest.RetrieveBlob(StaticClass(), id, "memo"));
}

std::optional<std::string> TSQLFichierTexteBP::GetFileContent(TSQLRest& rest, const std::string& nomFichier,
                                                              std::int64_t typeBase)
{
    return GetFileContent(rest, GetID(rest, nomFichier, typeBase));
}

std::string TSQLFichierTexteBP::GetTexte(TSQLRest& rest, const std::string& nomFichier, std::int64_t typeBase)
{
    // Here a missing file and an empty one look the same; callers that must tell them apart use
    // GetFileContent.
    return GetFileContent(rest, nomFichier, typeBase).value_or(std::string());
}

TID TSQLFichierTexteBP::LoadFromDD(TSQLRest& rest, const std::string& fichier, std::int64_t typeBase)
{
    // only the row of that very type: the generic row, which the lookup falls back on, stays
    // for the other types
    const std::string nom = std::filesystem::path(fichier).filename().string();
    TSQLFichierTexteBP ligne;
    if (!rest.Retrieve("(NomFichier like ?" + std::string(data::kLikeEscapeClause) + ") and (IdTypeBase = ?)",
                       {Value(data::EscapeLikePattern(nom)), Value(typeBase)}, ligne)) {
        ligne.nomfichier = nom;
        ligne.IdTypeBase = typeBase;
    }
    // The inherited loader takes over with the record as prepared: one with an ID stands for the
    // existing row, one without for a new row.
    return ligne._LoadFromDD(rest, fichier);
}

TID TSQLFichierTexteBP::LoadFromString(TSQLRest& rest, const std::string& contenu, data::TVFormat format,
                                       const std::string& nomFichier, std::int64_t typeBase)
{
    TSQLFichierTexteBP ligne;
    // The result is ignored on purpose of the ID test below: without a match the ID stays 0 and
    // the row is added.
    rest.Retrieve("(IdTypeBase=?) and (NomFichier=?)", {Value(typeBase), Value(nomFichier)}, ligne);
    ligne.nomfichier = nomFichier;
    ligne.vformat = format;
    ligne.IdTypeBase = typeBase;
    ligne.memo = VersOctets(foundation::Utf8ToWindows1252(contenu));
    // The size is counted after the conversion: "été" takes 5 bytes in UTF-8 but 3 in
    // Windows-1252.
    ligne.size = static_cast<std::int64_t>(ligne.memo.size());
    if (ligne.ID == 0) {
        rest.Add(ligne);
    } else {
        rest.Update(ligne);
        // On an existing row the content is sent by a call of its own, after the other fields.
        rest.UpdateBlob(StaticClass(), ligne.ID, "memo", ligne.memo);
    }
    return ligne.ID;
}

ARDELA_DEFINE_PERSISTENT(TSQLMiseAjour)
{
    using C = TSQLMiseAjour;
    c.Add("NomFichierExe", &C::NomFichierExe);
    c.Add("Version", &C::Version);
    c.Add("isObligatoire", &C::isObligatoire);
    c.Add("ApplicableAlpha", &C::ApplicableAlpha);
    c.Add("ApplicableRelease", &C::ApplicableRelease);
    c.Add("DateMiseEnLigne", &C::DateMiseEnLigne);
    c.Add("DernierLogSVN", &C::DernierLogSVN);
    c.Add("MessageArret", &C::MessageArret);
}

void TSQLMiseAjour::EditorToText(TSQLRest& rest, TID id, const std::string& documentHtml)
{
    TSQLMiseAjour ligne;
    if (id == 0 || !rest.Retrieve(id, ligne)) {
        return;
    }
    ligne.vformat = data::TVFormat::tvRichEdit;
    // The HTML is kept in the encoding it arrives in, unlike the text of LoadFromString, and
    // TextToEditor returns the same bytes.
    ligne.memo = VersOctets(documentHtml);
    ligne.size = static_cast<std::int64_t>(ligne.memo.size());
    // Naming the two fields keeps the update away from the rest of the release, such as its
    // version and dates.
    rest.Update(ligne, {"vformat", "size"});
    rest.UpdateBlob(StaticClass(), id, "memo", ligne.memo);
}

std::string TSQLMiseAjour::TextToEditor(TSQLRest& rest, TID id)
{
    TSQLMiseAjour ligne;
    if (id == 0 || !rest.Retrieve(id, ligne)) {
        return {};
    }
    return DepuisOctets(rest.RetrieveBlob(StaticClass(), id, "memo"));
}

void TSQLMiseAjour::RecopieTable(TSQLRest& source, TSQLRest& cible)
{
    // everything is read before the target is touched
    auto lignes = source.RetrieveList(StaticClass(), "", {});
    for (auto& ligne : lignes) {
        // The list alone is not relied on for the blobs; they are loaded into each record here, so
        // that the notes are copied too.
        source.RetrieveBlobFields(*ligne);
    }
    // The batch collects the deletions and then the additions, and nothing reaches the target
    // before BatchSend. Deletions come first because the copied rows keep their IDs, which old
    // rows may still occupy. An empty source therefore empties the target.
    data::TSQLBatch batch(cible, StaticClass());
    for (const auto& ancienne : cible.RetrieveList(StaticClass(), "", {}, "ID")) {
        batch.Delete(ancienne->ID);
    }
    for (const auto& ligne : lignes) {
        batch.Add(*ligne, true, true);
    }
    cible.BatchSend(batch);
}

} // namespace ardela::session
