#pragma once

// The wizard of the legal export of entries of the open base's fiscal year: checks, settings,
// preparation, preview, the file with its reports, the re-read, and for a base on the maker's
// server the signed sending.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace ardela::session {
class IBaseComptable;
}
namespace ardela::exchange {
class TExportFec;
}

namespace ardela::ui {

class TExporterFEC : public QDialog {
public:
    enum Page {
        PageDatePeriode,
        PageCompte,
        PageEquilibre,
        PageTypeFec,
        PageParametrage,
        PageTestDonnee,
        PageFEC,
        PageEnregistre,
        PageFinal,
        PageTestFec,
        PageSignature
    };

    // `Signe`: the export is zipped and handed to the server's signing service, which mails it
    // to the address given; otherwise it stays in the folder given.
    TExporterFEC(session::IBaseComptable& Base, bool Signe, QWidget* parent);
    ~TExporterFEC() override;

    // The export right is checked first; refused, nothing is shown.
    static void Execute(session::IBaseComptable& Base, QWidget* parent);

    Page PageCourante() const;
    void Suivant();
    void Precedent();

    QCheckBox* CBPasserOutre = nullptr;
    QCheckBox* CBEffaceNumeroFec = nullptr;
    QCheckBox* CBToutesEcritures = nullptr;
    QLabel* LabelFin = nullptr;
    QPlainTextEdit* MemoPeriode = nullptr;
    QTableWidget* GrilleComptes = nullptr;
    QLabel* LabelErreurComptes = nullptr;
    QPlainTextEdit* MemoEquilibre = nullptr;
    QLabel* LabelErreurEquilibre = nullptr;
    QRadioButton* RBPiece = nullptr;
    QRadioButton* RBPieceEcriture = nullptr;
    QRadioButton* RBPieceCloture = nullptr;
    QRadioButton* RBVideEcriture = nullptr;
    QRadioButton* RBVideCloture = nullptr;
    QPlainTextEdit* MemoDonnees = nullptr;
    QTableWidget* GrilleFec = nullptr;
    QLineEdit* EditSiren = nullptr;
    QLineEdit* EditDestination = nullptr; // the e-mail address, or the folder
    QLabel* ErreurEnregistre = nullptr;
    QPlainTextEdit* MemoFinal = nullptr;
    QPlainTextEdit* MemoTest = nullptr;
    QLabel* LabelSignature = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* btnFermer = nullptr;

private:
    QWidget* NouvellePage(const QString& titre);
    void Affiche(Page page);
    void EvalueDatePeriode();
    void VerifieComptes();
    void VerifieEquilibre();
    void Prepare();
    void MontreFec();
    bool ValideEnregistre();
    void Enregistre();
    void EnvoieSigne();
    // Whether moving past a page with errors may go on: only with "Passer outre", asked and
    // written to the audit trail.
    bool PasseOutre(const std::string& quoi);
    void EnregistreListe(const std::vector<std::string>& lignes);

    session::IBaseComptable& FBase;
    bool fSignedFEC;
    std::unique_ptr<exchange::TExportFec> export_;
    QStackedWidget* pages_ = nullptr;
    QLabel* titre_ = nullptr;
    std::vector<QString> titres_;
    std::vector<std::string> rapportComptes_;
    std::vector<std::string> memoEquilibre_;
    int nbErr_ = 0;
    bool equilibre_ = true;
    bool prepare_ = false;
    std::string fCheminExport;      // the subfolder written
    std::string dossierTemporaire_; // signed mode: deleted with the wizard
    std::vector<std::string> testFec_;
};

} // namespace ardela::ui
