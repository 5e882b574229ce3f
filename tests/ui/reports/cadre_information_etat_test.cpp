// The editor of one row of the server's report store: what it shows of the row, what its save
// writes (only what was changed), and the files it leaves alone.
#include "ui/reports/cadre_information_etat.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_rest.h"
#include "session/reports/etats_serveur.h"
#include "testing/foundation/temp_folder.h"
#include "ui/reports/report_stores_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

const std::string kEtat = R"(<Report Name="Lettre"/>)";
// The length is given because the text holds zero bytes. Built from the bare literal, the string
// would stop at the first of them and keep 3 of its 28 bytes.
const std::string
    kCompresse("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x0B\xC9\xC8\x2C\x56\x00\xA2\x44\x85\x92"
               "\xD4\x8A\x12\x00\x00\x00\xFF\xFF",
               28);

// Each test stores a row with Etat, opens it with Editeur, and checks what was written with Relu
// and Fichier, which read the base again and not the editor's fields.
class InformationEtat : public testing::MagasinsEtats {
protected:
    data::TSQLRest& Rest() { return base_->RestBaseParametrage(); }
    // Stores a row with known values and returns its ID. The fixed description, date and
    // IsFichierInit let a test see whether a save touched a column it should have left alone.
    data::TID Etat(const std::string& typeBase, const std::string& fichier)
    {
        const auto id = Ligne("Courrier\\Essai.fr3", 0, [&](auto& l) {
            l.TypeBase = typeBase;
            l.Descriptif = "Avant";
            l.DateDerniereModifFichier = foundation::EncodeDateTime(2023, 1, 2, 3, 4, 5, 0);
            l.IsFichierInit = true;
        });
        // The file is written by a separate blob update. It is built from an iterator pair, so
        // zero bytes are kept.
        Rest().UpdateBlob(session::TSQLEtats::StaticClass(), id, "Fichier",
                          foundation::Bytes(fichier.begin(), fichier.end()));
        return id;
    }
    TCadreInformationEtat& Editeur(data::TID id, bool modifiable = true)
    {
        editeur_ = std::make_unique<TCadreInformationEtat>(nullptr, base_->ConnexionBaseParametrage());
        // The mode is set before the ID, so the editor already knows whether it may be changed
        // when it loads the row.
        editeur_->SetIsModifiable(modifiable);
        editeur_->SetIDEtat(id);
        return *editeur_;
    }
    // Returns the positions of the ticked items. The tests compare them with type numbers: ";3;7;"
    // must give positions 3 and 7.
    std::vector<int> Coches() const
    {
        std::vector<int> types;
        for (int rang = 0; rang < editeur_->CbListeEtatTypeBase->count(); ++rang) {
            if (editeur_->CbListeEtatTypeBase->item(rang)->checkState() == Qt::Checked) {
                types.push_back(rang);
            }
        }
        return types;
    }
    session::TSQLEtats Relu(data::TID id)
    {
        session::TSQLEtats etat;
        // A missing row is reported as a failure, but the function goes on and returns a default
        // record, so later checks may fail as well.
        EXPECT_TRUE(Rest().Retrieve(id, etat));
        return etat;
    }
    std::string Fichier(data::TID id)
    {
        const auto octets = Rest().RetrieveBlob(session::TSQLEtats::StaticClass(), id, "Fichier");
        return {octets.begin(), octets.end()};
    }

    std::unique_ptr<TCadreInformationEtat> editeur_;
};

TEST_F(InformationEtat, TheBaseTypesOfTheRowShowAsTicksAndAreWrittenBackOnlyWhenChanged)
{
    struct Case {
        const char* typeBase;
        std::vector<int> coches;
    };
    // The column is accepted as a bare number, as a list between semicolons, or empty.
    const Case cases[] = {{"0", {0}}, {";3;7;", {3, 7}}, {"7", {7}}, {"", {}}};
    for (const auto& c : cases) {
        const auto id = Etat(c.typeBase, kEtat);
        auto& editeur = Editeur(id);
        EXPECT_EQ(Coches(), c.coches) << c.typeBase;
        EXPECT_EQ(editeur.CbListeEtatTypeBase->item(0)->text(), QStringLiteral("0 : Toutes les bases"));
        // A save after a change writes the semicolon form, as the ";0;" below shows. A row holding
        // "7" must therefore not come back as ";7;" when no tick was touched.
        editeur.Sauvegarde();
        EXPECT_EQ(Relu(id).TypeBase, c.typeBase) << "nothing changed, nothing written";
        // The next case stores a row under the same name, so this one is removed first.
        Rest().Delete(session::TSQLEtats::StaticClass(), id);
    }
    const auto id = Etat("0", kEtat);
    auto& editeur = Editeur(id);
    editeur.CbListeEtatTypeBase->item(0)->setCheckState(Qt::Unchecked);
    editeur.Sauvegarde();
    EXPECT_EQ(Relu(id).TypeBase, ";") << "no type ticked";
    Editeur(id).Tous->click();
    // The second Editeur call replaced the first editor, and editeur now dangles. The save
    // therefore goes through editeur_.
    editeur_->Sauvegarde();
    EXPECT_EQ(Relu(id).TypeBase, ";0;");
}

