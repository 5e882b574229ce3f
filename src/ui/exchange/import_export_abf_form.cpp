/*
 * Puts the shared file chooser in front of the reading and writing of exchange files. On import,
 * FichierAccepte is handed to the chooser as its acceptance test, so a file's header is checked
 * before the whole file is loaded. Export has no such test and just settles the extension before
 * saving. Both return false on cancel, while an exception from the save or the load goes up to the
 * caller.
 */
#include "ui/exchange/import_export_abf_form.h"

#include "foundation/messages/interaction.h"

#include <filesystem>
#include <optional>

namespace ardela::ui {

namespace {

void Refuse(const std::string& texte)
{
    foundation::Interaction().MessageDialog({texte, foundation::DialogType::Error, foundation::kButtonsOk});
}

} // namespace

bool TImportExportABFForm::FichierAccepte(const std::string& fileName,
                                          foundation::TArDeLaBinFileDataTypeSet Filter)
{
    std::unique_ptr<foundation::TArDeLaBinFileHeader> entete;
    try {
        foundation::TArDeLaBinFile lecteur;
        entete = lecteur.GetHeaderFromFile(fileName);
    } catch (const foundation::EVortanBinFileException& e) {
        // told here, the dialog stays open on the file
        Refuse(e.what());
        return false;
    }
    // the header holds a set member: the bound keeps a type beyond the set's 8 bits out
    const auto type = entete ? static_cast<unsigned>(entete->DataType) : 0U;
    // A missing header is refused even when the filter is empty. A type of 9 is refused by the
    // bound when the filter names types, but accepted when it is empty, as the type is then not
    // looked at.
    if (!entete || (!Filter.Empty() && (type > 7 || !Filter.Contains(entete->DataType)))) {
        Refuse(kRefus);
        return false;
    }
    return true;
}

bool TImportExportABFForm::ExportArDeLaBF(foundation::TArDeLaBinFile& ABinFile)
{
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Save;
    demande.filter = kFiltre;
    const std::optional<std::string> choisi = foundation::Interaction().ChooseFile(demande);
    if (!choisi || choisi->empty()) {
        return false;
    }
    // A typed "bilan" or "bilan.txt" is saved as "bilan.ardelabf".
    ABinFile.SaveToFile(std::filesystem::path(*choisi).replace_extension(kExtension).string());
    return true;
}

bool TImportExportABFForm::ImportArDeLaBF(foundation::TArDeLaBinFile& ABinFile,
                                          foundation::TArDeLaBinFileDataTypeSet Filter)
{
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Open;
    demande.filter = kFiltre;
    // Filter is captured by value, so the test keeps its own copy inside the request.
    demande.accept = [Filter](const std::string& fichier) { return FichierAccepte(fichier, Filter); };
    const std::optional<std::string> choisi = foundation::Interaction().ChooseFile(demande);
    if (!choisi || choisi->empty()) {
        return false;
    }
    ABinFile.LoadFromFile(*choisi);
    return true;
}

} // namespace ardela::ui
