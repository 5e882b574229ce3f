// The value list of a drop-down user field comes from the base: its lines read back the same once
// written, and the image it names is looked for inside the resource folder of the file store or
// refused. The field's label, typed by a person, always gives a plain internal name.
#include "foundation/files/disk_file_provider.h"
#include "testing/foundation/temp_folder.h"
#include "ui/perso/perso_definitions.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const ardela::testing::TempFolder& Folder()
{
    static const ardela::testing::TempFolder folder;
    static const bool rempli = [] {
        folder.Write("racine/ressources/logo.png", "png");
        folder.Write("racine/secret.png", "png");
        return true;
    }();
    (void)rempli;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::ui;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const TListeValeurs liste = LitListeValeurs(text);
    const TListeValeurs relue = LitListeValeurs(EcritListeValeurs(liste));
    if (relue.Image != liste.Image || relue.Valeurs != liste.Valeurs) {
        __builtin_trap();
    }

    ardela::foundation::TDiskFileProvider store((Folder().path() / "racine").string());
    const std::string ressources = store.ExpandFileName("ressources/");
    try {
        const auto chemin = CheminImageListe(store, "ressources\\", liste.Image);
        if (chemin && chemin->rfind(ressources, 0) != 0) {
            __builtin_trap();
        }
    } catch (const EPersoImage&) {
    }

    const std::string nom = NomChampInterne(text);
    if (nom.size() > 28 || nom.rfind("fp_", 0) != 0 ||
        nom.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
