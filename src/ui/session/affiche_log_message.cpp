/*
 * Moves one message at a time between a list object and a form of widgets. Remplit copies a
 * message into the controls and SauveMessageCourant rebuilds one from them, so unsaved edits live
 * in the controls alone. AfficheRow joins the two: it writes the old row, reads the new one, fills
 * the form and sets the buttons. The text of lblID tells whether a message is on screen, while
 * numeroCourant_ holds its row.
 */
#include "ui/session/affiche_log_message.h"

#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/gestion_erreur.h"
#include "ui/foundation/run_handler.h"
#include "ui/widgets/frm_rv_simple_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// Auto-default is turned off because Enter in a line edit of a QDialog would otherwise click one
// of these buttons.
QPushButton* Bouton(const char* nom, const QString& texte, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(QString::fromLatin1(nom));
    bouton->setAutoDefault(false);
    return bouton;
}

void AjouteTextes(QComboBox& combo, const std::vector<std::string>& textes)
{
    for (const auto& texte : textes) {
        combo.addItem(QString::fromStdString(texte));
    }
}

} // namespace

TAfficheLogMessage::TAfficheLogMessage(data::TSQLRest& fRest, session::TTestMembreAssistance estMembre,
                                       QWidget* parent)
    : QDialog(parent), fListeMessage(fRest, std::move(estMembre))
{
    setWindowTitle(QStringLiteral("Gestion des messages de l'écran acceuil"));
    cbTypeMessage = new QComboBox(this);
    // The combo's index is cast to and from TTypePublication, so these texts must come in the
    // order of the enum's values.
    AjouteTextes(*cbTypeMessage, session::TypesPublicationTextes());
    edtNumeroVersion = new QLineEdit(this);
    cbTypeBase = new QComboBox(this);
    EdtDate = new QLineEdit(this);
    EdtDate->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    cbb1 = new QComboBox(this);
    cbb1->setEditable(true);
    AjouteTextes(*cbb1, session::TextesLienInternet());
    edt1 = new QLineEdit(this);
    chkFondamentalFichier = new QCheckBox(QStringLiteral("Fondamental pour l'usage du fichier"), this);
    chkFondamentalCompta = new QCheckBox(QStringLiteral("Fondamental pour l'usage de la comptabilité"), this);
    // Made without text: until Remplit writes a number here, SauveMessageCourant takes it that no
    // message is on screen.
    lblID = new QLabel(this);
    lblID->setObjectName(QStringLiteral("lblID"));
    EDITOR = new QTextEdit(this);
    EDITOR->setObjectName(QStringLiteral("EDITOR"));
    btnFirst = Bouton("btnFirst", QStringLiteral("<< Premier"), this);
    btnPrevious = Bouton("btnPrevious", QStringLiteral("< Précédent"), this);
    btnNext = Bouton("btnNext", QStringLiteral("Suivant >"), this);
    btnLast = Bouton("btnLast", QStringLiteral("Dernier >>"), this);
    btnAjoute = Bouton("btnAjoute", QStringLiteral("Ajoute Message"), this);
    btn1 = Bouton("btn1", QStringLiteral("Edit avancé"), this);
    btnFermer = Bouton("btnFermer", QStringLiteral("Fermer"), this);

    auto* champs = new QFormLayout;
    champs->addRow(QStringLiteral("Type de message"), cbTypeMessage);
    champs->addRow(QStringLiteral("Version"), edtNumeroVersion);
    champs->addRow(QStringLiteral("Type de base"), cbTypeBase);
    champs->addRow(QStringLiteral("Date"), EdtDate);
    champs->addRow(QStringLiteral("Texte du lien"), cbb1);
    champs->addRow(QStringLiteral("Adresse du lien"), edt1);
    champs->addRow(chkFondamentalFichier);
    champs->addRow(chkFondamentalCompta);
    champs->addRow(QStringLiteral("ID"), lblID);
    auto* navigation = new QHBoxLayout;
    for (auto* bouton : {btnFirst, btnPrevious, btnNext, btnLast, btnAjoute, btn1}) {
        navigation->addWidget(bouton);
    }
    navigation->addStretch();
    navigation->addWidget(btnFermer);
    auto* page = new QVBoxLayout(this);
    page->addLayout(champs);
    page->addWidget(EDITOR, 1);
    page->addLayout(navigation);
    resize(800, 600);

    connect(btnFirst, &QPushButton::clicked, this, [this] { RunHandler([this] { AfficheRow(1); }); });
    connect(btnPrevious, &QPushButton::clicked, this,
            [this] { RunHandler([this] { AfficheRow(numeroCourant_ - 1); }); });
    connect(btnNext, &QPushButton::clicked, this,
            [this] { RunHandler([this] { AfficheRow(numeroCourant_ + 1); }); });
    connect(btnLast, &QPushButton::clicked, this,
            [this] { RunHandler([this] { AfficheRow(fListeMessage.Nombre()); }); });
    connect(btnAjoute, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            // Written before the new row is made, so a date that cannot be read raises here and no
            // message is added. The jump to Nombre() relies on the new message being the last row.
            SauveMessageCourant();
            fListeMessage.Ajoute();
            AfficheRow(fListeMessage.Nombre());
        });
    });
    connect(btn1, &QPushButton::clicked, this, [this] { TfrmRVSimpleEditor::Edit(this, EDITOR); });
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);

    // The types must be in the combo before the first AfficheRow, because Remplit finds the
    // message's type through the id kept as item data.
    fListeMessage.Charge();
    for (const auto& [nom, id] : fListeMessage.TypesBase()) {
        cbTypeBase->addItem(QString::fromStdString(nom), QVariant::fromValue<qlonglong>(id));
    }
    // Opens on the last row. With no message there is no row to read, as rows start at 1, so only
    // the buttons are set.
    if (fListeMessage.Nombre() > 0) {
        AfficheRow(fListeMessage.Nombre());
    } else {
        MetAJourBoutons();
    }
}

