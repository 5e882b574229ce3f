/*
 * Checks the panels that show a person's user-defined fields: which editor a stored definition
 * produces, where it is laid out, and how design mode writes moved positions back. A test first
 * stores definitions with Ajoute, then calls Charge, which builds the TEnsemble_CadreGestionChamp
 * on the same store and binds its editors to the in-memory row, so the definitions have to be in
 * the base before Charge runs. The widgets are then found by object name and driven with synthetic
 * mouse and key events. Results are read from the widgets, from personne_, or from the base
 * through Lue. Dialogs raised on the way are collected by interaction_, which also hands out the
 * answers queued for them.
 */
#include "ui/perso/cadre_gestion_champ.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using data::TFieldType;
using data::TSQLTableFormat;
using foundation::Value;

// A member base with user-field definitions of the table "personne", and a memory dataset
// whose "fp_" fields stand for the person's user fields.
class CadreGestionChampTest : public ::testing::Test {
protected:
    // rest_ opens its file inside folder_, which works because folder_ is declared first and so
    // already exists when this initialiser runs.
    CadreGestionChampTest()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        // The tables must exist before Ajoute can store a definition.
        rest_.CreateMissingTables();
        personne_.AddFieldDef("ID", TFieldType::ftInteger);
        for (const auto& [nom, type] :
             std::vector<std::pair<std::string, TFieldType>>{{"fp_texte", TFieldType::ftString},
                                                             {"fp_liste", TFieldType::ftString},
                                                             {"fp_entier", TFieldType::ftInteger},
                                                             {"fp_decimal", TFieldType::ftFloat},
                                                             {"fp_montant", TFieldType::ftCurrency},
                                                             {"fp_coche", TFieldType::ftBoolean},
                                                             {"fp_date", TFieldType::ftDateTime},
                                                             {"fp_zone", TFieldType::ftMemo},
                                                             {"fp_titre", TFieldType::ftFixedChar},
                                                             {"fp_autre", TFieldType::ftString}}) {
            personne_.AddFieldDef(nom, type);
        }
        // Leaves one posted row as the current one, with the user fields unset and the dataset in
        // browse state. Tests rely on that state to tell whether an editor or a drag has touched
        // the row.
        personne_.Open();
        personne_.Append();
        personne_.SetFieldValue("ID", 1);
        personne_.Post();
    }

    // Stores one definition and returns its ID, which a later definition can put in ActifIfCheck
    // to name its controlling field. The optional regle runs after the defaults are set, so it can
    // override any of them.
    data::TID Ajoute(const std::string& field, const std::string& label, TFieldType type,
                     const std::function<void(TSQLTableFormat&)>& regle = {})
    {
        TSQLTableFormat definition;
        // Stored with a capital while Charge asks for "personne": the definitions are found
        // whatever the case of the table name.
        definition.NomTable = "Personne";
        definition.FieldName = field;
        definition.DisplayLabel = label;
        definition.DataType = static_cast<std::int32_t>(type);
        // With 255 the field is shown; clearing the lowest bit (254) is enough to hide it, as
        // FieldsThatMayNotBeShownAreLeftOut checks.
        definition.Droit = 255;
        if (regle) {
            regle(definition);
        }
        return rest_.Add(definition);
    }

    // Reads the row back from the base instead of looking at the panel, so it proves what was
    // really written. A failed read is recorded as a test failure and yields a default definition.
    TSQLTableFormat Lue(data::TID id)
    {
        TSQLTableFormat definition;
        EXPECT_TRUE(rest_.Retrieve(id, definition));
        return definition;
    }

    // The caller owns the result and lets it go before the fixture's members are destroyed, since
    // it works on pages_, personne_ and rest_. An empty droit means that no rights check stands in
    // the way of design mode.
    std::unique_ptr<TEnsemble_CadreGestionChamp> Charge(bool autoriseCompta = true,
                                                        std::function<bool()> droit = {})
    {
        auto ensemble = std::make_unique<TEnsemble_CadreGestionChamp>(
            pages_, nullptr, "Informations spécifiques", 1, "personne", rest_);
        ensemble->ChargeChamp(&personne_, autoriseCompta, std::move(droit), true);
        return ensemble;
    }

    // The search goes through nested widgets, so it also reaches editors on inner group tabs. With
    // the default QWidget any editor class matches; with a precise class the result is null when
    // the editor is of another kind.
    template <class T = QWidget>
    T* Editeur(const std::string& field)
    {
        return pages_.findChild<T*>(QString::fromStdString("DataPersonne" + field));
    }
    QLabel* Label(const std::string& field)
    {
        return pages_.findChild<QLabel*>(QString::fromStdString("LabelPersonne" + field));
    }

    ::ardela::testing::TempFolder folder_;
    // Declaration order matters here: members are destroyed in reverse, so the page control goes
    // before the dataset and the base, and the base is closed before its folder is removed.
    data::TSQLRestLocal rest_;
    data::TQDMemoryTable personne_;
    QTabWidget pages_;
    ::ardela::testing::ScriptedInteraction interaction_;
};

