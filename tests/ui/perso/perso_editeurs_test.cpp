/*
 * Binds editor widgets to a one-row memory table and checks both directions: what is typed reaches
 * the field, and what changes in the table reaches the widget. An editor is told its field name,
 * then its dataset, and from there input puts the dataset in edit state without posting it. The
 * date tests go through a real active window because they depend on focus and click position. The
 * last test paints combo box items off screen and reads back a pixel.
 */
#include "ui/perso/perso_editeurs.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/date_time.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using data::TFieldType;
using foundation::Value;

// A person's row with one field of each kind the editors show.
std::unique_ptr<data::TQDMemoryTable> Personne()
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("fp_texte", TFieldType::ftString);
    table->AddFieldDef("fp_zone", TFieldType::ftMemo);
    table->AddFieldDef("fp_coche", TFieldType::ftBoolean);
    table->AddFieldDef("fp_date", TFieldType::ftDateTime);
    table->Open();
    table->Append();
    // Posting takes the table out of its insert state, so a dsEdit seen later was brought about by
    // the editor.
    table->Post();
    return table;
}

TEST(PersoEditeurs, EachEditorWritesWhatIsTypedIntoItsField)
{
    // The editor is made by a function because each case needs a fresh one, and attendu is
    // compared with the field, not with what the widget displays.
    struct Cas {
        const char* field;
        std::function<QWidget*()> cree;
        std::function<void(QWidget&)> saisit;
        Value attendu;
    };
    const std::vector<Cas> cas{
        {"fp_texte", [] { return new DBLineEdit; },
         [](QWidget& w) { QTest::keyClicks(&w, QString::fromUtf8("Ève")); }, Value("Ève")},
        {"fp_zone", [] { return new DBMemo; },
         [](QWidget& w) { static_cast<DBMemo&>(w).setPlainText("deux\nlignes"); }, Value("deux\nlignes")},
        {"fp_coche", [] { return new DBCheckBox; }, [](QWidget& w) { static_cast<DBCheckBox&>(w).click(); },
         Value(true)},
        {"fp_date", [] { return new DBDateEdit; },
         [](QWidget& w) { static_cast<DBDateEdit&>(w).setDate(QDate(2024, 2, 29)); },
         Value(foundation::EncodeDate(2024, 2, 29))},
        {"fp_date", [] { return new DBDateEdit; },
         [](QWidget& w) { static_cast<DBDateEdit&>(w).setDate(QDate(1850, 1, 1)); }, Value::Null()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.field);
        const auto personne = Personne();
        // The date cases start from a set date; otherwise the Null expected for 1850 could already
        // be there without the editor having written anything.
        if (std::string(c.field) == "fp_date") {
            personne->Edit();
            personne->SetFieldValue("fp_date", foundation::EncodeDate(2000, 1, 1));
            personne->Post();
        }
        std::unique_ptr<QWidget> editeur(c.cree());
        // QWidget knows nothing of the binding, so this casts across to the editor's other base; a
        // type without that base would throw std::bad_cast.
        auto& lien = dynamic_cast<DBLienChamp&>(*editeur);
        lien.SetDataField(c.field);
        lien.SetDataSource(personne.get());
        c.saisit(*editeur);
        EXPECT_EQ(personne->State(), data::TDataSetState::dsEdit);
        EXPECT_EQ(personne->FieldValue(c.field), c.attendu);
    }
}

