/*
 * Adds named values to a stored grid layout as a section of its text, and reads them back. Writing
 * checks the layout before and after the change and raises on trouble; reading gives an empty list
 * instead when the text cannot be used.
 */
#include "ui/widgets/grid_view_properties.h"

#include "foundation/errors/error.h"
#include "foundation/serialisation/bloque_file.h"
#include "ui/widgets/grid_layout_store.h"

#include <optional>

namespace ardela::ui {

namespace {

constexpr const char* kSectionVue = "ProprietesVue";

} // namespace

std::string AvecProprietesVue(const std::string& Stream, const TProprietesVue& proprietes)
{
    const std::optional<TGridLayout> avant = ReadGridLayout(Stream);
    if (!avant) {
        return Stream;
    }
    foundation::TBloqueFile fichier;
    fichier.SetText(Stream);
    // The old section goes first, so names absent from proprietes do not survive from an earlier
    // save.
    fichier.EraseSection(kSectionVue);
    for (const auto& [nom, valeur] : proprietes) {
        // a line break would write another key of the layout
        if (valeur.find_first_of("\r\n") != std::string::npos) {
            throw EGridLayout("Référence d'état invalide pour " + nom);
        }
        fichier.WriteString(kSectionVue, nom, valeur);
    }
    // the layout must come out of the rewriting as it went in
    std::string texte = fichier.Text();
    // The rewritten text is read again and must give the same number of columns and the same
    // filter before it is returned.
    const std::optional<TGridLayout> apres = ReadGridLayout(texte);
    if (!apres || apres->Columns.size() != avant->Columns.size() || apres->Filter != avant->Filter) {
        throw EGridLayout(
            "Disposition de la grille illisible : les références d'état ne peuvent pas y être gardées");
    }
    return texte;
}

TProprietesVue LitProprietesVue(const std::string& Stream, const std::vector<std::string>& noms)
{
    foundation::TBloqueFile fichier;
    if (DetectGridLayout(Stream) != TGridLayoutKind::Project) {
        return {};
    }
    try {
        fichier.SetText(Stream);
    } catch (const foundation::Error&) {
        return {};
    }
    TProprietesVue lues;
    for (const std::string& nom : noms) {
        // Testing for existence tells a value stored empty, which is returned, from a name that
        // was not stored.
        if (fichier.ValueExists(kSectionVue, nom)) {
            lues.emplace_back(nom, fichier.ReadString(kSectionVue, nom, ""));
        }
    }
    return lues;
}

} // namespace ardela::ui
