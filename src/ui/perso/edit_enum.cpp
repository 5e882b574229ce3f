/*
 * Edits an ordered list of text values and shows an optional image through the list's item
 * delegate. SetValue parses the stored string into the list widget, the buttons change its rows
 * directly, and Value builds the string again from the rows, so the widget is the only store of
 * the values. FModified records edits since the last SetValue and decides whether closing the
 * window asks a question. The file provider and resource path are read inside SetValue, so they
 * have to be in place before it is called.
 */
#include "ui/perso/edit_enum.h"

#include "foundation/files/file_provider.h"
#include "foundation/messages/interaction.h"
#include "ui/foundation/run_handler.h"
#include "ui/perso/perso_definitions.h"
#include "ui/perso/perso_editeurs.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace ardela::ui {

TEditEnum::TEditEnum(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Edition de la liste d'un champ énumération"));
    auto* grille = new QGridLayout(this);
    valeurs_ = new QListWidget(this);
    valeurs_->setObjectName("ListeValeurs");
    // The delegate gets a function, not a pixmap, so it sees the picture that SetValue loads
    // later.
    valeurs_->setItemDelegate(new DelegueBandes(valeurs_, [this]() -> const QPixmap& { return FPicture; }));
    grille->addWidget(valeurs_, 0, 0, 5, 1);
    const auto bouton = [&](const char* texte, const char* nom, int ligne, void (TEditEnum::*action)()) {
        auto* b = new QPushButton(QString::fromUtf8(texte), this);
        b->setObjectName(nom);
        grille->addWidget(b, ligne, 1);
        // The action is captured by copy because the click comes long after this helper's
        // parameters are gone.
        connect(b, &QPushButton::clicked, this,
                [this, action] { RunHandler([this, action] { (this->*action)(); }); });
        return b;
    };
    monter_ = bouton("Monter la valeur", "Monter", 0, &TEditEnum::MonterClick);
    descendre_ = bouton("Descendre la valeur", "Descendre", 1, &TEditEnum::DescendreClick);
    bouton("Ajouter une valeur", "Ajouter", 2, &TEditEnum::AjouterClick);
    supprimer_ = bouton("Supprimer la valeur", "Supprimer", 3, &TEditEnum::SupprimerClick);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grille->addWidget(boutons, 5, 0, 1, 2);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only now because MiseAJour uses the three button pointers assigned above.
    connect(valeurs_, &QListWidget::currentRowChanged, this, [this] { MiseAJour(); });
    MiseAJour();
}

std::string TEditEnum::Value() const
{
    TListeValeurs liste;
    liste.Image = FImage;
    for (int i = 0; i < valeurs_->count(); ++i) {
        liste.Valeurs.push_back(valeurs_->item(i)->text().toStdString());
    }
    return EcritListeValeurs(liste);
}

void TEditEnum::SetValue(const std::string& value)
{
    valeurs_->clear();
    // Cleared first so that a list without an image doesn't inherit the previous one's name or
    // picture.
    FImage.clear();
    FPicture = QPixmap();
    const TListeValeurs liste = LitListeValeurs(value);
    if (FFileProvider != nullptr && !liste.Image.empty()) {
        try {
            if (const auto chemin = CheminImageListe(*FFileProvider, FCheminRessources, liste.Image)) {
                const std::string octets = FFileProvider->FileToBytes(*chemin);
                FPicture.loadFromData(reinterpret_cast<const uchar*>(octets.data()),
                                      static_cast<uint>(octets.size()));
                // Set only once the file has been read; otherwise the name stays empty, and that
                // is what Value writes.
                FImage = liste.Image;
            }
        } catch (const EPersoImage& e) {
            foundation::Interaction().MessageDialog(
                {e.what(), foundation::DialogType::Error, foundation::kButtonsOk});
        }
    }
    for (const std::string& valeur : liste.Valeurs) {
        valeurs_->addItem(QString::fromStdString(valeur));
    }
    // Selects the last value; an empty list gives -1, meaning no selection.
    valeurs_->setCurrentRow(valeurs_->count() - 1);
    FModified = false;
    MiseAJour();
}

// Moves the current row by ecart, doing nothing without a selection or past either end. With A, B,
// C and row 2, -1 takes C out and puts it back at 1, giving A, C, B.
void TEditEnum::Echange(int ecart)
{
    const int ligne = valeurs_->currentRow();
    const int autre = ligne + ecart;
    if (ligne < 0 || autre < 0 || autre >= valeurs_->count()) {
        return;
    }
    QListWidgetItem* item = valeurs_->takeItem(ligne);
    valeurs_->insertItem(autre, item);
    // Taking the item out shifts the selection, so it is put back on the moved value for repeated
    // clicks.
    valeurs_->setCurrentRow(autre);
    FModified = true;
    MiseAJour();
}

void TEditEnum::MonterClick()
{
    Echange(-1);
}

void TEditEnum::DescendreClick()
{
    Echange(1);
}

void TEditEnum::AjouterClick()
{
    const auto valeur = foundation::Interaction().InputBox({{}, "Saisir la valeur souhaité :", {}, false});
    if (!valeur) {
        return;
    }
    const int ligne = valeurs_->currentRow();
    // Inserts before the selected row, or at the end without a selection: X added on row 1 of A,
    // B, C gives A, X, B, C.
    const int place = ligne < 0 ? valeurs_->count() : ligne;
    valeurs_->insertItem(place, QString::fromStdString(*valeur));
    valeurs_->setCurrentRow(place);
    FModified = true;
    MiseAJour();
}

void TEditEnum::SupprimerClick()
{
    const int ligne = valeurs_->currentRow();
    if (ligne < 0) {
        return;
    }
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete valeurs_->takeItem(ligne);
    // Selects the row above, or the new first row after removing row 0; -1 once the list is empty.
    valeurs_->setCurrentRow(std::max(0, ligne - 1) < valeurs_->count() ? std::max(0, ligne - 1) : -1);
    FModified = true;
    MiseAJour();
}

// Depends on the row count as well as the current row, so edits call it directly besides the
// selection signal.
void TEditEnum::MiseAJour()
{
    const int ligne = valeurs_->currentRow();
    monter_->setEnabled(ligne > 0);
    descendre_->setEnabled(ligne >= 0 && ligne + 1 < valeurs_->count());
    supprimer_->setEnabled(ligne >= 0);
}

// Yes writes nothing itself: it ends the dialog as accepted, leaving the result to be read through
// Value.
void TEditEnum::closeEvent(QCloseEvent* event)
{
    if (!FModified) {
        QDialog::closeEvent(event);
        return;
    }
    switch (foundation::Interaction().MessageDialog({"Voulez-vous enregistrer les modifications ?",
                                                     foundation::DialogType::Confirmation,
                                                     foundation::kButtonsYesNoCancel})) {
    case foundation::Answer::Yes:
        accept();
        event->accept();
        break;
    case foundation::Answer::No:
        reject();
        event->accept();
        break;
    // Cancel, or any other answer, keeps the dialog open with its edits.
    default:
        event->ignore();
        break;
    }
}

} // namespace ardela::ui
