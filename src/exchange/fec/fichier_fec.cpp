/*
 * Reads the FEC layout from its text, builds memory tables from it, and converts such a table to
 * the file's text and back. A layout comes from LitStructureFec and goes to CreerTableFec, whose
 * table is then written by TexteFec or filled by ChargeTexteFec; ChargeFichierFec puts a disk read
 * in front of the latter. TexteFec leaves the encoding to EncodeLatin9, a separate step, while the
 * reader detects the encoding itself. Both directions share one table of byte exceptions, and no
 * state is kept between calls.
 */
#include "exchange/fec/fichier_fec.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>

namespace ardela::exchange {

using data::TFieldType;
using foundation::Money;
using foundation::Value;

namespace {

// n separators give n + 1 pieces, empty ones included: "a||b" gives "a", "" and "b", and an empty
// text gives one empty piece, so the result has at least one element. The pieces are views into
// the caller's text, which must outlive them.
std::vector<std::string_view> Coupe(std::string_view ligne, char separateur)
{
    std::vector<std::string_view> champs;
    std::size_t debut = 0;
    for (;;) {
        const auto fin = ligne.find(separateur, debut);
        champs.push_back(
            ligne.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
        if (fin == std::string_view::npos) {
            return champs;
        }
        debut = fin + 1;
    }
}

// The number must fill the whole text: "12" gives 12, while "12a", " 12", an empty text and a
// value too large for int give nullopt. A leading minus is accepted; the range is left to the
// caller.
std::optional<int> Entier(std::string_view texte)
{
    int valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    if (erreur != std::errc() || fin != texte.data() + texte.size()) {
        return std::nullopt;
    }
    return valeur;
}

// Case is ignored. A format added here also needs its own case in TexteFec and ChargeTexteFec,
// which otherwise handle it as text.
TFieldType KindOf(const std::string& format)
{
    const std::string bas = foundation::Minuscule(format);
    if (bas == "ftstring") {
        return TFieldType::ftString;
    }
    if (bas == "ftcurrency") {
        return TFieldType::ftCurrency;
    }
    if (bas == "ftdatetime") {
        return TFieldType::ftDateTime;
    }
    throw EExportFec("TExporterFEC.Create : Type de champ dans TableFormatFec inconnu (" + format + ")");
}

// A text field of the file: no separator, no line end, no blank around.
std::string TexteChamp(std::string_view texte)
{
    std::string propre;
    propre.reserve(texte.size());
    for (const char c : texte) {
        // A bar inside a value would add a field to the line, so it is dropped. Line ends and tabs
        // become one blank each, which keeps words apart: "a", CR, LF, "b" gives "a" and "b" with
        // two blanks between.
        if (c == '|') {
            continue;
        }
        propre += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    // Trimming comes last because the replacement above can itself leave blanks at the ends.
    return foundation::Trim(propre);
}

std::string Montant(const Money& montant)
{
    return montant.ToFixed(2, foundation::FrenchFormatSettings());
}

// Leading zeros keep the width at eight digits, the form LitDate reads back: 5 March 2024 gives
// "20240305".
std::string DateFec(foundation::TDateTime date)
{
    const auto d = foundation::DecodeDate(date);
    char texte[16];
    std::snprintf(texte, sizeof texte, "%04d%02d%02d", d.Year, d.Month, d.Day);
    return texte;
}

// The test for eight digits comes first, so each Entier call below receives digits only and can be
// dereferenced unchecked. "20240315" is cut into 2024, 3 and 15, and TryEncodeDate then has the
// last word on the date.
std::optional<foundation::TDateTime> LitDate(std::string_view texte)
{
    if (texte.size() != 8 ||
        !std::all_of(texte.begin(), texte.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return foundation::TryEncodeDate(*Entier(texte.substr(0, 4)), *Entier(texte.substr(4, 2)),
                                     *Entier(texte.substr(6, 2)));
}

// ISO 8859-15 is Latin-1 but for eight places.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 8> kLatin9{{{0xA4, U'\u20AC'},
                                                                    {0xA6, U'\u0160'},
                                                                    {0xA8, U'\u0161'},
                                                                    {0xB4, U'\u017D'},
                                                                    {0xB8, U'\u017E'},
                                                                    {0xBC, U'\u0152'},
                                                                    {0xBD, U'\u0153'},
                                                                    {0xBE, U'\u0178'}}};

// Each byte is taken as its Latin-1 code point, then replaced if kLatin9 lists it: 0xE9 stays
// U+00E9, 0xA4 becomes U+20AC.
std::string DecodeLatin9(std::string_view octets)
{
    std::string texte;
    texte.reserve(octets.size());
    for (const char c : octets) {
        const auto octet = static_cast<std::uint8_t>(c);
        char32_t point = octet;
        for (const auto& [code, remplace] : kLatin9) {
            if (code == octet) {
                point = remplace;
            }
        }
        foundation::AppendUtf8(texte, point);
    }
    return texte;
}

// The number counts from 1, so callers that hold a zero-based index add 1.
std::string Ligne(std::size_t numero, const std::string& message)
{
    return "Ligne " + std::to_string(numero) + " du fichier FEC : " + message;
}

} // namespace

// The first line that is not blank is dropped as the header, whatever it holds. One bad row
// throws, so no partial layout is returned.
TStructureFec LitStructureFec(std::string_view texte)
{
    TStructureFec structure;
    bool entete = true;
    std::size_t numero = 0;
    for (auto ligne : Coupe(texte, '\n')) {
        // Counted before blank lines are skipped, so the number in the error is the line's real
        // place in the text.
        ++numero;
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.remove_suffix(1);
        }
        if (foundation::Trim(ligne).empty()) {
            continue;
        }
        if (entete) {
            entete = false;
            continue;
        }
        const auto cellules = Coupe(ligne, ';');
        // A row without exactly nine cells leaves all three numbers empty. The condition below
        // then stops at its first test and does not reach cellules[1], which such a row might not
        // have.
        const auto numeroChamp = cellules.size() == 9 ? Entier(foundation::Trim(cellules[0])) : std::nullopt;
        const auto taille = cellules.size() == 9 ? Entier(foundation::Trim(cellules[3])) : std::nullopt;
        const auto ecran = cellules.size() == 9 ? Entier(foundation::Trim(cellules[8])) : std::nullopt;
        if (!numeroChamp || !taille || !ecran || foundation::Trim(cellules[1]).empty()) {
            throw EExportFec("TableFormatFec.csv : ligne " + std::to_string(numero) + " invalide");
        }
        TChampFec champ;
        champ.Numero = *numeroChamp;
        champ.FieldName = foundation::Trim(cellules[1]);
        champ.Kind = KindOf(foundation::Trim(cellules[2]));
        champ.Taille = *taille;
        for (std::size_t type = 0; type < 4; ++type) {
            // Any text that is not blank puts the column in the type, even "0". Cells 4 to 7 stand
            // for Type1 to Type4.
            champ.Types.at(type) = !foundation::Trim(cellules[4 + type]).empty();
        }
        champ.TailleEcran = *ecran;
        structure.push_back(std::move(champ));
    }
    return structure;
}

std::unique_ptr<data::TQDMemoryTable> CreerTableFec(const TStructureFec& Structure,
                                                    const std::string& TypeName)
{
    // The prefix is case-sensitive and one digit must follow. "Type3" gives 3, hence index 2 in
    // Types; "Type5" parses but fails the range test.
    const auto type =
        TypeName.size() == 5 && TypeName.starts_with("Type") ? Entier(TypeName.substr(4)) : std::nullopt;
    if (!type || *type < 1 || *type > 4) {
        throw EExportFec("CreerTableFec : type de FEC inconnu (" + TypeName + ")");
    }
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const auto& champ : Structure) {
        if (champ.Types.at(static_cast<std::size_t>(*type - 1))) {
            table->AddFieldDef(champ.FieldName, champ.Kind,
                               champ.Kind == TFieldType::ftString ? champ.Taille : 0);
        }
    }
    table->Open();
    return table;
}

// Characters up to code 32 are dropped, so "123 456 789" with a year ending 31 December 2024 gives
// "123456789FEC20241231". The number itself is not checked here.
std::string GetNomFec(std::string_view Siren, foundation::TDateTime FinExercice)
{
    std::string nom;
    for (const char c : Siren) {
        if (static_cast<unsigned char>(c) > 32) {
            nom += c;
        }
    }
    return nom + "FEC" + DateFec(FinExercice);
}

// Columns follow the order of the table's fields, and a table without rows still gives the header
// line.
std::string TexteFec(data::TQDMemoryTable& Table)
{
    const auto& champs = Table.FieldDefs();
    std::string texte;
    for (std::size_t i = 0; i < champs.size(); ++i) {
        texte += (i == 0 ? "" : "|") + champs[i].Name;
    }
    texte += "\r\n";
    for (int ligne = 0; ligne < Table.RecordCount(); ++ligne) {
        for (std::size_t i = 0; i < champs.size(); ++i) {
            // The separator is written before the null test, so an empty cell still holds its
            // place and the line keeps the header's field count.
            if (i != 0) {
                texte += '|';
            }
            const Value& valeur = Table.CellAt(ligne, static_cast<int>(i));
            if (valeur.IsNull() || valeur.IsUnassigned()) {
                continue;
            }
            switch (champs[i].DataType) {
            case TFieldType::ftCurrency:
                texte += Montant(valeur.ToMoney());
                break;
            case TFieldType::ftDateTime:
                // A default TDateTime counts as no date and leaves the field empty.
                if (valeur.ToDateTime() != foundation::TDateTime()) {
                    texte += DateFec(valeur.ToDateTime());
                }
                break;
            default:
                texte += TexteChamp(valeur.ToText());
            }
        }
        texte += "\r\n";
    }
    return texte;
}

std::string EncodeLatin9(std::string_view utf8)
{
    std::string octets;
    octets.reserve(utf8.size());
    for (const char16_t unite : foundation::Utf8ToUtf16(utf8)) {
        const char32_t point = unite;
        if (point >= 0xD800 && point <= 0xDFFF) {
            if (point < 0xDC00) {
                octets += '?'; // a character beyond the 16-bit plane, once for its pair
            }
            continue;
        }
        // The exceptions are searched by character first, so U+20AC becomes byte 0xA4. The second
        // test keeps out the eight Latin-1 characters whose byte has another meaning here: U+00A4
        // becomes "?", since its byte would read back as the euro sign.
        const auto special = std::find_if(kLatin9.begin(), kLatin9.end(),
                                          [point](const auto& paire) { return paire.second == point; });
        if (special != kLatin9.end()) {
            octets += static_cast<char>(special->first);
        } else if (point < 0x100 && std::none_of(kLatin9.begin(), kLatin9.end(),
                                                 [point](const auto& p) { return p.first == point; })) {
            octets += static_cast<char>(point);
        } else {
            octets += '?';
        }
    }
    return octets;
}

void ChargeTexteFec(std::string_view Octets, data::TQDMemoryTable& Table)
{
    if (Octets.size() > kFichierFecMax) {
        throw EFichierFec("Le fichier FEC est trop volumineux");
    }
    if (Octets.starts_with("\xEF\xBB\xBF")) {
        Octets.remove_prefix(3);
    }
    // Bytes that form valid UTF-8 are taken as such, others as ISO 8859-15; plain ASCII reads the
    // same both ways. This string must live to the end of the function, because the lines and
    // fields below are views into it.
    const std::string texte = foundation::IsValidUtf8(Octets) ? std::string(Octets) : DecodeLatin9(Octets);
    auto lignes = Coupe(texte, '\n');
    if (!lignes.empty() && lignes.back().empty()) {
        lignes.pop_back(); // the end of the last line
    }
    if (lignes.empty()) {
        throw EFichierFec(Ligne(1, "l'en-tête des colonnes manque"));
    }
    for (auto& ligne : lignes) {
        // The length is in bytes of the UTF-8 text, with the CR still counted. The line number
        // comes from the element's offset in the vector.
        if (ligne.size() > kLigneFecMax) {
            throw EFichierFec(
                Ligne(static_cast<std::size_t>(&ligne - lignes.data()) + 1, "ligne trop longue"));
        }
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.remove_suffix(1);
        }
    }
    // The header alone decides the separator, for the whole file. With a bar present, tabs are
    // ordinary characters.
    const char separateur = lignes.front().find('|') != std::string_view::npos ? '|' : '\t';
    auto entete = Coupe(lignes.front(), separateur);
    // some programs end every line with the separator
    const bool finSeparateur = entete.size() > 1 && entete.back().empty();
    if (finSeparateur) {
        entete.pop_back();
    }
    // Tested after the trailing separator is removed, so a header such as "JournalCode|" counts
    // one column and is refused.
    if (entete.size() < 2) {
        throw EFichierFec(Ligne(1, "aucun séparateur \"|\" ni tabulation dans l'en-tête"));
    }
    // Gives the table column for each file column. Names are matched without regard to case, so
    // the file may order its columns differently from the table.
    std::vector<int> positions;
    for (const auto nom : entete) {
        const std::string propre = foundation::Trim(nom);
        if (propre.empty()) {
            throw EFichierFec(Ligne(1, "une colonne de l'en-tête n'a pas de nom"));
        }
        int position = -1;
        for (int i = 0; i < Table.FieldCount(); ++i) {
            const auto& connu = Table.FieldDefs()[static_cast<std::size_t>(i)].Name;
            if (foundation::SameText(connu, propre)) {
                position = i;
            }
        }
        // An unknown name given twice is caught too: the first one adds its column to the table,
        // where the second finds it.
        if (std::find(positions.begin(), positions.end(), position) != positions.end() && position >= 0) {
            throw EFichierFec(Ligne(1, "la colonne " + propre + " est en double"));
        }
        if (position < 0) {
            Table.AddFieldDef(propre, TFieldType::ftString, 255);
            position = Table.FieldCount() - 1;
        }
        positions.push_back(position);
    }
    // Rows gather here first, so a bad line far down the file throws before any row reaches the
    // table.
    std::vector<std::vector<Value>> lues;
    lues.reserve(lignes.size() - 1);
    for (std::size_t n = 1; n < lignes.size(); ++n) {
        auto champs = Coupe(lignes[n], separateur);
        // With 18 names in a header that ends in a separator, a line cut into 19 pieces whose last
        // is empty counts as 18. A line without the final separator passes as well.
        if (finSeparateur && champs.size() == entete.size() + 1 && champs.back().empty()) {
            champs.pop_back();
        }
        if (champs.size() != entete.size()) {
            throw EFichierFec(Ligne(n + 1, std::to_string(champs.size()) + " colonnes au lieu de " +
                                               std::to_string(entete.size())));
        }
        // Sized after the header's extra columns were added, so it covers them. Blank fields and
        // table columns the file lacks stay null.
        std::vector<Value> ligne(static_cast<std::size_t>(Table.FieldCount()), Value::Null());
        for (std::size_t i = 0; i < champs.size(); ++i) {
            const auto& def = Table.FieldDefs()[static_cast<std::size_t>(positions[i])];
            const std::string brut = foundation::Trim(champs[i]);
            if (brut.empty()) {
                continue;
            }
            Value valeur;
            if (def.DataType == TFieldType::ftDateTime) {
                const auto date = LitDate(brut);
                if (!date) {
                    throw EFichierFec(Ligne(n + 1, "la date " + def.Name + " \"" + brut +
                                                       "\" n'est pas au format AAAAMMJJ"));
                }
                valeur = *date;
            } else if (def.DataType == TFieldType::ftCurrency) {
                // An exponent form such as "1e3" is refused before the parser sees it.
                const auto montant =
                    brut.find_first_of("eE") == std::string::npos ? Money::TryParse(brut) : std::nullopt;
                if (!montant) {
                    throw EFichierFec(
                        Ligne(n + 1, "le montant " + def.Name + " \"" + brut + "\" est invalide"));
                }
                valeur = *montant;
            } else {
                // The limit allows four bytes, the longest UTF-8 character, per unit of Size: 255
                // allows 1020 bytes. A Size of 0 means no limit.
                if (def.Size > 0 && brut.size() > static_cast<std::size_t>(def.Size) * 4) {
                    throw EFichierFec(Ligne(n + 1, "la valeur de " + def.Name + " est trop longue"));
                }
                valeur = brut;
            }
            ligne[static_cast<std::size_t>(positions[i])] = std::move(valeur);
        }
        lues.push_back(std::move(ligne));
    }
    Table.ReserveRows(static_cast<int>(lues.size()));
    for (auto& ligne : lues) {
        Table.Append();
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            Table.SetCell(static_cast<int>(i), std::move(ligne[i]));
        }
        Table.Post();
    }
}

void ChargeFichierFec(const std::string& FileName, data::TQDMemoryTable& Table)
{
    // Binary mode keeps CR LF as it is, so the size found below matches the bytes read.
    std::ifstream fichier(FileName, std::ios::binary);
    if (!fichier) {
        throw EFichierFec("Fichier introuvable : " + FileName);
    }
    fichier.seekg(0, std::ios::end);
    const auto taille = static_cast<std::size_t>(fichier.tellg());
    // Tested before the buffer is allocated. ChargeTexteFec repeats the test for callers that hand
    // it bytes directly.
    if (taille > kFichierFecMax) {
        throw EFichierFec("Le fichier FEC est trop volumineux");
    }
    std::string octets(taille, '\0');
    fichier.seekg(0);
    fichier.read(octets.data(), static_cast<std::streamsize>(taille));
    // A short read sets the stream's fail state, so a file that shrank since it was measured is
    // refused instead of being padded with zero bytes.
    if (!fichier) {
        throw EFichierFec("Lecture impossible du fichier " + FileName);
    }
    ChargeTexteFec(octets, Table);
}

} // namespace ardela::exchange
