/*
 * Writes the state of a small Qt form into a section of a TBloqueFile, upsets the form, reads the
 * section back and checks what returns. The style chooses what is stored: values, captions, hints
 * or list items. The method chooses the keys: bare object names, or dotted paths from the form
 * down. Object names therefore tie the widgets to the file, and several tests turn on a widget
 * that has none. The fixture's known values and Scramble's different ones make a restore visible.
 */
#include "ui/foundation/bloque_file_components.h"

#include "foundation/core/date_time.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::TBloqueFile;
using foundation::TStrings;

// The parent owns the object, so nothing here is deleted by hand. The name is set because it
// serves as the key in the file.
template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* object = new T(parent);
    object->setObjectName(name);
    return object;
}

// A small form: Form { Nom, Actif, Choix, Date, Groupe { Un, Deux, Titre }, unnamed { Cache } }
class FormFixture : public ::testing::Test {
protected:
    // The starting values avoid the defaults of fresh widgets, so a value that was never written
    // or read can't pass for a restored one.
    void SetUp() override
    {
        form_.setObjectName("Form");
        form_.setWindowTitle("Fiche");
        nom_ = Named<QLineEdit>(&form_, "Nom");
        actif_ = Named<QCheckBox>(&form_, "Actif");
        choix_ = Named<QComboBox>(&form_, "Choix");
        choix_->addItems({"a", "b", "c"});
        date_ = Named<QDateEdit>(&form_, "Date");
        auto* groupe = Named<QGroupBox>(&form_, "Groupe");
        groupe->setTitle("Options");
        // Radio buttons under the same parent exclude one another, so checking one of this pair
        // unchecks the other.
        un_ = Named<QRadioButton>(groupe, "Un");
        deux_ = Named<QRadioButton>(groupe, "Deux");
        titre_ = Named<QLabel>(groupe, "Titre");
        titre_->setText("Titre d'écran");
        // Left without a name on purpose: Cache can be reached by its own name but has no complete
        // path from the form.
        auto* anonyme = new QWidget(&form_);
        cache_ = Named<QLineEdit>(anonyme, "Cache");
        nom_->setText("Dupont");
        actif_->setChecked(true);
        choix_->setCurrentIndex(2);
        date_->setDate(QDate(2026, 3, 5));
        deux_->setChecked(true);
        cache_->setText("x");
    }

    // Every value checked later is moved away from its start. Checking un_ also clears deux_,
    // which is how the pair gets reversed.
    void Scramble()
    {
        nom_->setText("autre");
        actif_->setChecked(false);
        choix_->setCurrentIndex(0);
        date_->setDate(QDate(2000, 1, 1));
        un_->setChecked(true);
        cache_->setText("y");
    }

    // cache_ is left out because its fate depends on the method: the linear one restores it, the
    // path one does not. Each test checks it by itself.
    void ExpectOriginalValues()
    {
        EXPECT_EQ(nom_->text(), "Dupont");
        EXPECT_TRUE(actif_->isChecked());
        EXPECT_EQ(choix_->currentIndex(), 2);
        EXPECT_EQ(date_->date(), QDate(2026, 3, 5));
        EXPECT_TRUE(deux_->isChecked());
    }

    QWidget form_;
    QLineEdit* nom_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QComboBox* choix_ = nullptr;
    QDateEdit* date_ = nullptr;
    QRadioButton* un_ = nullptr;
    QRadioButton* deux_ = nullptr;
    QLabel* titre_ = nullptr;
    QLineEdit* cache_ = nullptr;
};

