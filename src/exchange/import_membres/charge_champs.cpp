/*
 * Pairs the columns of a file to import with the fields of a base table, checks the choices made
 * for each column, and builds the memory table for the import. StructureDepuisTexte turns a CSV
 * header into an empty table, MappingInitial proposes a base field for each of its columns,
 * IsInitValid lists the errors in the chosen settings, and InitTable creates the table from the
 * mapping and the mandatory fields. Apart from two constant lists no state is kept: everything
 * passes through arguments and results.
 */
#include "exchange/import_membres/charge_champs.h"

#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_statement.h"
#include "data/csv/csv_reader.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <map>

namespace ardela::exchange {

using data::TFieldType;
using foundation::SameText;

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid.
const std::vector<TFieldType>& TypesChampChargeables()
{
    static const std::vector<TFieldType> kTypes{
        TFieldType::ftString,   TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftBoolean,
        TFieldType::ftFloat,    TFieldType::ftCurrency, TFieldType::ftDate,    TFieldType::ftTime,
        TFieldType::ftDateTime, TFieldType::ftAutoInc,  TFieldType::ftMemo,    TFieldType::ftWideString,
        TFieldType::ftLargeint, TFieldType::ftWideMemo};
    return kTypes;
}

namespace {

// Compares without regard to case and returns a pointer into the list, null when nothing matches.
// It holds only while the vector is unchanged. ChercheChampBase relies on getting the element
// itself, to return the base's own spelling.
const std::string* Trouve(const std::vector<std::string>& noms, const std::string& nom)
{
    const auto it = std::ranges::find_if(noms, [&nom](const std::string& n) { return SameText(n, nom); });
    return it == noms.end() ? nullptr : &*it;
}

bool Contient(const std::vector<std::string>& noms, const std::string& nom)
{
    return Trouve(noms, nom) != nullptr;
}

// When two columns are mapped to the same field, the first one wins. The pointer refers into the
// mapping.
const TField_CadreChargeChamps* LigneDuChamp(const TMappingFichier& mapping, const std::string& FieldName)
{
    const auto it = std::ranges::find_if(mapping, [&FieldName](const TField_CadreChargeChamps& c) {
        return SameText(c.FieldName, FieldName);
    });
    return it == mapping.end() ? nullptr : &*it;
}

} // namespace

// Tries the name as given, then in capitals without accents, then without spaces, and stops at the
// first form the base knows. "Code Postal" finds CodePostal by the third form. Accents and spaces
// are not removed together, so a name needing both finds nothing.
std::optional<std::string> ChercheChampBase(const std::vector<std::string>& champsBase,
                                            const std::string& nom)
{
    std::string sansBlanc = nom;
    std::erase(sansBlanc, ' ');
    for (const std::string& forme : {nom, foundation::MajusculeSansAccent(nom), sansBlanc}) {
        if (const auto* trouve = Trouve(champsBase, forme)) {
            return *trouve;
        }
    }
    return std::nullopt;
}

// A column made by StructureDepuisTexte has to be looked up by the name this returns, not by the
// heading in the file.
std::string EncodeNomColonne(const std::string& nom)
{
    return data::TQDStatement::EncodeFieldName(nom, true, true);
}

// Only the header record is read. Its names tell nothing about types, so each column starts as
// text of 255; MappingInitial replaces that with the base's type where a field matches.
std::unique_ptr<data::TQDMemoryTable> StructureDepuisTexte(std::string_view texte)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    data::CsvReader lecteur(texte, ';');
    std::vector<std::string> entete;
    // Reader errors are rethrown as the import's own exception, so a malformed header reaches the
    // caller in the same form as the two refusals below.
    try {
        lecteur.Next(entete);
    } catch (const std::exception& e) {
        throw data::EImportCSV_SQLException("Ligne 1 : " + std::string(e.what()));
    }
    for (std::size_t i = 0; i < entete.size(); ++i) {
        if (entete[i].empty()) {
            throw data::EImportCSV_SQLException("Ligne 1 : colonne " + std::to_string(i + 1) + " sans nom");
        }
        const std::string nom = EncodeNomColonne(entete[i]);
        // Tested on the encoded name, so two different headings that encode alike are refused too.
        // The message quotes the heading as the file has it.
        if (table->FindField(nom) >= 0) {
            throw data::EImportCSV_SQLException("Ligne 1 : colonne " + entete[i] + " en double");
        }
        table->AddFieldDef(nom, TFieldType::ftString, 255);
        // Keeps the original heading, which the encoded name may have altered; MappingInitial
        // searches the base with it.
        table->FieldMarks(nom).DisplayLabel = entete[i];
    }
    table->Open();
    return table;
}

