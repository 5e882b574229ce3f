/*
 * Walks the wizard that sets one field over a whole table: choice of the table, of the field, of
 * the source of the value, then a summary from which the operation runs. Suivant moves forward
 * only when the current page has its choice; otherwise the page stays and an error dialog says
 * what is missing. Faire returns the number of records changed, or nothing when it fails. The
 * tests compare that result with the stored persons, the dialogs and the audit trail.
 */
#include "ui/data/dialog_reinit_champ.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::ui {
namespace {

using foundation::DialogType;

// A local member base with two persons and user fields of a type the wizard sets and of one
// it does not.
class DialogReinitChampTest : public ::testing::Test {
protected:
    // Order matters here: the model before the connection, the connection before the audit trail,
    // and the field descriptions before a wizard is built that lists them.
    DialogReinitChampTest()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
        connection_->Model = data::CreateModelArdela("test");
        connection_->Connect();
        piste_ = std::make_unique<data::TPisteAudit>(Rest(), signer_, "rose", 2024);
        for (const auto& [name, label, type] : {std::tuple{"fp_revue", "Revue", data::TFieldType::ftString},
                                                std::tuple{"fp_zone", "Notes", data::TFieldType::ftBlob}}) {
            data::TSQLTableFormat format;
            format.NomTable = "Personne";
            format.FieldName = name;
            format.DisplayLabel = label;
            format.DataType = static_cast<int>(type);
            Rest().Add(format);
        }
        // One person has the field filled and the other has it empty, so the option that spares
        // filled fields must change exactly one of the two.
        for (const auto& [nom, revue] : {std::pair{"Paul", "non"}, std::pair{"Anne", ""}}) {
            data::TSQLPersonne personne;
            personne.Nom = nom;
            personne.Data.Document() = nlohmann::json{{"fp_revue", revue}};
            ids_.push_back(Rest().Add(personne));
        }
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }
    // Selects the first entry starting with the given text. When none matches it records a failure
    // and leaves the selection alone, so the test goes on with the previous choice.
    static void Choisit(QListWidget& liste, const QString& debut)
    {
        for (int row = 0; row < liste.count(); ++row) {
            if (liste.item(row)->text().startsWith(debut)) {
                liste.setCurrentRow(row);
                return;
            }
        }
        ADD_FAILURE() << debut.toStdString();
    }
    // Reads the person again from the database. The default "?" tells a field that is absent from
    // one that is present but empty.
    std::string Revue(data::TID id)
    {
        data::TSQLPersonne personne;
        EXPECT_TRUE(Rest().Retrieve(id, personne));
        return personne.PersoGetAsString("fp_revue", "?");
    }
    // Looks only at the latest dialog and gives an empty text unless it is an error. An earlier
    // error stays the latest until another dialog appears, so moving on successfully does not
    // clear it.
    std::string LastError() const
    {
        const auto dialogs = interaction_.Dialogs();
        return dialogs.empty() || dialogs.back().type != DialogType::Error ? std::string()
                                                                           : dialogs.back().text;
    }

    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    data::THmacSignatureService signer_{"clé"};
    std::unique_ptr<data::TQDConnection> connection_;
    std::unique_ptr<data::TPisteAudit> piste_;
    std::vector<data::TID> ids_;
};

