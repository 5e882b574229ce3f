/*
 * Runs two small modal dialogs, one that picks a fiscal year and a sector, the other a sector
 * alone, and hands the chosen IDs back to the caller. The constructors only build the widgets; the
 * lists are filled by FormShow on the first show event, so an ID read before exec() is 0. The
 * static entry points create the form on the stack, run it and read the combo boxes while it still
 * exists. Both forms keep a reference to the user context, which must outlive them.
 */
#include "ui/session/dialog_choix_context.h"

#include "foundation/messages/interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// A title bar without any button, as the two dialogs are closed only by their own button.
constexpr Qt::WindowFlags kSansBouton =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// Replaces the whole content of a combo box. Each item shows its text and carries its ID as
// qlonglong data, the form in which IdSelectionne reads it back.
void Remplit(QComboBox& combo, const session::TListeChoix& liste)
{
    combo.clear();
    for (const auto& item : liste.items) {
        combo.addItem(QString::fromStdString(item.texte), QVariant::fromValue<qlonglong>(item.id));
    }
    // Set after the items, because Qt selects the first item added to an empty combo box by
    // itself. A selection of -1 takes that choice away again.
    combo.setCurrentIndex(liste.selection);
    combo.setEnabled(liste.enabled);
}

// The ID comes from the item's data and not from its position: an item at index 0 with ID 7 gives
// 7, while index -1 gives 0.
TID IdSelectionne(const QComboBox& combo)
{
    return combo.currentIndex() < 0 ? 0 : combo.currentData().toLongLong();
}

// Without a parent from the caller, the dialog is attached to the active window of the
// application. That one can be null too, and the dialog then has no owner.
QWidget* Parent(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

TDialogChoixContextForm::TDialogChoixContextForm(data::TSQLRest* aClient,
                                                 session::TContexteUtilisateur& aContexte, QWidget* parent)
    : QDialog(parent, kSansBouton), FClient(aClient), FContexte(aContexte)
{
    setWindowTitle(QStringLiteral("Choix du contexte de la base"));
    lblTitle = new QLabel(QStringLiteral("Changement de contexte pour la base en cours ..."), this);
    lblExercice = new QLabel(QStringLiteral("Choix de l'exercice pour la base"), this);
    lblSecteur = new QLabel(QStringLiteral("Choix du secteur pour la base"), this);
    listExercice = new QComboBox(this);
    listExercice->setObjectName(QStringLiteral("listExercice"));
    listSecteur = new QComboBox(this);
    listSecteur->setObjectName(QStringLiteral("listSecteur"));
    btnLoadContext = new QPushButton(QStringLiteral("Charger"), this);
    btnLoadContext->setObjectName(QStringLiteral("btnLoadContext"));
    btnLoadContext->setDefault(true);
    cbAutoLoad = new QCheckBox(QStringLiteral("Charger automatiquement le dernier contexte"), this);
    cbAutoLoad->setObjectName(QStringLiteral("cbAutoLoad"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblExercice);
    layout->addWidget(listExercice);
    layout->addWidget(lblSecteur);
    layout->addWidget(listSecteur);
    layout->addWidget(cbAutoLoad);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLoadContext);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(listExercice, listSecteur);

    // "Charger" ends exec() with Accepted; Escape ends it with Rejected, which Execute turns into
    // false.
    connect(btnLoadContext, &QPushButton::clicked, this, &QDialog::accept);
}

// The output arguments and the auto-load state are written only after the acceptance test, so a
// cancelled dialog leaves the caller's values as they were. An ID is 0 when its list had no
// selected item.
bool TDialogChoixContextForm::Execute(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte,
                                      TID& aExerciceID, TID& aSecteurID, QWidget* parent)
{
    TDialogChoixContextForm form(aClient, aContexte, Parent(parent));
    if (form.exec() != QDialog::Accepted) {
        return false;
    }
    aExerciceID = form.ExerciceID();
    aSecteurID = form.SecteurID();
    aContexte.SetAutoOpen(form.cbAutoLoad->isChecked());
    return true;
}

bool TDialogChoixContextForm::IsValide() const
{
    return listSecteur->currentIndex() >= 0 && listExercice->currentIndex() >= 0;
}

TID TDialogChoixContextForm::ExerciceID() const
{
    return IdSelectionne(*listExercice);
}

TID TDialogChoixContextForm::SecteurID() const
{
    return IdSelectionne(*listSecteur);
}

// The exchange returns the old flag while setting it: false on the first show, so FormShow runs,
// then true on later ones. Filling the lists again would replace what the user had selected.
void TDialogChoixContextForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!std::exchange(shown_, true)) {
        FormShow();
    }
}

