#pragma once

#include "session/login/db_list.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTimer;

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

// One saved logon of a server, as the login window reads it.
struct TLoginConnexion {
    std::string Email;
    std::string Password; // empty: no password saved
    std::string Base;     // the title of the base last opened with it
};

// What the login window asks of the server list (`Serveurs.json`); servers by position.
class IServeursConnexion {
public:
    virtual ~IServeursConnexion() = default;
    virtual int Count() const = 0;
    virtual std::string Name(int server) const = 0;
    virtual std::string URI(int server) const = 0;
    virtual void Add(const std::string& name, const std::string& uri) = 0;
    virtual std::string LastServer() const = 0;
    virtual void SetLastServer(const std::string& name) = 0;
    // The e-mails of its logins, most recent first.
    virtual std::vector<std::string> Logins(int server) const = 0;
    // The login of exactly that e-mail (letter case counts), none when not saved.
    virtual std::optional<TLoginConnexion> FindLogin(int server, const std::string& email) const = 0;
    // The login of that e-mail, made when missing, moved to the front, then given those values.
    virtual void AddLogins(int server, const TLoginConnexion& login) = 0;
    virtual void Save() = 0;
    // The editor of the list; true when the list was changed.
    virtual bool Editer(QWidget* parent) = 0;
};

// The login window: a server, a logon and its password, then one of the user's bases.
class TConnexionForm : public QDialog {
    Q_OBJECT
public:
    // Ticks of one second without any input after which the base list gives way to the login page.
    static constexpr int kTicksInactivite = 1770;

    explicit TConnexionForm(std::unique_ptr<IServeursConnexion> servers, QWidget* parent = nullptr);
    ~TConnexionForm() override;

    // Shows the window modally; the open base of the chosen line, none when the user gave up.
    static std::shared_ptr<session::TBase> Execute(std::unique_ptr<IServeursConnexion> servers,
                                                   QWidget* parent = nullptr);

    // The window's rules, as its controls run them.
    void RemplitServeurs();
    void ChoixServeur();
    void ChoixLogin();
    void cbbExit();
    // Raises what went wrong while the bases were listed (the window is then disconnected).
    void Connecter();
    void Disconnect();
    void SeDeconnecter();
    // Closes with OK unless the chosen base is locked.
    void Ouvrir();
    void FiltreChange();
    void MotDePasseOublie();
    void PriseEnMainADistance();
    void ActiverLog();
    // One second of the inactivity timer; any input of the application sets the count back to 0.
    void Tick();
    int Inactivite() const { return inactivite_; }

    // The chosen line's entry, none without one.
    const session::TSQLDbList* BaseChoisie() const;
    bool SurListeBases() const;

    QComboBox* cbbServeurs;
    QComboBox* cbbLogin;
    QLineEdit* edPassword;
    QPushButton* btnVoirPassword;
    QCheckBox* chkEnregistrer;
    QCheckBox* chkLog;
    QPushButton* btnConnecter;
    QPushButton* btnEditerListe;
    QPushButton* btnMotDePasseOublie;
    QPushButton* btnAssistance;
    QTextBrowser* txtAide;
    QLabel* lUtilisateur;
    QLabel* lblVersion1;
    QLabel* Version2;
    QListWidget* lstListeBases;
    QLineEdit* edtFiltre;
    QPushButton* btnOuvrir;
    QPushButton* btnDeconnecter;

protected:
    // The message that the window posts itself to close and to end the program.
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AfficheListe(bool liste);
    void RemplitListe();
    int ServeurCourant() const;

    std::unique_ptr<IServeursConnexion> FServers;
    session::TListeBases lignes_;
    bool FListeBaseUpdate = false;
    int fCurrentServeur = -1;
    int fCurrentUser = -1;
    QStackedWidget* pages_;
    QTimer* timer_;
    int inactivite_ = 0;
};

} // namespace ardela::ui