TEST_F(FormFixture, ValuesByNameRoundTrip)
{
    TBloqueFile bf;
    WriteComponents(bf, "Valeurs", &form_, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    // The stored forms: -1 and 0 for checked and unchecked, the index for the combo box (2 for
    // "c"), day/month/year for the date. The label and the group box have no value, so no line.
    EXPECT_EQ(bf.ReadSectionValues("Valeurs"), (TStrings{"Nom=Dupont", "Actif=-1", "Choix=2",
                                                         "Date=05/03/2026", "Un=0", "Deux=-1", "Cache=x"}));
    Scramble();
    ReadComponents(bf, "Valeurs", &form_, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Lineaire, false);
    ExpectOriginalValues();
    EXPECT_EQ(cache_->text(), "x");
}

TEST_F(FormFixture, ValuesByPathSkipUnnamedContainers)
{
    TBloqueFile bf;
    WriteComponents(bf, "Arbre", &form_, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Arbre);
    // Cache is missing: its parent has no name, so no path leads to it. The radio buttons carry
    // the name of their group box in theirs.
    EXPECT_EQ(bf.ReadSection("Arbre"), (TStrings{"Form.Nom", "Form.Actif", "Form.Choix", "Form.Date",
                                                 "Form.Groupe.Un", "Form.Groupe.Deux"}));
    Scramble();
    // Ends in the name of a real widget but starts from another root. Matching on the last part
    // alone would put "ignored" into Nom.
    bf.WriteString("Arbre", "Autre.Nom", "ignored");
    ReadComponents(bf, "Arbre", &form_, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Arbre, false);
    ExpectOriginalValues();
    // Still the scrambled value, since the section held nothing for it.
    EXPECT_EQ(cache_->text(), "y");
}

TEST_F(FormFixture, CaptionsAndHintsAreEscaped)
{
    TBloqueFile bf;
    WriteComponents(bf, "Textes", &form_, TReadWriteComponentStyle::RWCS_Caption,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    // Text is quoted, and an apostrophe closes the quotes, is written as its code #39, and opens
    // them again. The accented letter stays as it is.
    EXPECT_EQ(bf.ReadString("Textes", "Titre", ""), "'Titre d'#39'écran'");
    EXPECT_EQ(bf.ReadString("Textes", "Groupe", ""), "'Options'");
    // The form itself is written too, with its window title as its caption.
    EXPECT_EQ(bf.ReadString("Textes", "Form", ""), "'Fiche'");
    titre_->setText("changé");
    form_.setWindowTitle("autre");
    ReadComponents(bf, "Textes", &form_, TReadWriteComponentStyle::RWCS_Caption,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(titre_->text(), "Titre d'écran");
    EXPECT_EQ(form_.windowTitle(), "Fiche");

    nom_->setToolTip("Nom de famille");
    TBloqueFile hints;
    WriteComponents(hints, "Bulles", &form_, TReadWriteComponentStyle::RWCS_Hint,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    // Emptied after the writing, so the hint found at the end can only come from the file.
    nom_->setToolTip("");
    ReadComponents(hints, "Bulles", &form_, TReadWriteComponentStyle::RWCS_Hint,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(nom_->toolTip(), "Nom de famille");
}

TEST_F(FormFixture, ItemsAreWrittenOnly)
{
    TBloqueFile bf;
    WriteComponents(bf, "Listes", &form_, TReadWriteComponentStyle::RWCS_Items,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    // Items go on one line, each followed by #13#10, the last included. The combo box is the only
    // widget of the form with items, hence a single line.
    EXPECT_EQ(bf.ReadSectionValues("Listes"), (TStrings{"Choix='a'#13#10'b'#13#10'c'#13#10"}));
    // With the list emptied first, a count of 0 after the read shows that this style puts nothing
    // back.
    choix_->clear();
    ReadComponents(bf, "Listes", &form_, TReadWriteComponentStyle::RWCS_Items,
                   TReadWriteComponentMethode::RWCM_Lineaire, true);
    EXPECT_EQ(choix_->count(), 0);
}

TEST(ButtonGroupComponent, ItemIndexOfTheCheckedButton)
{
    QWidget form;
    form.setObjectName("Form");
    auto* group = new QButtonGroup(&form);
    // The group has the name and the buttons have none, so the choice is stored once, as the
    // checked button's position in the group: 1 for the second.
    group->setObjectName("Genre");
    auto* first = new QRadioButton(&form);
    auto* second = new QRadioButton(&form);
    group->addButton(first);
    group->addButton(second);
    second->setChecked(true);
    TBloqueFile bf;
    WriteComponents(bf, "S", &form, TReadWriteComponentStyle::RWCS_Value,
                    TReadWriteComponentMethode::RWCM_Lineaire);
    EXPECT_EQ(bf.ReadString("S", "Genre", ""), "1");
    // Checking the first button unchecks the second, so the read has a change to undo.
    first->setChecked(true);
    ReadComponents(bf, "S", &form, TReadWriteComponentStyle::RWCS_Value,
                   TReadWriteComponentMethode::RWCM_Lineaire, false);
    EXPECT_TRUE(second->isChecked());
}

} // namespace
} // namespace ardela::ui
