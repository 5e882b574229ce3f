// Hostile backup archives for the reader: the only failures allowed are the archive's errors,
// and nothing is ever written outside the destination folder.
#include "foundation/errors/error.h"
#include "foundation/serialisation/vortan_sauvegarde.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const ardela::testing::TempFolder& Folder()
{
    static const ardela::testing::TempFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    using namespace ardela::foundation;
    const fs::path archive = Folder().path() / "archive.vortan";
    const fs::path destination = Folder().path() / "sortie";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // without a password, and with one, so that the ciphered blocks are read too
    for (const char* password : {"", "x"}) {
        TVortanSauvegarde lecteur;
        lecteur.DemandePassword = false;
        lecteur.Password = password;
        lecteur.SetFichierCompresse(archive.string());
        lecteur.SetDirectorie(destination.string());
        try {
            if (lecteur.isValideFile()) {
                lecteur.Restaure(0, nullptr);
            }
        } catch (const Error&) {
        }
    }
    for (const auto& entry : fs::directory_iterator(Folder().path())) {
        if (entry.path() != archive && entry.path() != destination) {
            __builtin_trap();
        }
    }
    fs::remove_all(destination);
    return 0;
}
