// The exchange-file dialogs over a scripted person: the save under the exchange extension, the
// open dialog's check of the file's declared type, and the cancel of either.
#include "ui/exchange/import_export_abf_form.h"

#include "foundation/serialisation/component_stream.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using foundation::TArDeLaBinFile;
using foundation::TArDeLaBinFileDataType;
using foundation::TArDeLaBinFileDataTypeSet;

// The type the import tests ask for. An empty set, used further down, is no refusal of everything:
// it lets any declared type through.
constexpr TArDeLaBinFileDataTypeSet kMultiligne{TArDeLaBinFileDataType::abfMultiligne};

// Binary mode keeps line ends and control bytes as they are on disk, so two results can be
// compared byte for byte. A file that can't be opened gives an empty string, not an error.
std::string Lit(const std::filesystem::path& fichier)
{
    std::ifstream in(fichier, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Both members live as long as one test, so files written by Echange are gone before the next test
// starts. A test that needs a fresh script per case declares its own ScriptedInteraction.
class ImportExportABF : public ::testing::Test {
protected:
    // An exchange file of multi-line entries, titled.
    std::string Echange(const std::string& nom, const std::string& titre) const
    {
        // The type is never set here: a file left at its defaults passes the kMultiligne filter,
        // which the first row of the refusal table relies on.
        TArDeLaBinFile fichier;
        fichier.Header()->Title = titre;
        const std::string chemin = (dossier_.path() / nom).string();
        fichier.SaveToFile(chemin);
        return chemin;
    }

    ardela::testing::TempFolder dossier_;
    ScriptedInteraction interaction_;
};

TEST_F(ImportExportABF, TheSavedFileTakesTheExchangeExtensionWhateverTheNameTyped)
{
    // The last extension alone is replaced: "mai.2026.csv" keeps "mai.2026". A name without one
    // gains it, and one typed in capitals comes out in lower case.
    const struct {
        const char* Tape;
        const char* Ecrit;
    } cas[] = {
        {"lot.txt", "lot.ardelabf"},
        {"lot", "lot.ardelabf"},
        {"lot.ARDELABF", "lot.ardelabf"},
        {"mai.2026.csv", "mai.2026.ardelabf"},
    };
    for (const auto& c : cas) {
        TArDeLaBinFile fichier;
        // The typed name doubles as the title, so the file read back proves it was written by this
        // very case.
        fichier.Header()->Title = c.Tape;
        interaction_.QueueFile((dossier_.path() / c.Tape).string());
        ASSERT_TRUE(TImportExportABFForm::ExportArDeLaBF(fichier)) << c.Tape;
        EXPECT_FALSE(std::filesystem::exists(dossier_.path() / c.Tape) && std::string(c.Tape) != c.Ecrit)
            << c.Tape << ": nothing under the name typed";
        TArDeLaBinFile relu;
        relu.LoadFromFile((dossier_.path() / c.Ecrit).string());
        EXPECT_EQ(relu.Header()->Title, c.Tape);
        // Three cases end in the same lot.ardelabf; removing it makes each of them create its own
        // file.
        std::filesystem::remove(dossier_.path() / c.Ecrit);
    }
}

TEST_F(ImportExportABF, CancellingEitherDialogChangesNothing)
{
    const std::string existant = Echange("lot.ardelabf", "avant");
    // The target's bytes are kept before the export, so a save that went through in spite of the
    // cancel would show, the title in memory being different.
    const std::string octets = Lit(existant);
    TArDeLaBinFile fichier;
    fichier.Header()->Title = "après";
    // An empty optional is the scripted cancel of the file dialog.
    interaction_.QueueFile(std::nullopt);
    EXPECT_FALSE(TImportExportABFForm::ExportArDeLaBF(fichier));
    EXPECT_EQ(Lit(existant), octets);

    TArDeLaBinFile lu;
    lu.Header()->Title = "vierge";
    interaction_.QueueFile(std::nullopt);
    EXPECT_FALSE(TImportExportABFForm::ImportArDeLaBF(lu, kMultiligne));
    EXPECT_EQ(lu.Header()->Title, "vierge");
    // A cancel is silent: no message follows it. The used-up answers show that both dialogs were
    // really asked.
    EXPECT_TRUE(interaction_.Dialogs().empty());
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// The file refused keeps the dialog open: the next file chosen is the one loaded.
TEST_F(ImportExportABF, TheOpenDialogRefusesWhatIsNoExchangeFileOfTheExpectedType)
{
    const std::string bon = Echange("bon.ardelabf", "attendu");
    TArDeLaBinFile autreEntete;
    // The container is the right one and only its header class differs, so the refusal must come
    // from the header check and not from reading the container.
    autreEntete.SetHeader(std::make_unique<foundation::TVortanBinFileHeader>());
    const std::string sansEntete = (dossier_.path() / "sans-entete.ardelabf").string();
    autreEntete.SaveToFile(sansEntete);
    foundation::TVortanBinFile conteneur;
    const std::string autreConteneur = (dossier_.path() / "conteneur.ardelabf").string();
    conteneur.SaveToFile(autreConteneur);
    const std::string octets = Lit(bon);
    // Half of a valid file starts like a good one and breaks off later, unlike the text file,
    // which is wrong from its first byte.
    const std::string tronque =
        dossier_.Write("tronque.ardelabf", octets.substr(0, octets.size() / 2)).string();
    const std::string texte = dossier_.Write("notes.ardelabf", "Numero;Libelle\r\n1;Loyer\r\n").string();
    const std::string vide = dossier_.Write("vide.ardelabf", "").string();

    const struct {
        const char* Cas;
        std::string Fichier;
        TArDeLaBinFileDataTypeSet Filtre;
        bool Refuse;
        // Two texts are possible for a refusal: kRefus when the container could be read but its
        // header is not the expected one, and the container's own error when it could not be read.
        bool RefusDuConteneur; // told with the container's own error
    } cas[] = {
        {"an exchange file of multi-line entries", bon, kMultiligne, false, false},
        {"any type taken by an empty filter", bon, {}, false, false},
        {"a header of another class", sansEntete, kMultiligne, true, false},
        {"the same with an empty filter", sansEntete, {}, true, false},
        {"the container of another magic", autreConteneur, kMultiligne, true, true},
        {"a truncated file", tronque, kMultiligne, true, true},
        {"a text file", texte, kMultiligne, true, true},
        {"an empty file", vide, {}, true, true},
    };
    for (const auto& c : cas) {
        // A script per row keeps the queue and the list of dialogs apart, so the counts below
        // concern this row alone.
        ScriptedInteraction interaction;
        interaction.QueueFile(c.Fichier);
        if (c.Refuse) {
            // The second answer is needed because a refusal asks again. It is the good file, which
            // is why every row ends with the title "attendu".
            interaction.QueueFile(bon);
        }
        TArDeLaBinFile lu;
        ASSERT_TRUE(TImportExportABFForm::ImportArDeLaBF(lu, c.Filtre)) << c.Cas;
        EXPECT_EQ(lu.Header()->Title, "attendu") << c.Cas;
        EXPECT_TRUE(interaction.AllAnswersUsed()) << c.Cas;
        const auto dialogues = interaction.Dialogs();
        ASSERT_EQ(dialogues.size(), c.Refuse ? 1U : 0U) << c.Cas;
        if (c.Refuse) {
            EXPECT_EQ(dialogues[0].type, foundation::DialogType::Error) << c.Cas;
            // Both sides are booleans: for a header of another class the text is kRefus and !false
            // is true; for a text file the text differs and !true is false.
            EXPECT_EQ(dialogues[0].text == TImportExportABFForm::kRefus, !c.RefusDuConteneur)
                << c.Cas << ": " << dialogues[0].text;
            EXPECT_FALSE(dialogues[0].text.empty()) << c.Cas;
        }
    }
}

} // namespace
} // namespace ardela::ui