// Delivers one mouse event straight to the widget, before returning, so the caller can check the
// effect on the next line. The global position is computed from where the widget stands at that
// moment.
void Souris(QWidget& cible, QEvent::Type type, QPoint point, Qt::MouseButtons boutons,
            Qt::KeyboardModifiers touches = {})
{
    // Qt reports no causing button for a move; the buttons held down travel separately in boutons.
    // A drag handler therefore sees the left button in buttons() during the move, and no button at
    // all on release.
    const Qt::MouseButton bouton = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), QPointF(cible.mapToGlobal(point)), bouton, boutons, touches);
    QApplication::sendEvent(&cible, &event);
}

// Presses inside the control, moves by `ecart` and releases.
void Glisse(QWidget& cible, QPoint depart, QPoint ecart, Qt::KeyboardModifiers touches = {})
{
    // A move without a button comes first, as a real pointer has to arrive over the control before
    // it can press.
    Souris(cible, QEvent::MouseMove, depart, Qt::NoButton, touches);
    Souris(cible, QEvent::MouseButtonPress, depart, Qt::LeftButton, touches);
    Souris(cible, QEvent::MouseMove, depart + ecart, Qt::LeftButton, touches);
    // The widget may already have moved when this release is sent. Its local point is the same as
    // that of the move, and the expected geometries count ecart once, so the release must not
    // shift the widget a second time.
    Souris(cible, QEvent::MouseButtonRelease, depart + ecart, Qt::NoButton, touches);
}

TEST_F(CadreGestionChampTest, EditorsFollowTheTypeOfTheirDefinition)
{
    Ajoute("fp_texte", "Texte", TFieldType::ftString);
    // The value list turns a plain string field into a combo box. Its first line is a single
    // space, which counts as an item of its own.
    Ajoute("fp_liste", "Liste", TFieldType::ftString, [](auto& d) { d.Memo = " \r\nA\r\nB"; });
    Ajoute("fp_entier", "Entier", TFieldType::ftInteger);
    Ajoute("fp_decimal", "Décimal", TFieldType::ftFloat);
    Ajoute("fp_montant", "Montant", TFieldType::ftCurrency);
    Ajoute("fp_coche", "Coche", TFieldType::ftBoolean);
    Ajoute("fp_date", "Date", TFieldType::ftDateTime);
    Ajoute("fp_zone", "Zone", TFieldType::ftMemo);
    Ajoute("fp_titre", "Titre", TFieldType::ftFixedChar);
    // A memo that carries a value list gets no editor, just its label, unlike fp_zone, which has
    // the same type without a list.
    Ajoute("fp_autre", "Zone avec liste", TFieldType::ftMemo, [](auto& d) { d.Memo = " \r\nA"; });
    const auto ensemble = Charge();

    struct Cas {
        const char* field;
        const char* classe; // none: the label alone
        QSize taille;
        const char* format;
    };
    for (const Cas& cas :
         std::vector<Cas>{{"fp_texte", "ardela::ui::DBLineEdit", {150, 21}, nullptr},
                          {"fp_liste", "ardela::ui::TMDBComboBox", {150, 21}, nullptr},
                          {"fp_entier", "ardela::ui::TDBCurrencyCalcEdit", {150, 21}, "0"},
                          {"fp_decimal", "ardela::ui::TDBCurrencyCalcEdit", {150, 21}, "0.0"},
                          {"fp_coche", "ardela::ui::DBCheckBox", {15, 21}, nullptr},
                          {"fp_date", "ardela::ui::DBDateEdit", {150, 21}, nullptr},
                          {"fp_zone", "ardela::ui::DBMemo", {250, 63}, nullptr},
                          {"fp_titre", nullptr, {}, nullptr},
                          {"fp_autre", nullptr, {}, nullptr}}) {
        // An ASSERT in the loop leaves the whole test, so the trace names the field that stopped
        // it.
        SCOPED_TRACE(cas.field);
        ASSERT_NE(Label(cas.field), nullptr);
        QWidget* editeur = Editeur(cas.field);
        if (cas.classe == nullptr) {
            EXPECT_EQ(editeur, nullptr);
            continue;
        }
        ASSERT_NE(editeur, nullptr);
        // The meta-object gives the name with its namespace, hence the full names in the table.
        EXPECT_STREQ(editeur->metaObject()->className(), cas.classe);
        EXPECT_EQ(editeur->size(), cas.taille);
        if (cas.format != nullptr) {
            // The cast relies on the table: format is filled in just for the two rows whose class
            // is TDBCurrencyCalcEdit.
            EXPECT_EQ(static_cast<TDBCurrencyCalcEdit*>(editeur)->DisplayFormat(), cas.format);
        }
    }
    EXPECT_TRUE(Label("fp_titre")->font().bold());
    // The list's items are its stored lines, the blank first line included.
    auto* liste = Editeur<TMDBComboBox>("fp_liste");
    ASSERT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->itemText(0), " ");
    // The row has no value yet, which is shown as no selection and not as the blank item at index
    // 0.
    EXPECT_EQ(liste->currentIndex(), -1);
}