std::vector<std::string> NomsChamps(const data::TQDMemoryTable& table)
{
    std::vector<std::string> noms;
    for (const auto& def : table.FieldDefs()) {
        noms.push_back(def.Name);
    }
    return noms;
}

// Gives one entry per file column, in file order. Two columns may be paired with the same base
// field here; IsInitValid is where a field used twice is reported.
TMappingFichier MappingInitial(const data::TQDMemoryTable& structureFichier,
                               const data::TQDMemoryTable& structureBase)
{
    const auto champsBase = NomsChamps(structureBase);
    TMappingFichier mapping;
    for (int i = 0; i < structureFichier.FieldCount(); ++i) {
        const auto& def = structureFichier.FieldDefs()[static_cast<std::size_t>(i)];
        const auto& marques = structureFichier.FieldMarks(i);
        TField_CadreChargeChamps champ;
        champ.FileName = marques.DisplayLabel.empty() ? def.Name : marques.DisplayLabel;
        champ.DisplayName = champ.FileName;
        champ.EncoderName = def.Name;
        champ.Obligatoire = marques.Required;
        champ.DataType = def.DataType;
        champ.DataSize = def.Size;
        if (auto base = ChercheChampBase(champsBase, champ.FileName)) {
            // The index is valid because the name found comes from this same table's list.
            // EncoderName keeps the file column's name, while FieldName, type and size now come
            // from the base.
            const auto& defBase =
                structureBase.FieldDefs()[static_cast<std::size_t>(structureBase.FieldIndex(*base))];
            champ.System = true;
            champ.FieldName = *base;
            champ.DataType = defBase.DataType;
            champ.DataSize = defBase.Size;
        } else {
            champ.System = false;
            champ.FieldName = def.Name;
        }
        mapping.push_back(std::move(champ));
    }
    return mapping;
}

// Without a mapped column, a required field gives back its own name, which is the name InitTable
// uses when it adds a missing mandatory field. An optional one gives an empty string.
std::string EncodernameFromFieldname(const TMappingFichier& mapping, const std::string& FieldName,
                                     bool requis)
{
    if (const auto* ligne = LigneDuChamp(mapping, FieldName)) {
        return ligne->EncoderName;
    }
    return requis ? FieldName : std::string();
}

// Returns a copy, so the caller may change or drop the mapping afterwards.
std::optional<TField_CadreChargeChamps> GetFieldNameChamp(const TMappingFichier& mapping,
                                                          const std::string& FieldName)
{
    if (const auto* ligne = LigneDuChamp(mapping, FieldName)) {
        return *ligne;
    }
    return std::nullopt;
}

// The two lists are taken by value because they are used up: each name a mapped column already
// covers is removed, and what remains is added at the end.
std::unique_ptr<data::TQDMemoryTable> InitTable(const TMappingFichier& mapping,
                                                std::vector<std::string> ListBoolObligatoire,
                                                std::vector<std::string> ListStringObligatoire)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    const auto retire = [](std::vector<std::string>& noms, const std::string& nom) {
        std::erase_if(noms, [&nom](const std::string& n) { return SameText(n, nom); });
    };
    for (const auto& champ : mapping) {
        // A skipped entry removes nothing from the lists, so a mandatory field mapped only by an
        // entry that is not Valide is still added below. A second entry with the same EncoderName
        // is skipped as well.
        if (!champ.Valide || table->FindField(champ.EncoderName) >= 0) {
            continue;
        }
        table->AddFieldDef(champ.EncoderName, champ.DataType, champ.DataSize);
        table->FieldMarks(champ.EncoderName).DisplayLabel = champ.FileName;
        // A field every table has is there already when a column is mapped onto it, whatever
        // the column's own name ("Code Postal" for CodePostal).
        for (const std::string* nom : {&champ.EncoderName, champ.System ? &champ.FieldName : nullptr}) {
            if (nom != nullptr) {
                retire(ListBoolObligatoire, *nom);
                retire(ListStringObligatoire, *nom);
            }
        }
    }
    for (const auto& nom : ListBoolObligatoire) {
        table->AddFieldDef(nom, TFieldType::ftBoolean);
    }
    for (const auto& nom : ListStringObligatoire) {
        table->AddFieldDef(nom, TFieldType::ftString, 300);
    }
    table->Open();
    return table;
}