TEST_F(InformationEtat, ATypeThatIsNoNumberIsToldAndKeptWhileTheOtherColumnsChange)
{
    const auto id = Etat("abc", kEtat);
    auto& editeur = Editeur(id);
    // The message must come while the row is loading. The assertion also protects the back()
    // below, which is undefined on an empty list.
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_NE(interaction_.asked().back().text.find("\"abc\""), std::string::npos)
        << interaction_.asked().back().text;
    EXPECT_TRUE(Coches().empty());
    editeur.EdDescriptif->setPlainText(QStringLiteral("Après"));
    editeur.Sauvegarde();
    const auto relu = Relu(id);
    EXPECT_EQ(relu.Descriptif, "Après");
    // "abc" can't be shown as a tick, so the list is empty. Writing that empty list back would
    // give ";" and lose the value.
    EXPECT_EQ(relu.TypeBase, "abc");
    EXPECT_EQ(relu.DateDerniereModifFichier, foundation::EncodeDateTime(2023, 1, 2, 3, 4, 5, 0))
        << "the file was not written";
    EXPECT_EQ(Fichier(id), kEtat);
}

TEST_F(InformationEtat, ACompressedTemplateIsNeverTurnedIntoLines)
{
    const auto id = Etat("0", kCompresse);
    auto& editeur = Editeur(id);
    EXPECT_TRUE(editeur.cxRichEdit1->isReadOnly());
    // The box shows a notice in place of the bytes. The save below must not take that notice for
    // the template's text.
    EXPECT_TRUE(editeur.cxRichEdit1->toPlainText().contains(QStringLiteral("compressé")));
    editeur.EdFiltrage->setPlainText(QStringLiteral("Par exercice"));
    editeur.Sauvegarde();
    EXPECT_EQ(Fichier(id), kCompresse) << "byte for byte";
    EXPECT_EQ(Relu(id).Filtrage, "Par exercice");
}

TEST_F(InformationEtat, AnEditedTextReplacesTheFileWithItsDateAndTheOtherColumnsStay)
{
    const auto id = Etat("0", kEtat);
    auto& editeur = Editeur(id);
    EXPECT_EQ(editeur.cxRichEdit1->toPlainText().toStdString(), kEtat);
    EXPECT_TRUE(
        editeur.Label8->text().startsWith(QStringLiteral("Temps de chargement depuis le serveur : ")));
    const std::string nouveau = R"(<Report Name="Lettre aux familles"/>)";
    editeur.cxRichEdit1->setPlainText(QString::fromStdString(nouveau));
    // setPlainText loads a text without marking the document as modified. The flag is set by hand
    // to stand for a typed change.
    editeur.cxRichEdit1->document()->setModified(true);
    editeur.Sauvegarde();
    EXPECT_EQ(Fichier(id), nouveau);
    const auto relu = Relu(id);
    // Only a difference from the date stored by Etat is checked, since the new value isn't known
    // in advance.
    EXPECT_NE(relu.DateDerniereModifFichier, foundation::EncodeDateTime(2023, 1, 2, 3, 4, 5, 0));
    EXPECT_TRUE(relu.IsFichierInit);
    EXPECT_EQ(relu.Descriptif, "Avant");
    EXPECT_EQ(relu.TypeBase, "0");
}

TEST_F(InformationEtat, TheFullNameIsShownButNeverWrittenFromHere)
{
    const auto id = Etat("0", kEtat);
    auto& editeur = Editeur(id);
    EXPECT_EQ(editeur.EdNom->text(), QStringLiteral("Courrier\\Essai.fr3"));
    EXPECT_TRUE(editeur.EdNom->isReadOnly());
    // even a name set by other means stays out of the row, which the tree places by its name
    editeur.EdNom->setText(QStringLiteral("Ailleurs\\Essai.fr3"));
    editeur.EdDescriptif->setPlainText(QStringLiteral("Après"));
    editeur.Sauvegarde();
    const auto relu = Relu(id);
    EXPECT_EQ(relu.Nom, "Courrier\\Essai.fr3");
    EXPECT_EQ(relu.Descriptif, "Après");
}