TEST_F(CadreGestionChampTest, UnplacedFieldsGoLineAfterLineAndStoredSizesAreAtLeastTen)
{
    Ajoute("fp_texte", "Texte", TFieldType::ftString);
    Ajoute("fp_titre", "Titre", TFieldType::ftFixedChar);
    Ajoute("fp_zone", "Zone", TFieldType::ftMemo);
    Ajoute("fp_coche", "Coche", TFieldType::ftBoolean);
    // The one element with a stored place. Its editor is 4 wide and its label 3 high, both under
    // the minimum of 10, and label and editor start at different heights (42 and 40).
    Ajoute("fp_entier", "Placé", TFieldType::ftInteger, [](auto& d) {
        d.PositionInitialiser = true;
        d.LeftObjet = 300;
        d.TopObjet = 40;
        d.WidthObjet = 4;
        d.HeightObjet = 20;
        d.LeftLabel = 5;
        d.TopLabel = 42;
        d.WidthLabel = 80;
        d.HeightLabel = 3;
    });
    const auto ensemble = Charge();

    // The stored element starts at 42 at the lowest and is 20 high: the free lines start at 72.
    EXPECT_EQ(Editeur("fp_entier")->geometry(), QRect(300, 40, 10, 20));
    EXPECT_EQ(Label("fp_entier")->geometry(), QRect(5, 42, 80, 10));
    // 42 + 20 + 10 of spacing gives 72. Fields without a stored place go under the placed ones,
    // even when their definitions were stored earlier.
    EXPECT_EQ(Label("fp_texte")->geometry(), QRect(10, 72, 200, 17));
    EXPECT_EQ(Editeur("fp_texte")->geometry(), QRect(220, 72, 150, 21));
    // A title takes no line of its own.
    EXPECT_EQ(Label("fp_titre")->pos(), QPoint(10, 103));
    EXPECT_EQ(Editeur("fp_zone")->geometry(), QRect(220, 103, 250, 63));
    // The memo is 63 high: 103 + 63 + 10 = 176.
    EXPECT_EQ(Editeur("fp_coche")->geometry(), QRect(220, 176, 15, 21));
}