void TAfficheLogMessage::Affiche(data::TSQLRest& RestClient, session::TTestMembreAssistance estMembre,
                                 QWidget* parent)
{
    // The construction is inside the try as well: a refusal is raised there, and exec is then not
    // reached.
    try {
        TAfficheLogMessage editeur(RestClient, std::move(estMembre), parent);
        editeur.exec();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

// The order protects the edits: if the save or the read raises, numeroCourant_ and the controls
// still belong to the old row. On row 3, "Suivant" asks for row 4: row 3 is written, row 4 is
// read, and only then does numeroCourant_ become 4.
void TAfficheLogMessage::AfficheRow(std::size_t N)
{
    SauveMessageCourant();
    const session::TMessageAccueil message = fListeMessage.Lit(N);
    numeroCourant_ = N;
    Remplit(message);
    MetAJourBoutons();
}

void TAfficheLogMessage::Remplit(const session::TMessageAccueil& message)
{
    cbTypeMessage->setCurrentIndex(static_cast<int>(message.TypePublication));
    edtNumeroVersion->setText(QString::fromStdString(message.Build));
    EdtDate->setText(message.DatePublication.IsNoDate()
                         ? QString()
                         : QString::fromStdString(foundation::DateToStr(message.DatePublication,
                                                                        foundation::FrenchFormatSettings())));
    cbb1->setCurrentText(QString::fromStdString(message.TexteLienInternet));
    edt1->setText(QString::fromStdString(message.AdresseLienInternet));
    chkFondamentalCompta->setChecked(message.FondamentalCompta);
    chkFondamentalFichier->setChecked(message.FondamentalFichier);
    lblID->setText(QString::number(message.ID));
    // A message without a type selects nothing (-1); findData also gives -1 for an id that is not
    // in the combo.
    cbTypeBase->setCurrentIndex(
        message.IdTypeBase ? cbTypeBase->findData(QVariant::fromValue<qlonglong>(*message.IdTypeBase)) : -1);
    if (message.Html.empty()) {
        EDITOR->clear();
    } else {
        EDITOR->setHtml(QString::fromStdString(message.Html));
        // Comes after setHtml, which replaces the whole content of the document.
        TfrmRVSimpleEditor::AddDataPictures(*EDITOR->document());
    }
}

// Rebuilds the whole message from the controls and hands it to the list at each call, whether or
// not anything was edited. A field added to the form has to be handled both here and in Remplit,
// or it is lost on the first change of row.
void TAfficheLogMessage::SauveMessageCourant()
{
    bool estNombre = false;
    const qlonglong id = lblID->text().toLongLong(&estNombre);
    if (!estNombre) {
        return;
    }
    session::TMessageAccueil message;
    message.ID = id;
    // No selection is index -1, which is no enum value; it is raised to 0, the first type.
    message.TypePublication =
        static_cast<session::TTypePublication>(std::max(0, cbTypeMessage->currentIndex()));
    // With nothing selected IdTypeBase stays unset, which Remplit shows again as no selection.
    if (cbTypeBase->currentIndex() >= 0) {
        message.IdTypeBase = cbTypeBase->currentData().toLongLong();
    }
    message.Build = edtNumeroVersion->text().toStdString();
    // Trimmed first, so a field of blanks counts as no date and not as a bad one.
    const std::string date = EdtDate->text().trimmed().toStdString();
    if (!date.empty()) {
        // a text that is no date raises: the message stays on screen for it to be put right
        message.DatePublication = foundation::StrToDate(date, foundation::FrenchFormatSettings());
    }
    message.TexteLienInternet = cbb1->currentText().toStdString();
    message.AdresseLienInternet = edt1->text().toStdString();
    message.FondamentalCompta = chkFondamentalCompta->isChecked();
    message.FondamentalFichier = chkFondamentalFichier->isChecked();
    // toHtml returns a page skeleton even for an empty document; an empty string is stored
    // instead, which is what Remplit tests for.
    message.Html = EDITOR->document()->isEmpty() ? std::string() : EDITOR->toHtml().toStdString();
    fListeMessage.Sauve(message);
}

// With 5 messages, row 5 leaves "Premier" and "Précédent" active and turns off "Suivant" and
// "Dernier"; row 1 does the reverse.
void TAfficheLogMessage::MetAJourBoutons()
{
    const bool avecMessage = numeroCourant_ > 0;
    btnFirst->setEnabled(numeroCourant_ > 1);
    // Off on rows 0 and 1, which keeps numeroCourant_ - 1 from asking for row 0 or wrapping round,
    // as the type is unsigned.
    btnPrevious->setEnabled(numeroCourant_ > 1);
    btnNext->setEnabled(avecMessage && numeroCourant_ < fListeMessage.Nombre());
    btnLast->setEnabled(avecMessage && numeroCourant_ < fListeMessage.Nombre());
    // without a message there is nothing to edit, only one to add
    for (QWidget* controle :
         std::initializer_list<QWidget*>{cbTypeMessage, edtNumeroVersion, cbTypeBase, EdtDate, cbb1, edt1,
                                         chkFondamentalFichier, chkFondamentalCompta, EDITOR, btn1}) {
        controle->setEnabled(avecMessage);
    }
}

// QDialog brings accept, reject, Escape and the window's close button through done, so this one
// override covers them. Escape therefore writes the message too: no way of closing drops the
// edits.
void TAfficheLogMessage::done(int result)
{
    try {
        SauveMessageCourant();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        return;
    }
    QDialog::done(result);
}

} // namespace ardela::ui
