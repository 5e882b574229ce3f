#pragma once

#include "foundation/serialisation/ardela_bin_file.h"

#include <string>

namespace ardela::ui {

// The two file dialogs every exchange file goes through: saving one under its extension, and
// opening one whose declared data type the caller expects.
class TImportExportABFForm {
public:
    static constexpr const char* kFiltre = "Fichier d'échange ArDeLa|*.ardelabf";
    static constexpr const char* kExtension = ".ardelabf";
    static constexpr const char* kRefus = "Le fichier sélectionné ne correspond pas au format attendu.";

    // Asks where to save and writes the file there under the exchange extension, whatever the
    // name typed; false, nothing written, when the person cancels.
    static bool ExportArDeLaBF(foundation::TArDeLaBinFile& ABinFile);
    // Asks for a file, refusing (the dialog staying open) those not of a type in Filter, an empty
    // set taking any; the chosen file is loaded whole. False, ABinFile unchanged, on cancel.
    static bool ImportArDeLaBF(foundation::TArDeLaBinFile& ABinFile,
                               foundation::TArDeLaBinFileDataTypeSet Filter);

    // The open dialog's check: the file has an exchange header of a type in Filter. A refused
    // file is told to the person, a file that is no exchange file with the container's error.
    static bool FichierAccepte(const std::string& fileName, foundation::TArDeLaBinFileDataTypeSet Filter);
};

} // namespace ardela::ui