TEST_F(CadreGestionChampTest, FieldsThatMayNotBeShownAreLeftOut)
{
    // This field alone meets every condition. Each of the others breaks a single one, so a label
    // that appears by mistake points to the rule that failed.
    Ajoute("fp_texte", "Montré", TFieldType::ftString);
    Ajoute("fp_entier", "Sans droit", TFieldType::ftInteger, [](auto& d) { d.Droit = 254; });
    Ajoute("fp_decimal", "", TFieldType::ftFloat);
    Ajoute("fp_absent", "Absent du jeu", TFieldType::ftString);
    // Left out because Charge(false) below withholds the accounting fields.
    Ajoute("fp_montant", "Comptable", TFieldType::ftCurrency, [](auto& d) { d.Comptable = true; });
    Ajoute("fp_coche", "Blob", TFieldType::ftBlob);
    Ajoute("Numero", "Numéro", TFieldType::ftInteger);
    // Numero is put in the dataset as well, so its absence there cannot be what hides it: a field
    // whose name lacks the "fp_" prefix is not taken for a user field.
    personne_.AddFieldDef("Numero", TFieldType::ftInteger);
    const auto ensemble = Charge(false);

    ASSERT_EQ(ensemble->Cadres().size(), 1U);
    // One panel remains with one object, which also shows that the refused definitions are not
    // counted.
    EXPECT_EQ(ensemble->Cadres().front()->NbObjets(), 1);
    EXPECT_NE(Editeur("fp_texte"), nullptr);
    for (const char* field : {"fp_entier", "fp_decimal", "fp_absent", "fp_montant", "fp_coche", "Numero"}) {
        EXPECT_EQ(Label(field), nullptr) << field;
    }
}

TEST_F(CadreGestionChampTest, GroupsGetATabEachAndATableWithoutFieldSaysHowToMakeThem)
{
    {
        // With no definition stored there is still one panel, and it carries the help text. The
        // requested index 1 lies beyond the empty page control, yet the tab is added, at 0.
        const auto vide = Charge();
        ASSERT_EQ(pages_.count(), 1);
        EXPECT_EQ(pages_.tabText(0).toStdString(), "Informations spécifiques");
        const QString texte = vide->Cadres().front()->InfoVide->toPlainText();
        EXPECT_TRUE(texte.startsWith(QString::fromUtf8("Cette base ne comprend pas de champ personnalisé,")));
        EXPECT_TRUE(texte.contains(
            QString::fromUtf8("«Administration\\Table\\Gestion champs tables Personne et Famille»,")));
    }
    // Leaving the block destroyed the ensemble, and its tab went with it.
    EXPECT_EQ(pages_.count(), 0);

    // The group names alternate Revue, Famille, Revue: the tabs follow the order in which a name
    // first appears, and the third field joins the first group.
    Ajoute("fp_texte", "Texte", TFieldType::ftString, [](auto& d) { d.Ergo = "Revue"; });
    Ajoute("fp_entier", "Entier", TFieldType::ftInteger, [](auto& d) { d.Ergo = "Famille"; });
    Ajoute("fp_coche", "Coche", TFieldType::ftBoolean, [](auto& d) { d.Ergo = "Revue"; });
    pages_.addTab(new QWidget, "Identité");
    const auto ensemble = Charge();
    ASSERT_EQ(pages_.count(), 2);
    // The existing tab keeps index 0 and the panels take the requested index 1. The groups do not
    // become outer tabs; they sit in an inner page control under that single one.
    EXPECT_EQ(pages_.tabText(1).toStdString(), "Informations spécifiques");
    QTabWidget* groupes = ensemble->InternalPageControl();
    ASSERT_NE(groupes, nullptr);
    ASSERT_EQ(groupes->count(), 2);
    EXPECT_EQ(groupes->tabText(0), "Revue");
    EXPECT_EQ(groupes->tabText(1), "Famille");
    EXPECT_EQ(ensemble->Cadres()[0]->NbObjets(), 2);
    EXPECT_EQ(ensemble->Cadres()[1]->NbObjets(), 1);
    // isHidden is used because pages_ is never shown: isVisible would be false in any case and
    // prove nothing.
    EXPECT_EQ(ensemble->Cadres()[0]->InfoVide->isHidden(), true);

    // The group is named in capitals on purpose: the match ignores case.
    ensemble->SetEnabledErgo("REVUE", false);
    EXPECT_FALSE(ensemble->Cadres()[0]->isEnabled());
    EXPECT_TRUE(ensemble->Cadres()[1]->isEnabled());
}

