#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

enum class TSendMailMode { smHotline, smBackup, smOther, smSelf };

// "Envoi d'un mail": one e-mail with copies and attachments, written by the user and handed to
// the central mail relay. Callers fill its properties, show it modally and read back what the
// user left in it.
class TSendMailForm : public QDialog {
    Q_OBJECT
public:
    // The base, not owned, gives the technical information block; without one there is none.
    explicit TSendMailForm(session::IBaseComptable* Base, QWidget* parent = nullptr);
    ~TSendMailForm() override;

    // The technical information block of the open base.
    static std::string InitMemoInfo(session::IBaseComptable& fBase);
    // The support request: from the user's logon to the support address, with the technical
    // information; the user is told the outcome.
    static void SendMailAssistance(session::IBaseComptable& ABase);
    // The files sent to that recipient, who cannot be changed; the user is told the outcome.
    static void SendFichiers(session::IBaseComptable* ABase, const std::vector<std::string>& ListeFichier,
                             const std::string& Destinataire);
    static void SendFichiers(session::IBaseComptable* ABase, const std::string& FileName,
                             const std::string& Destinataire);

    // Adds the full path to the attachments and its file name to the list; a path that is no
    // readable file is refused with "Le fichier " + path + " n'existe pas".
    void AddAttachementFile(const std::string& St);
    const std::vector<std::string>& Pieces() const { return fListeFile; }
    // Ticks and shows the box of the technical information.
    void ActiveInfoOrdi();

    std::string Expediteur() const;
    void SetExpediteur(const std::string& value);
    std::string Destinataire() const;
    void SetDestinataire(const std::string& value);
    std::string CopieA() const;
    void SetCopieA(const std::string& value);
    std::string Sujet() const;
    void SetSujet(const std::string& value);
    std::string Texte() const;
    void SetTexte(const std::string& value);
    std::string Signature() const;
    void SetSignature(const std::string& value);
    bool CopieAExpediteur() const;
    void SetCopieAExpediteur(bool value);
    void SetDestinataireModifiable(bool value);
    // Subject, recipient and body.
    void SetModifiable(bool value);
    TSendMailMode Mode() const { return FMode; }
    void SetMode(TSendMailMode value) { FMode = value; }
    const std::string& InitialDir() const { return fInitialDir; }
    void SetInitialDir(const std::string& value) { fInitialDir = value; }
    // The text of the last sending error; empty after a sending without error.
    const std::string& ResultatMessage() const { return fResultatMessage; }

    // "Envoyer": an invalid sender or recipient is shown and the window stays open; otherwise the
    // mail is sent and the window closes, accepted when the relay took it.
    void EnvoyezClick();
    // "Ajout": the file the user picks is attached.
    void AjoutClick();

    QLineEdit* EditFrom = nullptr;
    QLineEdit* EditTo = nullptr;
    QLineEdit* CarbonCopy = nullptr;
    QLineEdit* EditSubject = nullptr;
    QPlainTextEdit* MemoBody = nullptr;
    QPlainTextEdit* MemoSignature = nullptr;
    QListWidget* ListFile = nullptr;
    QCheckBox* CbCopieAMoi = nullptr;
    QCheckBox* CBInfoPoste = nullptr;
    QPushButton* BtnAjout = nullptr;
    QPushButton* BtnEnvoyer = nullptr;
    QPushButton* BtnFermer = nullptr;
    QPushButton* BtnAnnuler = nullptr;

private:
    // Shows the window; tells the user `succes` after a sending, or the error of a failed one.
    void ExecuteEtInforme(const std::string& succes);
    // The body as it is sent: message, signature and, when ticked, the information block.
    std::string Corps() const;

    session::IBaseComptable* FBase;
    std::vector<std::string> fListeFile;
    TSendMailMode FMode = TSendMailMode::smOther;
    std::string fInitialDir;
    std::string fResultatMessage;
    QLabel* LabelEnvoi = nullptr;
};

} // namespace ardela::ui
