/*
 * Drives the dialog that edits a value list kept as text: a first line holding an image name or a
 * blank, then one value per line. The fixture writes real PNG files to a temporary folder and
 * gives the dialog a file store rooted at racine. Each test loads a text with SetValue, acts on
 * the dialog, then compares its widgets and Value(). Questions go to the scripted interaction, so
 * an answer has to be queued before the action that asks.
 */
#include "ui/perso/edit_enum.h"

#include "foundation/files/disk_file_provider.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// A file store holding the image of a list under "ressources", and a file outside it.
class EditEnumTest : public ::testing::Test {
protected:
    EditEnumTest()
    {
        QImage image(52, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        // The buffer has no file name from which Qt could take a format, so PNG is given
        // explicitly.
        image.save(&tampon, "PNG");
        folder_.Write("racine/ressources/couleurs.png", octets.toStdString());
        // A valid image one level above ressources: ../secret.png is refused for its place, not
        // because the file is absent.
        folder_.Write("racine/secret.png", octets.toStdString());
        store_ = std::make_unique<foundation::TDiskFileProvider>((folder_.path() / "racine").string());
        dialogue_.SetFileProvider(store_.get());
        dialogue_.SetCheminRessources("ressources\\");
    }

    std::vector<std::string> Valeurs()
    {
        auto* liste = dialogue_.findChild<QListWidget*>("ListeValeurs");
        std::vector<std::string> valeurs;
        for (int i = 0; i < liste->count(); ++i) {
            valeurs.push_back(liste->item(i)->text().toStdString());
        }
        return valeurs;
    }
    int Choisie() { return dialogue_.findChild<QListWidget*>("ListeValeurs")->currentRow(); }
    bool Actif(const char* bouton) { return dialogue_.findChild<QPushButton*>(bouton)->isEnabled(); }

    ::ardela::testing::TempFolder folder_;
    std::unique_ptr<foundation::TDiskFileProvider> store_;
    ::ardela::testing::ScriptedInteraction interaction_;
    // Declared last, hence destroyed first, while the store whose raw pointer it was given still
    // exists.
    TEditEnum dialogue_;
};

TEST_F(EditEnumTest, AListNamingAnImageOfTheStoreShowsItAndGivesItBack)
{
    dialogue_.SetValue("couleurs.png\r\nRouge\r\nVert\r\n");
    EXPECT_FALSE(dialogue_.Picture().isNull());
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"Rouge", "Vert"}));
    // Loading selects the last value, here row 1 of two.
    EXPECT_EQ(Choisie(), 1);
    EXPECT_EQ(dialogue_.Value(), "couleurs.png\r\nRouge\r\nVert\r\n");
    EXPECT_FALSE(dialogue_.Modified());
}

TEST_F(EditEnumTest, AnImageNameThatLeavesTheResourceFolderIsRefused)
{
    for (const char* nom : {"../secret.png", "..\\secret.png", "/etc/passwd"}) {
        SCOPED_TRACE(nom);
        dialogue_.SetValue(std::string(nom) + "\r\nRouge\r\n");
        EXPECT_TRUE(dialogue_.Picture().isNull());
        ASSERT_FALSE(interaction_.Dialogs().empty());
        EXPECT_EQ(interaction_.Dialogs().back().text, std::string("Nom d'image refusé : ") + nom);
        // The refused name comes back as the blank first line, while the values are kept.
        EXPECT_EQ(dialogue_.Value(), " \r\nRouge\r\n");
    }
    // A missing image is no image, without a word.
    const std::size_t avant = interaction_.Dialogs().size();
    dialogue_.SetValue("absente.png\r\nRouge\r\n");
    EXPECT_EQ(interaction_.Dialogs().size(), avant);
    EXPECT_EQ(dialogue_.Value(), " \r\nRouge\r\n");
}

TEST_F(EditEnumTest, ValuesMoveAreAddedAndRemovedAroundTheSelectedOne)
{
    dialogue_.SetValue(" \r\nA\r\nB\r\nC\r\n");
    EXPECT_FALSE(Actif("Descendre"));
    EXPECT_TRUE(Actif("Monter"));

    // C starts selected at row 2. Each move swaps it with its neighbour and the selection follows
    // it: row 1, row 0, then row 1 again.
    dialogue_.MonterClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(Choisie(), 1);
    EXPECT_TRUE(dialogue_.Modified());
    dialogue_.MonterClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_FALSE(Actif("Monter"));
    dialogue_.DescendreClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"A", "C", "B"}));

    // The new value goes in at the selected row, 1, pushing C down, and becomes the selected one,
    // as the later removal shows.
    interaction_.QueueInput("Été");
    dialogue_.AjouterClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"A", "Été", "C", "B"}));
    EXPECT_EQ(interaction_.asked().back().text, "Saisir la valeur souhaité :");
    // An empty optional plays a cancelled input: the list keeps its four values.
    interaction_.QueueInput(std::nullopt);
    dialogue_.AjouterClick();
    EXPECT_EQ(Valeurs().size(), 4U);

    // Removing row 1 selects the row before it. Row 0 has none before it, so removing A leaves the
    // selection at 0, now on C.
    dialogue_.SupprimerClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(Choisie(), 0);
    dialogue_.SupprimerClick();
    EXPECT_EQ(Valeurs(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(Choisie(), 0);
    EXPECT_EQ(dialogue_.Value(), " \r\nC\r\nB\r\n");
}

TEST_F(EditEnumTest, ClosingAfterAChangeAsksWhetherToKeepIt)
{
    struct Cas {
        foundation::Answer reponse;
        bool ouvert;
        int resultat;
    };
    for (const Cas& cas : std::vector<Cas>{{foundation::Answer::Yes, false, QDialog::Accepted},
                                           {foundation::Answer::No, false, QDialog::Rejected},
                                           {foundation::Answer::Cancel, true, QDialog::Rejected}}) {
        dialogue_.SetValue(" \r\nA\r\nB\r\n");
        // One dialog serves the three passes, so the Accepted left by the Yes pass is cleared
        // before No is tried.
        dialogue_.setResult(QDialog::Rejected);
        dialogue_.show();
        dialogue_.MonterClick();
        interaction_.QueueAnswer(cas.reponse);
        dialogue_.close();
        EXPECT_EQ(dialogue_.isVisible(), cas.ouvert) << static_cast<int>(cas.reponse);
        EXPECT_EQ(dialogue_.result(), cas.resultat) << static_cast<int>(cas.reponse);
        EXPECT_EQ(interaction_.Dialogs().back().text, "Voulez-vous enregistrer les modifications ?");
        // After Cancel the window is still open; hide() sends no close event, so the question is
        // not asked again.
        dialogue_.hide();
    }
}

} // namespace
} // namespace ardela::ui