TEST_F(CadreGestionChampTest, APageControlDestroyedFirstTakesItsPanels)
{
    Ajoute("fp_texte", "Texte", TFieldType::ftString, [](auto& d) { d.Ergo = "Revue"; });
    Ajoute("fp_entier", "Entier", TFieldType::ftInteger, [](auto& d) { d.Ergo = "Famille"; });
    // Runs once with a single group, where the panel sits directly in the page control, and once
    // with two, where an inner page control holds the panels.
    for (const bool plusieurs : {false, true}) {
        if (!plusieurs) {
            // In a fresh base the second definition added has ID 2, here fp_entier. Moving it to
            // Revue leaves one group.
            TSQLTableFormat seul = Lue(2);
            seul.Ergo = "Revue";
            rest_.Update(seul);
        }
        auto pages = std::make_unique<QTabWidget>();
        auto ensemble = std::make_unique<TEnsemble_CadreGestionChamp>(
            *pages, nullptr, "Informations spécifiques", -1, "personne", rest_);
        ensemble->ChargeChamp(&personne_, true, {}, true);
        EXPECT_EQ(ensemble->InternalPageControl() != nullptr, plusieurs);
        // Design mode is switched on first, so the panel is destroyed in the state that normally
        // ends with a save.
        ensemble->Cadres().front()->PMDesigneClick();
        pages.reset();
        // Destroying the page control deletes the panels it owns. The ensemble holds guarded
        // pointers, which turn null instead of dangling.
        EXPECT_TRUE(std::all_of(ensemble->Cadres().begin(), ensemble->Cadres().end(),
                                [](const auto& cadre) { return cadre.isNull(); }));
        // Refreshing, then destroying the ensemble, has to skip the null entries; using one of
        // them would crash here.
        ensemble->RefreshEtatComposant();
        ensemble.reset();
        // Puts the second group back so that the next pass starts with two.
        TSQLTableFormat remis = Lue(2);
        remis.Ergo = "Famille";
        rest_.Update(remis);
    }
}