TEST_F(DialogReinitChampTest, EachPageRefusesToBeLeftWithoutItsChoiceThenTheOperationRuns)
{
    TDialogReinitChamp dialog(nullptr, Rest(), &Rest(), *piste_);
    dialog.show();
    // Nothing is selected yet, so the wizard must remain on its first page.
    dialog.Suivant();
    EXPECT_EQ(dialog.Page(), 0);
    EXPECT_EQ(LastError(), "Vous devez sélectionner dans la liste la table à modifier");

    // The first table is the persons, as the summary confirms later; families are then the other
    // table to copy from.
    dialog.ListeTables->setCurrentRow(0);
    dialog.Suivant();
    ASSERT_EQ(dialog.Page(), 1);
    EXPECT_EQ(dialog.TableRecopie(), "Famille");
    EXPECT_EQ(dialog.ChoixAutre->text().toStdString(),
              "Recopier le contenu d'un champ de la table \"Famille\"");
    dialog.Suivant();
    EXPECT_EQ(dialog.Page(), 1);
    EXPECT_EQ(LastError(), "Vous devez sélectionner dans la liste le champ à modifier");

    Choisit(*dialog.ListeChamps, QStringLiteral("Notes (fp_zone)"));
    dialog.Suivant();
    EXPECT_EQ(dialog.Page(), 1) << "a text zone cannot be set";
    EXPECT_NE(LastError().find("n'est pas géré correctement. Contacter l'assistance."), std::string::npos)
        << LastError();

    Choisit(*dialog.ListeChamps, QStringLiteral("Revue (fp_revue)"));
    dialog.Suivant();
    ASSERT_EQ(dialog.Page(), 2);
    // The editor offered follows the type of the chosen field: text here, a number for the field
    // of the other test.
    EXPECT_TRUE(dialog.ValeurTexte->isVisible());
    EXPECT_FALSE(dialog.ValeurNombre->isVisible());
    // Copying from the same table needs a source field, and none is selected yet.
    dialog.ChoixMeme->setChecked(true);
    dialog.Suivant();
    EXPECT_EQ(dialog.Page(), 2);
    EXPECT_EQ(LastError(), "Vous devez sélectionner dans la liste le champ à recopier");

    dialog.ChoixValeur->setChecked(true);
    // Typed after choosing the fixed value, and with real keys, which need the dialog to be shown.
    QTest::keyClicks(dialog.ValeurTexte, QStringLiteral("oui"));
    dialog.SaufRempli->setChecked(true);
    dialog.Suivant();
    ASSERT_EQ(dialog.Page(), 3);
    EXPECT_FALSE(dialog.BtTerminer->isVisible());
    EXPECT_EQ(dialog.Resume(),
              (std::vector<std::string>{"Pour chaque enregistrement de la table personne",
                                        "  vous allez initialiser le champ Revue (fp_revue)",
                                        "  avec la valeur 'oui'", "   SAUF s'il contient déjà une valeur"}));

    // Only Anne's empty field is set; Paul's "non" is spared.
    EXPECT_EQ(dialog.Faire(), std::optional<std::size_t>(1));
    EXPECT_TRUE(dialog.BtTerminer->isVisible());
    EXPECT_EQ(Revue(ids_[0]), "non") << "a filled field is left";
    EXPECT_EQ(Revue(ids_[1]), "oui");
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
    // The operation is recorded once as a whole. Adding the persons in the constructor left no
    // record, since they went straight through the REST client.
    EXPECT_EQ(Rest().RetrieveList(data::TSQLPisteAudit::StaticClass(), {}, {}).size(), 1u);
}

TEST_F(DialogReinitChampTest, ANumberCopiedFromATextThatDoesNotReadIsShownInTheSystemsWords)
{
    // This dialog is not shown, which is why the number editor is tested with isVisibleTo:
    // isVisible would be false whatever the page does.
    TDialogReinitChamp dialog(nullptr, Rest(), &Rest(), *piste_);
    dialog.ListeTables->setCurrentRow(0);
    dialog.Suivant();
    Choisit(*dialog.ListeChamps, QStringLiteral("Sexe (Sexe)"));
    dialog.Suivant();
    ASSERT_EQ(dialog.Page(), 2);
    EXPECT_TRUE(dialog.ValeurNombre->isVisibleTo(&dialog));
    dialog.ChoixMeme->setChecked(true);
    // A text field as the source of a number: the wizard accepts the choice, and the failure comes
    // only when the values are read.
    Choisit(*dialog.ListeRecopieMeme, QStringLiteral("Nom (Nom)"));
    dialog.Suivant();
    ASSERT_EQ(dialog.Page(), 3);
    EXPECT_EQ(dialog.Resume()[2], "  avec la valeur du champ Nom (Nom) de la table personne");
    // An empty result means failure, as distinct from zero, which would mean that no record needed
    // changing.
    EXPECT_EQ(dialog.Faire(), std::nullopt) << "a name is no number";
    // A position of 0 means that the message starts with these words; the text after the line
    // break varies with the cause.
    EXPECT_EQ(LastError().rfind("Probléme lors de l'initialisation\r", 0), 0u) << LastError();
    EXPECT_NE(
        LastError().find("\rContactez l'assistance en indiquant ce message et ce que vous vouliez faire"),
        std::string::npos);
}

} // namespace
} // namespace ardela::ui