void TDialogChoixContextForm::FormShow()
{
    // Must come before the lists, whose calls dereference the client. The combo boxes stay empty
    // here, so both ID getters give 0.
    if (!FClient) {
        listSecteur->setEnabled(false);
        listExercice->setEnabled(false);
        foundation::Interaction().ShowMessage(session::TChoixContexte::TexteConnexionIndisponible());
        return;
    }
    Remplit(*listSecteur, session::TChoixContexte::ListeSecteurs(*FClient, FContexte));
    Remplit(*listExercice, session::TChoixContexte::ListeExercices(*FClient, FContexte.ExerciceID()));
    cbAutoLoad->setChecked(FContexte.AutoOpen());
}

// The label starts with the default description; DemandeUnSecteur replaces it through
// SetDescription before the form is shown.
TDialogChoixSecteurForm::TDialogChoixSecteurForm(data::TSQLRest* aClient,
                                                 session::TContexteUtilisateur& aContexte, QWidget* parent)
    : QDialog(parent, kSansBouton | Qt::WindowStaysOnTopHint), fClient(aClient), fContexte(aContexte)
{
    setWindowTitle(QStringLiteral("Secteur d'attribution"));
    lblDescription =
        new QLabel(QString::fromStdString(session::TChoixContexte::DescriptionParDefaut()), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    cbSecteur = new QComboBox(this);
    cbSecteur->setObjectName(QStringLiteral("cbSecteur"));
    btnOK = new QPushButton(QStringLiteral("Valider"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    // The fixed size follows the label, so that the form grows with a longer description.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addWidget(cbSecteur);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Accepting an item of ID 5 gives 5. Escape gives -1, and so does the rejection that FormShow
// triggers when the list is empty.
TID TDialogChoixSecteurForm::DemandeUnSecteur(data::TSQLRest* aClient,
                                              session::TContexteUtilisateur& aContexte,
                                              const std::string& aDescription, QWidget* parent)
{
    TDialogChoixSecteurForm form(aClient, aContexte, Parent(parent));
    form.SetDescription(aDescription);
    return form.exec() == QDialog::Accepted ? form.SecteurSelected() : -1;
}

// The choice rule lives in TChoixContexte; the dialog is passed as a callback and opens only if
// that rule calls it. The callback captures this call's arguments by reference, so it must not be
// kept after the return.
TID TDialogChoixSecteurForm::ExecuteModeSaisie(data::TSQLRest* aClient,
                                               session::TContexteUtilisateur& aContexte,
                                               TID aSecteurDefautComptaSectorise, int aSecteurNombre,
                                               const std::string& aDescription, QWidget* parent)
{
    return session::TChoixContexte::ExecuteModeSaisie(
        aSecteurDefautComptaSectorise, aContexte.SecteurID(), aSecteurNombre,
        [&] { return DemandeUnSecteur(aClient, aContexte, aDescription, parent); });
}

void TDialogChoixSecteurForm::SetDescription(const std::string& value)
{
    lblDescription->setText(QString::fromStdString(value));
}

TID TDialogChoixSecteurForm::SecteurSelected() const
{
    return IdSelectionne(*cbSecteur);
}

void TDialogChoixSecteurForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!std::exchange(shown_, true)) {
        FormShow();
    }
}

void TDialogChoixSecteurForm::FormShow()
{
    // A null client skips the filling and leaves the combo box empty, which leads to the same
    // rejection as a base without a sector to offer.
    if (fClient) {
        Remplit(*cbSecteur, session::TChoixContexte::ListeSecteursAttribution(*fClient, fContexte));
    }
    // Nothing to choose: the form closes at once, as a cancel.
    if (cbSecteur->count() == 0) {
        // The zero timer delays reject() until control is back in the event loop, after the show
        // event is finished. With the form as its context object, the call is dropped if the form
        // is destroyed first.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

} // namespace ardela::ui