TEST_F(CadreGestionChampTest, EditorsWriteIntoTheCurrentRowAndOldDatesShowEmpty)
{
    Ajoute("fp_texte", "Texte", TFieldType::ftString);
    Ajoute("fp_date", "Date", TFieldType::ftDateTime);
    Ajoute("fp_liste", "Liste", TFieldType::ftString, [](auto& d) { d.Memo = " \r\nA\r\nB"; });
    const auto ensemble = Charge();

    auto* texte = Editeur<QLineEdit>("fp_texte");
    QTest::keyClicks(texte, QString::fromUtf8("Ève"));
    // Typing alone switches the dataset from browse to edit, and the text is in the field without
    // the editor having to lose the focus.
    EXPECT_EQ(personne_.State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(personne_.FieldValue("fp_texte"), Value("Ève"));

    auto* date = Editeur<DBDateEdit>("fp_date");
    // A date in 1889 is present in the row but displayed as empty. The recent date set afterwards
    // checks that the editor leaves that state again.
    personne_.SetFieldValue("fp_date", foundation::EncodeDate(1889, 6, 1));
    EXPECT_TRUE(date->Vide());
    EXPECT_EQ(date->text().trimmed(), "");
    personne_.SetFieldValue("fp_date", foundation::EncodeDate(2024, 3, 5));
    EXPECT_FALSE(date->Vide());
    EXPECT_EQ(date->text(), "05/03/2024");

    auto* liste = Editeur<TMDBComboBox>("fp_liste");
    personne_.SetFieldValue("fp_liste", "B");
    // The items are " ", "A" and "B", so "B" is at index 2.
    EXPECT_EQ(liste->currentIndex(), 2);
    QTest::keyClick(liste, Qt::Key_Backspace);
    // Backspace removes the value altogether. That differs from choosing the blank item, which
    // would store a space.
    EXPECT_TRUE(personne_.FieldValue("fp_liste").HoldsNoValue());
    EXPECT_EQ(liste->currentIndex(), -1);
}

TEST_F(CadreGestionChampTest, ChecksBeforePostShowEveryMessageAndOnlyBlockingOnesFail)
{
    // Shared by three definitions. Where it is called inside another rule, whatever is set after
    // it wins, as with the message of fp_date.
    const auto bloquant = [](auto& d) {
        d.TypeMessage = data::TTypeMessage::TMessage_Bloquant;
        d.TexteMessage = "Choisissez une liste";
    };
    Ajoute("fp_liste", "Liste", TFieldType::ftString, [&](auto& d) {
        bloquant(d);
        d.Memo = " \r\nA";
    });
    Ajoute("fp_texte", "Texte", TFieldType::ftString, [](auto& d) {
        d.TypeMessage = data::TTypeMessage::TMessage_Avertissement;
        d.TexteMessage = "Texte conseillé";
    });
    Ajoute("fp_date", "Date", TFieldType::ftDateTime, [&](auto& d) {
        bloquant(d);
        d.TexteMessage = "Date obligatoire";
        d.NonModifiable = true; // a disabled editor is not checked
    });
    Ajoute("fp_coche", "Coche", TFieldType::ftBoolean, bloquant); // never empty
    const auto ensemble = Charge();

    // Two of the four definitions raise a message: the list and the text are empty, the date
    // editor is disabled and the check box always has a value. The check goes on after the
    // blocking message, so the warning is shown too.
    EXPECT_FALSE(ensemble->CheckMessageChamp());
    auto dialogues = interaction_.Dialogs();
    ASSERT_EQ(dialogues.size(), 2U);
    EXPECT_EQ(dialogues[0].text, "Choisissez une liste");
    EXPECT_EQ(dialogues[0].type, foundation::DialogType::Error);
    EXPECT_EQ(dialogues[1].text, "Texte conseillé");
    EXPECT_EQ(dialogues[1].type, foundation::DialogType::Warning);

    // The blank first item is a choice: the blocking check passes.
    personne_.Edit();
    personne_.SetFieldValue("fp_liste", " ");
    EXPECT_TRUE(ensemble->CheckMessageChamp());
    // Two dialogs from the first check plus the warning again: a warning is shown but does not
    // make the check fail.
    EXPECT_EQ(interaction_.Dialogs().size(), 3U);
}

TEST_F(CadreGestionChampTest, ACheckBoxOrTheLastListEntryEnablesTheFieldsItControls)
{
    // The controlling fields are stored first because their IDs are needed by the definitions that
    // depend on them.
    const data::TID coche = Ajoute("fp_coche", "Coche", TFieldType::ftBoolean);
    const data::TID liste =
        Ajoute("fp_liste", "Liste", TFieldType::ftString, [](auto& d) { d.Memo = " \r\nNon\r\nAutre"; });
    Ajoute("fp_texte", "Si coché", TFieldType::ftString, [&](auto& d) { d.ActifIfCheck = coche; });
    Ajoute("fp_zone", "Si autre", TFieldType::ftMemo, [&](auto& d) { d.ActifIfCheck = liste; });
    // Depends on the check box and is also marked as not modifiable; the second setting wins, so
    // ticking the box must not enable it.
    Ajoute("fp_entier", "Figé", TFieldType::ftInteger, [&](auto& d) {
        d.ActifIfCheck = coche;
        d.NonModifiable = true;
    });
    const auto ensemble = Charge();
    ensemble->RefreshEtatComposant();
    EXPECT_FALSE(Editeur("fp_texte")->isEnabled());
    EXPECT_FALSE(Editeur("fp_zone")->isEnabled());

    QTest::mouseClick(Editeur("fp_coche"), Qt::LeftButton);
    EXPECT_EQ(personne_.FieldValue("fp_coche"), Value(true));
    EXPECT_TRUE(Editeur("fp_texte")->isEnabled());
    EXPECT_FALSE(Editeur("fp_entier")->isEnabled());

    auto* choix = Editeur<TMDBComboBox>("fp_liste");
    for (const auto& [index, actif] : std::vector<std::pair<int, bool>>{{2, true}, {1, false}, {0, false}}) {
        choix->setCurrentIndex(index);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
        // sent by hand. With three entries, index 2 is the last and enables the memo; 1 and 0
        // disable it again.
        emit choix->activated(index);
        EXPECT_EQ(Editeur("fp_zone")->isEnabled(), actif) << index;
    }
    EXPECT_TRUE(interaction_.Dialogs().empty());
}

TEST_F(CadreGestionChampTest, AMissingControllingDefinitionStopsTheLinking)
{
    // No definition has the ID 999. The load reports this in one dialog and still returns.
    Ajoute("fp_texte", "Texte", TFieldType::ftString, [](auto& d) { d.ActifIfCheck = 999; });
    const auto ensemble = Charge();
    ASSERT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_EQ(interaction_.Dialogs()[0].text,
              "Erreur dans \"TEnsemble_CadreGestionChamp.ChargeChamp\" : Contacter l'assistance");
}

TEST_F(CadreGestionChampTest, DesignModeSavesOnlyTheDefinitionThatMoved)
{
    const data::TID texte = Ajoute("fp_texte", "Texte", TFieldType::ftString);
    const data::TID entier = Ajoute("fp_entier", "Entier", TFieldType::ftInteger);
    const data::TID coche = Ajoute("fp_coche", "Coche", TFieldType::ftBoolean);
    const auto ensemble = Charge(true, [] { return true; });
    TCadreGestionChamp& cadre = *ensemble->Cadres().front();

    cadre.PMDesigneClick();
    ASSERT_TRUE(cadre.ModeDesign());
    QWidget& editeur = *Editeur("fp_entier");
    EXPECT_TRUE(editeur.isEnabled());
    // Off the edges a drag moves the editor alone; the row is not touched.
    Glisse(editeur, {40, 10}, {25, 12});
    EXPECT_EQ(editeur.geometry(), QRect(245, 53, 150, 21));
    EXPECT_EQ(Label("fp_entier")->pos(), QPoint(10, 41));
    EXPECT_EQ(personne_.State(), data::TDataSetState::dsBrowse);
    // Meanwhile the other rows change in the base: a write of theirs would undo it.
    for (const data::TID id : {texte, coche}) {
        TSQLTableFormat ailleurs = Lue(id);
        ailleurs.TopObjet = 77;
        ailleurs.Commentaire = "changé ailleurs";
        rest_.Update(ailleurs);
    }
    // Returning to input mode is what saves the positions.
    cadre.PMSaisieClick();
    EXPECT_FALSE(cadre.ModeDesign());

    const TSQLTableFormat deplace = Lue(entier);
    EXPECT_TRUE(deplace.PositionInitialiser);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::array{deplace.LeftObjet, deplace.TopObjet, deplace.WidthObjet, deplace.HeightObjet}),
              (std::array{245, 53, 150, 21}));
    EXPECT_EQ((std::array{deplace.LeftLabel, deplace.TopLabel, deplace.WidthLabel, deplace.HeightLabel}),
              (std::array{10, 41, 200, 17}));
    for (const data::TID id : {texte, coche}) {
        const TSQLTableFormat reste = Lue(id);
        // Had the panel written these rows from the copies it loaded, the height 77 and the
        // comment set meanwhile would be lost.
        EXPECT_FALSE(reste.PositionInitialiser) << id;
        EXPECT_EQ(reste.TopObjet, 77) << id;
        EXPECT_EQ(reste.Commentaire, "changé ailleurs") << id;
    }
}