TEST_F(InformationEtat, OnlyAReadableTemplateReplacesTheFileAndAMissingRowIsTold)
{
    const auto id = Etat("0", kEtat);
    const ardela::testing::TempFolder dossier;
    // Writes a file in the temporary folder and returns its path. The stream is closed at the end
    // of its statement, so the file can be resized or read at once.
    const auto disque = [&](const char* nom, const std::string& contenu) {
        const auto chemin = dossier.path() / nom;
        std::ofstream(chemin, std::ios::binary) << contenu;
        return chemin.string();
    };
    const std::string gros = disque("gros.fr3", kEtat);
    // The file grows to 67,108,865 bytes, one more than 64 MiB. It starts with a valid template,
    // so the refusal doesn't come from a wrong beginning.
    std::filesystem::resize_file(gros, (64U << 20U) + 1U);
    struct Case {
        const char* what;
        std::string fichier;
    };
    const Case charges[] = {
        {"no report", disque("texte.fr3", "Bonjour")},
        {"over 64 MiB", gros},
        {"a folder", dossier.path().string()},
        {"missing", (dossier.path() / "absent.fr3").string()},
    };
    auto& editeur = Editeur(id);
    for (const auto& c : charges) {
        interaction_.QueueFile(c.fichier);
        EXPECT_THROW(editeur.ActionLoadToBDDExecute(), foundation::Error) << c.what;
        EXPECT_EQ(Fichier(id), kEtat) << c.what;
    }
    // a typed text that is no report changes neither the file nor the other columns
    editeur.cxRichEdit1->setPlainText(QStringLiteral("<Report Name=\"Lettre\""));
    editeur.cxRichEdit1->document()->setModified(true);
    editeur.EdDescriptif->setPlainText(QStringLiteral("Après"));
    EXPECT_THROW(editeur.Sauvegarde(), foundation::Error);
    EXPECT_EQ(Fichier(id), kEtat);
    EXPECT_EQ(Relu(id).Descriptif, "Avant");
    // a file for a row that went meanwhile is not reported as stored
    EXPECT_THROW(session::UpdateFileContent(Rest(), kEtat, id + 1000), foundation::Error);
}

TEST_F(InformationEtat, OutsideDeveloperModeNothingIsWrittenAndAMissingRowOpensNothing)
{
    const auto id = Etat("0", kEtat);
    auto& editeur = Editeur(id, false);
    EXPECT_FALSE(editeur.Button1->isEnabled());
    EXPECT_FALSE(editeur.EdNom->isEnabled());
    EXPECT_TRUE(editeur.cxRichEdit1->isReadOnly());
    editeur.EdDescriptif->setPlainText(QStringLiteral("Après"));
    // In this mode the save returns without an error and without writing, although a field was
    // changed by code.
    editeur.Sauvegarde();
    EXPECT_EQ(Relu(id).Descriptif, "Avant");
    TCadreInformationEtat autre(nullptr, base_->ConnexionBaseParametrage());
    EXPECT_THROW(autre.SetIDEtat(id + 1000), foundation::Error);
    // After the failed load the editor is left with no current report, not with the ID it was
    // given.
    EXPECT_EQ(autre.NomEtat(), "Pas d'état courant");
}

TEST_F(InformationEtat, TheImagesAndTheDefaultKindAreTheFormsOwn)
{
    const auto id = Etat("0", kEtat);
    auto& editeur = Editeur(id);
    // An image choice goes to the image button clicked last. None has been clicked, so 38 is
    // ignored and the field keeps 41.
    editeur.ChoisitImage(38);
    EXPECT_EQ(editeur.EDImageIndex->text(), QStringLiteral("41")) << "no button chosen yet";
    editeur.EDImageSelectedIndex->click();
    // The click opens the image menu. It is closed here and the choice is made by calling
    // ChoisitImage, which now changes the selected image only.
    editeur.PopupMenuImages->close();
    editeur.ChoisitImage(39);
    // The kind is stored as the button's ID in the group, so choosing button 17 must give Defaut
    // 17.
    editeur.RG_ETATDefaut->button(17)->setChecked(true);
    editeur.Sauvegarde();
    const auto relu = Relu(id);
    EXPECT_EQ(relu.ImageIndex, 41);
    EXPECT_EQ(relu.ImageSelectedIndex, 39);
    EXPECT_EQ(relu.Defaut, 17);
}

} // namespace
} // namespace ardela::ui
