/*
 * Lets the user write a mail and sends it through the relay, on a form that the static entry
 * points fill in for a support request or for a list of files. The widgets hold the state: setters
 * write into them, and sending reads them back through the getters. EnvoyezClick checks the
 * addresses, sends and closes the dialog; ExecuteEtInforme then turns the dialog's result and
 * fResultatMessage into a message for the user. Attachments live in fListeFile as full paths, row
 * for row with the names in ListFile, so both must be changed together.
 */
#include "ui/exchange/send_mail_form.h"

#include "foundation/messages/email.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/curseur_attente.h"
#include "session/base/base.h"
#include "session/base/info_technique_base.h"
#include "session/login/reglages_connexion.h"
#include "session/mail/relais_mail.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

// Base may be null: the sender check and the technical information are then left out, and the rest
// works the same.
TSendMailForm::TSendMailForm(session::IBaseComptable* Base, QWidget* parent) : QDialog(parent), FBase(Base)
{
    setWindowTitle(QStringLiteral("Envoi d'un mail"));
    const auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QString::fromLatin1(name));
        return line;
    };
    EditFrom = edit("EditFrom");
    EditTo = edit("EditTo");
    CarbonCopy = edit("CarbonCopy");
    EditSubject = edit("EditSubject");
    MemoBody = new QPlainTextEdit(this);
    MemoBody->setObjectName(QStringLiteral("MemoBody"));
    MemoSignature = new QPlainTextEdit(this);
    MemoSignature->setObjectName(QStringLiteral("MemoSignature"));
    ListFile = new QListWidget(this);
    ListFile->setObjectName(QStringLiteral("ListFile"));
    BtnAjout = new QPushButton(QStringLiteral("Ajout"), this);
    CbCopieAMoi = new QCheckBox(QStringLiteral("Envoyer une copie du mail à mon adresse"), this);
    CBInfoPoste =
        new QCheckBox(QStringLiteral("J'autorise à ajouter au courriel des informations concernant la "
                                     "version de ArDeLa que j'utilise, ainsi que sur mon ordinateur "),
                      this);
    // Hidden and unticked until ActiveInfoOrdi is called, so Corps adds no technical information
    // to an ordinary mail.
    CBInfoPoste->setVisible(false);
    LabelEnvoi = new QLabel(QStringLiteral("Envoi en cours"), this);
    LabelEnvoi->setVisible(false);
    BtnEnvoyer = new QPushButton(QStringLiteral("Envoyer"), this);
    BtnEnvoyer->setDefault(true);
    BtnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BtnFermer->setEnabled(false);
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    auto* champs = new QGridLayout;
    champs->addWidget(new QLabel(QStringLiteral("Indiquez ici votre adresse mail (obligatoire)"), this), 0,
                      1);
    champs->addWidget(new QLabel(QStringLiteral("Expéditeur :"), this), 1, 0);
    champs->addWidget(EditFrom, 1, 1);
    champs->addWidget(new QLabel(QStringLiteral("Pour :"), this), 2, 0);
    champs->addWidget(EditTo, 2, 1);
    champs->addWidget(new QLabel(QStringLiteral("Copie à :"), this), 3, 0);
    champs->addWidget(CarbonCopy, 3, 1);
    champs->addWidget(new QLabel(QStringLiteral("Sujet :"), this), 4, 0);
    champs->addWidget(EditSubject, 4, 1);
    auto* fichiers = new QHBoxLayout;
    fichiers->addWidget(ListFile);
    fichiers->addWidget(BtnAjout, 0, Qt::AlignTop);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(LabelEnvoi);
    boutons->addStretch();
    boutons->addWidget(BtnEnvoyer);
    boutons->addWidget(BtnFermer);
    boutons->addWidget(BtnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(champs);
    layout->addWidget(new QLabel(QStringLiteral("Votre message"), this));
    layout->addWidget(MemoBody, 3);
    layout->addWidget(new QLabel(QStringLiteral("Votre signature"), this));
    layout->addWidget(MemoSignature, 1);
    layout->addWidget(new QLabel(QStringLiteral("Fichier(s) joint(s) à votre message"), this));
    layout->addLayout(fichiers);
    layout->addWidget(CbCopieAMoi);
    layout->addWidget(CBInfoPoste);
    layout->addLayout(boutons);

    connect(BtnEnvoyer, &QPushButton::clicked, this, [this] { EnvoyezClick(); });
    connect(BtnAjout, &QPushButton::clicked, this, [this] { AjoutClick(); });
    connect(BtnFermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The list shows bare file names, so the path to open is taken from fListeFile at the same
    // row. The bounds test also covers the -1 that currentRow gives when no row is current.
    connect(ListFile, &QListWidget::itemDoubleClicked, this, [this] {
        const int ligne = ListFile->currentRow();
        if (ligne >= 0 && ligne < static_cast<int>(fListeFile.size())) {
            foundation::Interaction().OpenUrl(fListeFile[static_cast<std::size_t>(ligne)]);
        }
    });
}

TSendMailForm::~TSendMailForm() = default;

std::string TSendMailForm::InitMemoInfo(session::IBaseComptable& fBase)
{
    return session::InfoTechniqueBase(fBase);
}

// Rejected stands for both a cancel and a failed sending, and fResultatMessage tells them apart:
// empty means the user gave up and nothing is said, otherwise its text is shown.
void TSendMailForm::ExecuteEtInforme(const std::string& succes)
{
    if (exec() == QDialog::Accepted) {
        foundation::Interaction().MessageDialog({succes, foundation::DialogType::Information});
    } else if (!fResultatMessage.empty()) {
        // a failed sending is never left unsaid
        foundation::Interaction().MessageDialog({fResultatMessage, foundation::DialogType::Warning});
    }
}

// The support address comes from the connection settings and is locked. The sender is prefilled
// with the user name but stays editable, and must still pass the address check when the mail is
// sent.
void TSendMailForm::SendMailAssistance(session::IBaseComptable& ABase)
{
    const auto& reglages = session::ReglagesConnexion();
    TSendMailForm form(&ABase, QApplication::activeWindow());
    form.SetMode(TSendMailMode::smHotline);
    form.SetExpediteur(ABase.NomUtilisateur());
    form.SetDestinataire(reglages.EmailAssistance);
    form.SetDestinataireModifiable(false);
    form.ActiveInfoOrdi();
    form.SetSujet("Inscrivez ici le titre de votre demande");
    form.SetTexte("Inscrivez ici le texte de votre demande");
    form.ExecuteEtInforme("Vous allez recevoir un mail de l'assistance de prise en compte de cet envoi\r"
                          "et nous vous répondrons au plus vite\r"
                          "si ce n'est pas le cas contactez-nous au " +
                          reglages.TelephoneAssistance);
}

// The recipient is fixed by the caller. The try spans building the form, attaching the files and
// running it, so one missing file out of several throws before exec and the form is not shown at
// all. A relay failure does not arrive here: EnvoyezClick catches it and ExecuteEtInforme reports
// it.
void TSendMailForm::SendFichiers(session::IBaseComptable* ABase, const std::vector<std::string>& ListeFichier,
                                 const std::string& Destinataire)
{
    try {
        TSendMailForm form(ABase, QApplication::activeWindow());
        form.SetDestinataire(Destinataire);
        form.SetDestinataireModifiable(false);
        for (const auto& fichier : ListeFichier) {
            form.AddAttachementFile(fichier);
        }
        form.ExecuteEtInforme("Votre email est bien parti");
    } catch (const std::exception&) {
        foundation::Interaction().MessageDialog(
            {"Une erreur est survenue ...", foundation::DialogType::Warning});
    }
}

void TSendMailForm::SendFichiers(session::IBaseComptable* ABase, const std::string& FileName,
                                 const std::string& Destinataire)
{
    // The vector is spelled out to reach the list overload; a bare {FileName} would match this
    // very overload and call it without end.
    SendFichiers(ABase, std::vector<std::string>{FileName}, Destinataire);
}

void TSendMailForm::AddAttachementFile(const std::string& St)
{
    std::error_code erreur;
    // With the error_code overload, a path that cannot be examined gives false instead of a
    // filesystem_error, so it ends in the same EEnvoiMail as a missing file.
    if (!std::filesystem::is_regular_file(St, erreur)) {
        throw session::EEnvoiMail("Le fichier " + St + " n'existe pas");
    }
    // Path and name are added as a pair, which keeps the row numbers of the two lists equal.
    // Duplicates are not filtered: a file added twice takes two rows and is passed twice to the
    // relay.
    fListeFile.push_back(St);
    ListFile->addItem(ToQString(std::filesystem::path(St).filename().string()));
}

// Ticked by default but also made visible, so the user sees that the information will be added and
// can untick it.
void TSendMailForm::ActiveInfoOrdi()
{
    CBInfoPoste->setChecked(true);
    CBInfoPoste->setVisible(true);
}

std::string TSendMailForm::Expediteur() const
{
    return ToStdString(EditFrom->text());
}

void TSendMailForm::SetExpediteur(const std::string& value)
{
    EditFrom->setText(ToQString(value));
}

std::string TSendMailForm::Destinataire() const
{
    return ToStdString(EditTo->text());
}

void TSendMailForm::SetDestinataire(const std::string& value)
{
    EditTo->setText(ToQString(value));
}

std::string TSendMailForm::CopieA() const
{
    return ToStdString(CarbonCopy->text());
}

void TSendMailForm::SetCopieA(const std::string& value)
{
    CarbonCopy->setText(ToQString(value));
}

std::string TSendMailForm::Sujet() const
{
    return ToStdString(EditSubject->text());
}

void TSendMailForm::SetSujet(const std::string& value)
{
    EditSubject->setText(ToQString(value));
}

std::string TSendMailForm::Texte() const
{
    return ToStdString(MemoBody->toPlainText());
}

void TSendMailForm::SetTexte(const std::string& value)
{
    MemoBody->setPlainText(ToQString(value));
}

std::string TSendMailForm::Signature() const
{
    return ToStdString(MemoSignature->toPlainText());
}

void TSendMailForm::SetSignature(const std::string& value)
{
    MemoSignature->setPlainText(ToQString(value));
}

bool TSendMailForm::CopieAExpediteur() const
{
    return CbCopieAMoi->isChecked();
}

void TSendMailForm::SetCopieAExpediteur(bool value)
{
    CbCopieAMoi->setChecked(value);
}

// Disabling blocks typing only; Destinataire still reads the text, so a locked address is the one
// used for sending.
void TSendMailForm::SetDestinataireModifiable(bool value)
{
    EditTo->setEnabled(value);
}

// This also sets the recipient field, so it overrides an earlier SetDestinataireModifiable, and
// the last of the two calls wins. The body becomes read-only instead of disabled, so its text can
// still be selected and scrolled. Sender, copy and signature stay editable.
void TSendMailForm::SetModifiable(bool value)
{
    EditSubject->setEnabled(value);
    EditTo->setEnabled(value);
    MemoBody->setReadOnly(!value);
}

// Joins text and signature with one blank line: "Bonjour" and "Merci" give "Bonjour\r\n\r\nMerci".
// The separator is there even when the signature is empty. The technical information needs both
// the ticked box and a base, and follows directly after the signature.
std::string TSendMailForm::Corps() const
{
    std::string corps = Texte() + "\r\n\r\n" + Signature();
    if (CBInfoPoste->isChecked() && FBase != nullptr) {
        corps += InitMemoInfo(*FBase);
    }
    return corps;
}

// Sends what the widgets hold at the time of the click. An address that fails its check returns
// with the dialog still open, so it can be corrected; once sending has been tried, the dialog
// closes whatever the result. The message is cleared first because both the result and
// ExecuteEtInforme rely on it being empty unless this attempt fails.
void TSendMailForm::EnvoyezClick()
{
    fResultatMessage.clear();
    if (!foundation::IsEmailAddress(Expediteur())) {
        foundation::Interaction().ShowMessage("Votre courriel n'est pas valide, vérifiez le");
        return;
    }
    if (!foundation::IsEmailAddress(Destinataire())) {
        foundation::Interaction().ShowMessage(
            "Le courriel mail de votre destinataire n'est pas valide, vérifiez le");
        return;
    }
    // from an open base, the user sends only as themselves or as a proved alias
    if (auto* base = dynamic_cast<session::TBase*>(FBase);
        base != nullptr && !session::EmetteurAutorise(*base, Expediteur())) {
        // The dialog stays open with its text. The cast gives null for a missing base or one that
        // is not a TBase, and the check is then skipped.
        return;
    }
    try {
        // Scoped to the try block, so it is destroyed before the label is hidden, whether the
        // relay call returns or throws.
        const foundation::TCurseurAttente attente;
        LabelEnvoi->setVisible(true);
        // Lets the label be painted now, since the relay call below keeps the event loop from
        // running until it returns.
        foundation::Interaction().ProcessPendingEvents();
        // The fourth argument is the sender's own address when a copy is wanted and an empty
        // string otherwise, apart from the CopieA field.
        session::EnvoiMailParRelais(Expediteur(), Destinataire(), CopieA(),
                                    CopieAExpediteur() ? Expediteur() : std::string(), fListeFile, Sujet(),
                                    Corps(), {});
    } catch (const std::exception& e) {
        fResultatMessage = std::string("Erreur lors de l'envoi \"") + e.what() + "\"";
    }
    LabelEnvoi->setVisible(false);
    // The message doubles as the failure flag: empty gives Accepted, any text gives Rejected.
    done(fResultatMessage.empty() ? QDialog::Accepted : QDialog::Rejected);
}

void TSendMailForm::AjoutClick()
{
    foundation::FileChoiceRequest demande;
    demande.initialFolder = fInitialDir;
    // A cancelled choice holds no value and adds nothing; a chosen file goes through the same
    // existence test as those attached by callers.
    if (const auto fichier = foundation::Interaction().ChooseFile(demande)) {
        AddAttachementFile(*fichier);
    }
}

} // namespace ardela::ui