TEST_F(CadreGestionChampTest, DesignModeResizesFromAnEdgeAndMovesLabelAndEditorWithControl)
{
    const data::TID texte = Ajoute("fp_texte", "Texte", TFieldType::ftString);
    const auto ensemble = Charge();
    TCadreGestionChamp& cadre = *ensemble->Cadres().front();
    cadre.PMDesigneClick();
    QWidget& editeur = *Editeur("fp_texte");

    // The right edge, then the bottom-left corner.
    Glisse(editeur, {148, 10}, {30, 5});
    EXPECT_EQ(editeur.geometry(), QRect(220, 10, 180, 21));
    // The corner changes both directions. The left side goes from 220 to 200 while the right one
    // stays, so the width becomes 200; the height goes from 21 to 30.
    Glisse(editeur, {1, 20}, {-20, 9});
    EXPECT_EQ(editeur.geometry(), QRect(200, 10, 200, 30));
    // With Ctrl, label and editor move together.
    Glisse(editeur, {50, 10}, {5, 40}, Qt::ControlModifier);
    EXPECT_EQ(editeur.geometry(), QRect(205, 50, 200, 30));
    EXPECT_EQ(Label("fp_texte")->geometry(), QRect(15, 50, 200, 17));
    // A label never resizes: its edge moves it.
    Glisse(*Label("fp_texte"), {198, 5}, {2, 0});
    EXPECT_EQ(Label("fp_texte")->geometry(), QRect(17, 50, 200, 17));

    // Ends design mode from the ensemble and saves, as PMSaisieClick does on a single panel.
    ensemble->ForceModeSaisie();
    const TSQLTableFormat lue = Lue(texte);
    EXPECT_EQ((std::array{lue.LeftObjet, lue.TopObjet, lue.WidthObjet, lue.HeightObjet}),
              (std::array{205, 50, 200, 30}));
    EXPECT_EQ(lue.LeftLabel, 17);
}