// The code is lowered before the search, so "ac_TypeChamp" finds "ac_typechamp". Keys added to the
// map must therefore be in lower case, or they cannot be found.
std::string GetErreur(const std::string& code)
{
    static const std::map<std::string, std::string, std::less<>> kMessages{
        {"ac_errfichefamille", "Le fichier indiqué à importer pour la table famille est introuvable"},
        {"ac_errfichepersonne", "Le fichier indiqué à importer pour la table personne est introuvable"},
        {"ac_typechamp", "%s : Choisir si ce champ est \"Systéme\" ou \"personnalisé\""},
        {"ac_choixnomchamp", "%s : Choisir dans quel champ \"systéme\" importer ce champ"},
        {"ac_doublonnomaffichage", "%s : le nom d'affichage \"%s\" est dèja utilise pour un autre champ"},
        {"ac_doublonnomchamp", "%s : le nom du champ \"%s\" est dèja utilise pour un autre champ"},
        {"ac_nomaffichagevide", "%s : initialisez le nom d'affichage"},
        {"ac_nomchampvide", "%s : initialisez le nom du champ"},
        {"ac_champobligatoire", "Le champ champ \"systéme\" %s est obligatoire à l'import"}};
    const auto it = kMessages.find(foundation::Minuscule(code));
    return it == kMessages.end() ? std::string("Erreur inconnue") : it->second;
}

// Fills the "%s" marks from left to right. Surplus arguments are ignored, and marks without an
// argument stay in the text.
std::string FormatErreur(const std::string& code, const std::vector<std::string>& args)
{
    std::string texte = GetErreur(code);
    std::size_t debut = 0;
    for (const auto& arg : args) {
        const auto place = texte.find("%s", debut);
        if (place == std::string::npos) {
            break;
        }
        texte.replace(place, 2, arg);
        // The search resumes after the inserted text, so a column name that itself contains "%s"
        // is not taken for the next mark. With "Ville" put at place 0, it resumes at 5.
        debut = place + arg.size();
    }
    return texte;
}

// Gathers all errors instead of stopping at the first. Line numbers are indexes into lignes,
// skipped lines included. When a name is used twice, the later line gets the error.
std::vector<TErreurMapping> IsInitValid(const std::vector<TEtatLigneMapping>& lignes,
                                        const std::vector<std::string>& obligatoires)
{
    std::vector<TErreurMapping> erreurs;
    std::vector<std::string> nomChampUtilise;
    std::vector<std::string> champSysteme;
    std::vector<std::string> nomAffichageUtilise;
    const auto ajoute = [&erreurs](int ligne, TControleLigne controle, const std::string& code,
                                   const std::vector<std::string>& args) {
        erreurs.push_back({FormatErreur(code, args), ligne, controle});
    };
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        const int n = static_cast<int>(i);
        if (!l.Valide) {
            continue;
        }
        const std::string& nom = l.NomDansFichier;
        // A negative TypeChamp means no choice was made, 0 a system field, and a positive value a
        // custom one. A line without a choice still has its display name checked below.
        if (l.TypeChamp < 0) {
            ajoute(n, TControleLigne::TypeChamp, "ac_TypeChamp", {nom});
        } else if (l.TypeChamp == 0) {
            // Recorded even when the name is a duplicate, because this list serves only the
            // mandatory-field check at the end.
            champSysteme.push_back(l.NomSysteme);
            if (l.NomSysteme.empty()) {
                ajoute(n, TControleLigne::NomInterneCombo, "ac_ChoixNomChamp", {nom});
            } else if (Contient(nomChampUtilise, l.NomSysteme)) {
                ajoute(n, TControleLigne::NomInterneCombo, "ac_DoublonNomChamp", {nom, l.NomSysteme});
            } else {
                nomChampUtilise.push_back(l.NomSysteme);
            }
        } else {
            // System and custom names share one list, so a custom field cannot take the name of a
            // system field already used. An empty name is stored too: a second empty one gets both
            // the duplicate and the empty message.
            if (Contient(nomChampUtilise, l.NomPerso)) {
                ajoute(n, TControleLigne::NomInterne, "ac_DoublonNomChamp", {nom, l.NomPerso});
            } else {
                nomChampUtilise.push_back(l.NomPerso);
            }
            if (l.NomPerso.empty()) {
                ajoute(n, TControleLigne::NomInterne, "ac_NomChampVide", {nom});
            }
        }
        if (Contient(nomAffichageUtilise, l.NomAffichage)) {
            ajoute(n, TControleLigne::NomAffichage, "ac_DoublonNomAffichage", {nom, l.NomAffichage});
        } else {
            nomAffichageUtilise.push_back(l.NomAffichage);
        }
        if (l.NomAffichage.empty()) {
            ajoute(n, TControleLigne::NomAffichage, "ac_NomAffichageVide", {nom});
        }
    }
    // Only system fields from lines marked Valide count here; a custom field with the same name
    // does not satisfy the requirement. The error belongs to no line, hence -1 and Aucun.
    for (const auto& obligatoire : obligatoires) {
        if (!Contient(champSysteme, obligatoire)) {
            ajoute(-1, TControleLigne::Aucun, "ac_ChampObligatoire", {obligatoire});
        }
    }
    return erreurs;
}

} // namespace ardela::exchange
