#pragma once

#include "session/aide/aide_imputation.h"

#include <QDialog>
#include <QTextBrowser>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TComboCompte;

// The article's HTML as text only: no script runs and no picture, style or page is fetched.
class TVueHtmlSansRessource : public QTextBrowser {
    Q_OBJECT
public:
    explicit TVueHtmlSansRessource(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// "Aide à l'imputation": key words typed, the knowledge base's articles listed 100 ms later,
// the selected one shown with what the base's chart says of its account. The requests run on a
// worker, bounded by the time-out of the settings; their answers come back to the window.
class TEcranAideImputation : public QDialog {
    Q_OBJECT
public:
    TEcranAideImputation(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TEcranAideImputation() override;
    TEcranAideImputation(const TEcranAideImputation&) = delete;
    TEcranAideImputation& operator=(const TEcranAideImputation&) = delete;

    // Shows the window over the account combo; a confirmed article with an account number puts
    // it into the combo's field. Where the service is not available, says so and opens nothing.
    static void Execute(session::IBaseComptable& Base, TComboCompte* Combo, QWidget* parent);

    // The account of the selected article; empty when none or when its title names none.
    std::string NumeroChoisi() const;
    const std::vector<session::TResultatAide>& Resultats() const { return resultats_; }
    // The search of the text typed, and the article of a row; the answers arrive later.
    void Recherche();
    void ChoisitLigne(int ligne);
    bool RequeteEnCours() const { return enCours_ > 0; }

    QLineEdit* SearchText = nullptr;
    QTableWidget* Grille = nullptr;
    QLabel* LCompte = nullptr;
    TVueHtmlSansRessource* RVCompte = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BAnnuler = nullptr;
    QTimer Timer1;

private:
    // Runs the request on a worker; Suite gets the body on the window's thread, an error is shown.
    void Lance(const std::string& cible, std::function<void(const std::string&)> suite);
    void AfficheResultats(const std::string& corps);
    void AfficheArticle(int ligne, const std::string& corps);

    session::IBaseComptable& FBase;
    session::TReglagesAideImputation reglages_;
    std::vector<session::TResultatAide> resultats_;
    std::vector<std::thread> travaux_;
    int enCours_ = 0;
    int generation_ = 0;
};

} // namespace ardela::ui