// A person types a date, day first, wherever the click put the cursor or the keyboard brought
// the focus, on a blank date (today is proposed first) or on one already there; a click on a
// digit of a shown date selects its section, so that typing replaces that part alone.
TEST(PersoEditeurs, ADateTypedIntoADateFieldIsTheDateWritten)
{
    enum class Entree { ClicAGauche, ClicAuMilieu, ClicADroite, Tabulation };
    struct Cas {
        const char* nom;
        Entree entree;
        Value avant;
        const char* tape;
        const char* attendu;
    };
    const Value vide = Value::Null();
    const Value noel = Value(foundation::EncodeDate(2026, 12, 25));
    // In the one-digit case the typed slash ends the section early, and the date is shown padded,
    // 05/03/2026. In the month case 07 replaces the 12 of 25/12/2026 and leaves the day and year
    // alone.
    const std::vector<Cas> cas{
        {"blank, click on the left", Entree::ClicAGauche, vide, "15/03/2026", "15/03/2026"},
        {"blank, click in the middle", Entree::ClicAuMilieu, vide, "15/03/2026", "15/03/2026"},
        {"blank, click past the text", Entree::ClicADroite, vide, "15/03/2026", "15/03/2026"},
        {"blank, Tab", Entree::Tabulation, vide, "15/03/2026", "15/03/2026"},
        {"blank, Tab, one-digit day and month", Entree::Tabulation, vide, "5/3/2026", "05/03/2026"},
        {"set, click on the left", Entree::ClicAGauche, noel, "15/03/2026", "15/03/2026"},
        {"set, click on the month", Entree::ClicAuMilieu, noel, "07", "25/07/2026"},
        {"set, click past the text", Entree::ClicADroite, noel, "15/03/2026", "15/03/2026"},
        {"set, Tab", Entree::Tabulation, noel, "15/03/2026", "15/03/2026"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto personne = Personne();
        personne->Edit();
        personne->SetFieldValue("fp_date", c.avant);
        QWidget fenetre;
        // The two line edits give the focus a place to come from and a place to go. Tab follows
        // the order of creation, so avant leads to date and date to apres.
        auto* avant = new QLineEdit(&fenetre);
        auto* date = new DBDateEdit(&fenetre);
        auto* apres = new QLineEdit(&fenetre);
        auto* disposition = new QVBoxLayout(&fenetre);
        for (QWidget* w :
             {static_cast<QWidget*>(avant), static_cast<QWidget*>(date), static_cast<QWidget*>(apres)}) {
            disposition->addWidget(w);
        }
        // Wide enough to leave room to the right of the ten characters of a date, where
        // ClicADroite has to land.
        date->setMinimumWidth(300);
        date->SetDataField("fp_date");
        date->SetDataSource(personne.get());
        date->SetPlage(foundation::EncodeDate(2026, 1, 1), foundation::EncodeDate(2026, 12, 31));
        fenetre.show();
        fenetre.activateWindow();
        // Keyboard focus needs an active window, so clicks and keys wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
        avant->setFocus();
        auto* ligne = date->findChild<QLineEdit*>();
        ASSERT_NE(ligne, nullptr);
        const int y = ligne->height() / 2;
        switch (c.entree) {
        case Entree::ClicAGauche:
            QTest::mouseClick(ligne, Qt::LeftButton, {}, QPoint(3, y));
            break;
        case Entree::ClicAuMilieu:
            QTest::mouseClick(ligne, Qt::LeftButton, {},
                              QPoint(ligne->fontMetrics().horizontalAdvance("00/0"), y));
            break;
        case Entree::ClicADroite:
            QTest::mouseClick(ligne, Qt::LeftButton, {}, QPoint(ligne->width() - 10, y));
            break;
        case Entree::Tabulation:
            QTest::keyClick(avant, Qt::Key_Tab);
            break;
        }
        ASSERT_TRUE(date->hasFocus());
        // The keys go to whichever widget holds the focus, as from a real keyboard, so a click
        // that left it elsewhere would show.
        QTest::keyClicks(QApplication::focusWidget(), c.tape);
        // Leaving the field ends the entry before the shown date and the stored one are compared.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(date->date().toString("dd/MM/yyyy").toStdString(), c.attendu);
        const QDate attendue = QDate::fromString(c.attendu, "dd/MM/yyyy");
        // A field still Null gives kNoDate, which differs from the expected dates and so fails the
        // comparison.
        EXPECT_EQ(personne->FieldValue("fp_date").ToDateTimeOr(foundation::kNoDate),
                  foundation::EncodeDate(attendue.year(), attendue.month(), attendue.day()));
    }
}

TEST(PersoEditeurs, AnUnboundEditorWritesNothingAndOneOutlivingItsDatasetForgetsIt)
{
    auto personne = Personne();
    DBLineEdit texte;
    texte.SetDataField("fp_texte");
    // With a field name but no dataset yet, typing has nowhere to go and the table stays in browse
    // state.
    QTest::keyClicks(&texte, "x");
    EXPECT_EQ(personne->State(), data::TDataSetState::dsBrowse);

    texte.SetDataSource(personne.get());
    personne->Edit();
    // The bound editor follows a change made by code at once, before any Post.
    personne->SetFieldValue("fp_texte", "Rose");
    EXPECT_EQ(texte.text(), "Rose");
    // The dataset goes first here: the editor has to drop its pointer and its text, or the next
    // key would write through a dangling pointer.
    personne.reset();
    EXPECT_EQ(texte.DataSource(), nullptr);
    EXPECT_EQ(texte.text(), "");
    QTest::keyClicks(&texte, "y"); // nothing to write into any more
}

TEST(PersoEditeurs, ListItemsShowTheirBandOfThePicture)
{
    // Three bands of ten pixel rows, one for each item below: item i should show the band starting
    // at y = 10 * i, so Vert at row 1 gets green.
    QImage image(52, 30, QImage::Format_RGB32);
    QPainter peintre(&image);
    peintre.fillRect(0, 0, 52, 10, Qt::red);
    peintre.fillRect(0, 10, 52, 10, Qt::green);
    peintre.fillRect(0, 20, 52, 10, Qt::blue);
    peintre.end();

    TMDBComboBox liste;
    liste.addItems({" ", "Vert", "Bleu"});
    // Paints one item through the delegate without opening the list, then reads a pixel near the
    // left edge, halfway down the 20-pixel row. No view fills in the option here, so the
    // rectangle, palette and font metrics are set by hand.
    const auto couleurAGauche = [&](int ligne) {
        QImage rendu(120, 20, QImage::Format_RGB32);
        rendu.fill(Qt::white);
        QPainter p(&rendu);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 20);
        option.palette = liste.palette();
        option.fontMetrics = liste.fontMetrics();
        liste.itemDelegate()->paint(&p, option, liste.model()->index(ligne, 0));
        p.end();
        return rendu.pixelColor(1, 10);
    };
    // Without a picture the left edge keeps the plain background, which shows that the colours
    // below come from SetPicture.
    EXPECT_EQ(couleurAGauche(1), liste.palette().color(QPalette::Base));
    liste.SetPicture(QPixmap::fromImage(image));
    // The blank item has a band too: it takes the top one, so the values after it start at the
    // second.
    for (const auto& [ligne, couleur] : std::vector<std::pair<int, QColor>>{
             {0, QColor(Qt::red)}, {1, QColor(Qt::green)}, {2, QColor(Qt::blue)}}) {
        EXPECT_EQ(couleurAGauche(ligne), couleur) << ligne;
    }
}

} // namespace
} // namespace ardela::ui
