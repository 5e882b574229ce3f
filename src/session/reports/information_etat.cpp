/*
 * Converts and checks the values that an editor of one report row handles. TypesBaseCoches turns
 * the stored base type text into an array of ticks, and TexteTypesBase turns such an array back
 * into text. ColonnesModifiees compares two copies of the row, and FichierEditable tests the bytes
 * of a file. The functions share no state and can be called in any order.
 */
#include "session/reports/information_etat.h"

#include "foundation/text/text_codec.h"
#include "session/reference/records_reference.h"

#include <algorithm>
#include <charconv>

namespace ardela::session {

TTypesBaseCoches TypesBaseCoches(const std::string& TypeBase)
{
    TTypesBaseCoches coches{};
    if (TypeBase.find(';') != std::string::npos) {
        // The separator on both sides makes the match exact: ";12;" does not tick type 1, because
        // ";1;" is not found in it.
        for (int type = 0; type < kNombreTypesBase; ++type) {
            coches[static_cast<std::size_t>(type)] =
                TypeBase.find(";" + std::to_string(type) + ";") != std::string::npos;
        }
        return coches;
    }
    if (TypeBase.empty()) {
        return coches;
    }
    int type = -1;
    const auto [fin, erreur] = std::from_chars(TypeBase.data(), TypeBase.data() + TypeBase.size(), type);
    // from_chars alone would accept "-1", and the negative number would then index the array; an
    // overflowing number is caught by erreur.
    const bool chiffres =
        std::all_of(TypeBase.begin(), TypeBase.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!chiffres || erreur != std::errc() || fin != TypeBase.data() + TypeBase.size()) {
        throw EInformationEtat("Le type de base \"" + TypeBase +
                               "\" de l'état n'est pas un numéro de type de base : aucun type n'est coché");
    }
    if (type < kNombreTypesBase) {
        coches[static_cast<std::size_t>(type)] = true;
    }
    return coches;
}

std::string TexteTypesBase(const TTypesBaseCoches& Coches)
{
    // Type 0 stands alone in the text: with 0 and 3 ticked the result is ";0;" and the 3 is not
    // written.
    if (Coches[0]) {
        return ";0;";
    }
    std::string texte;
    for (int type = 1; type < kNombreTypesBase; ++type) {
        if (Coches[static_cast<std::size_t>(type)]) {
            texte += ";" + std::to_string(type);
        }
    }
    return texte + ";";
}

std::vector<std::string> ColonnesModifiees(const TSQLEtats& Lu, const TSQLEtats& Saisi)
{
    std::vector<std::string> colonnes;
    const auto compare = [&](const char* nom, const auto& avant, const auto& apres) {
        if (!(avant == apres)) {
            colonnes.emplace_back(nom);
        }
    };
    compare("Nom", Lu.Nom, Saisi.Nom);
    compare("ImageIndex", Lu.ImageIndex, Saisi.ImageIndex);
    compare("ImageSelectedIndex", Lu.ImageSelectedIndex, Saisi.ImageSelectedIndex);
    compare("IsComptable", Lu.IsComptable, Saisi.IsComptable);
    compare("Desactive", Lu.Desactive, Saisi.Desactive);
    compare("Descriptif", Lu.Descriptif, Saisi.Descriptif);
    compare("Filtrage", Lu.Filtrage, Saisi.Filtrage);
    compare("ArchiveFiscale", Lu.ArchiveFiscale, Saisi.ArchiveFiscale);
    compare("TypeBase", Lu.TypeBase, Saisi.TypeBase);
    compare("Defaut", Lu.Defaut, Saisi.Defaut);
    return colonnes;
}

bool FichierEditable(const std::string& Contenu)
{
    // Where char is signed, the byte 0x8B reads as -117 and would not equal 0x8B without the cast.
    const bool gzip = Contenu.size() >= 2 && static_cast<unsigned char>(Contenu[0]) == 0x1F &&
                      static_cast<unsigned char>(Contenu[1]) == 0x8B;
    return !gzip && Contenu.find('\0') == std::string::npos && foundation::IsValidUtf8(Contenu);
}

} // namespace ardela::session