TEST_F(CadreGestionChampTest, PositionsAreStoredAtNinetySixDotsPerInchWhateverTheScreen)
{
    const data::TID texte = Ajoute("fp_texte", "Texte", TFieldType::ftString, [](auto& d) {
        d.PositionInitialiser = true;
        d.LeftObjet = 200;
        d.TopObjet = 40;
        d.WidthObjet = 100;
        d.HeightObjet = 20;
        d.LeftLabel = 10;
        d.TopLabel = 40;
        d.WidthLabel = 100;
        d.HeightLabel = 20;
    });
    auto ensemble = std::make_unique<TEnsemble_CadreGestionChamp>(pages_, nullptr, "Informations spécifiques",
                                                                  -1, "personne", rest_);
    TCadreGestionChamp& cadre = *ensemble->Cadres().front();
    // Has to come before ChargeChamp, which places the controls. 144 against 96 dots per inch is a
    // factor of 1.5, so the stored 200, 40, 100, 20 becomes 300, 60, 150, 30.
    cadre.SetResolution(144, 144);
    ensemble->ChargeChamp(&personne_, true, {}, true);
    QWidget& editeur = *Editeur("fp_texte");
    EXPECT_EQ(editeur.geometry(), QRect(300, 60, 150, 30));

    cadre.PMDesigneClick();
    // 30 by 15 screen pixels are 20 by 10 in stored units, hence 220 and 50 below. The size comes
    // back as 100 by 20, without having grown from the scaling.
    Glisse(editeur, {50, 10}, {30, 15});
    ensemble.reset(); // leaving the screen puts the panels back in input mode
    const TSQLTableFormat lue = Lue(texte);
    EXPECT_EQ((std::array{lue.LeftObjet, lue.TopObjet, lue.WidthObjet, lue.HeightObjet}),
              (std::array{220, 50, 100, 20}));
}

TEST_F(CadreGestionChampTest, ARefusedRightsCheckLeavesInputModeAndTheLayout)
{
    const data::TID texte = Ajoute("fp_texte", "Texte", TFieldType::ftString);
    const auto ensemble = Charge(true, [] { return false; });
    TCadreGestionChamp& cadre = *ensemble->Cadres().front();
    cadre.PMDesigneClick();
    EXPECT_FALSE(cadre.ModeDesign());
    QWidget& editeur = *Editeur("fp_texte");
    // The same drag that moves an editor in design mode must do nothing here.
    Glisse(editeur, {40, 10}, {25, 12});
    EXPECT_EQ(editeur.pos(), QPoint(220, 10));
    // The menu entries get their state when the menu opens, so this has to run before the entry is
    // examined.
    cadre.PopupMenu1Popup();
    EXPECT_FALSE(cadre.toutrealigner1->isEnabled());
    ensemble->ForceModeSaisie();
    EXPECT_FALSE(Lue(texte).PositionInitialiser);
}

TEST_F(CadreGestionChampTest, RealigningLaysEveryElementOutAgainAfterConfirmation)
{
    Ajoute("fp_zone", "Zone", TFieldType::ftMemo, [](auto& d) {
        d.PositionInitialiser = true;
        d.LeftObjet = 400;
        d.TopObjet = 300;
        d.WidthObjet = 50;
        d.HeightObjet = 50;
    });
    Ajoute("fp_coche", "Coche", TFieldType::ftBoolean);
    const auto ensemble = Charge();
    TCadreGestionChamp& cadre = *ensemble->Cadres().front();
    cadre.PMDesigneClick();
    cadre.PopupMenu1Popup();
    EXPECT_TRUE(cadre.toutrealigner1->isEnabled());

    // The answer must be queued before the click, because the confirmation is asked during it.
    // After Cancel the stored place stays.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    cadre.toutrealigner1Click();
    EXPECT_EQ(Editeur("fp_zone")->pos(), QPoint(400, 300));
    interaction_.QueueAnswer(foundation::Answer::Ok);
    cadre.toutrealigner1Click();
    // The memo's stored size and place are dropped for the defaults of its type, and the first
    // line starts at 10. The check box follows at 10 + 63 + 10 = 83.
    EXPECT_EQ(Editeur("fp_zone")->geometry(), QRect(220, 10, 250, 63));
    EXPECT_EQ(Label("fp_coche")->geometry(), QRect(10, 83, 200, 21));
    EXPECT_EQ(Editeur("fp_coche")->geometry(), QRect(220, 83, 15, 21));
}

} // namespace
} // namespace ardela::ui
