#pragma once
// The modal "Choisir un état": the report tree over the server's store and the user's, from
// which the user picks a report and gets its full name and its code.
#include <QDialog>

#include <memory>
#include <string>

class QPushButton;

namespace ardela::foundation {
class TDiskFileProvider;
}
namespace ardela::session {
class IBaseComptable;
class TDiskServeurEtatProvider;
} // namespace ardela::session

namespace ardela::ui {

class TCadreTreeReport;

class TSelectFastReportEtat : public QDialog {
    Q_OBJECT
public:
    explicit TSelectFastReportEtat(QWidget* AOwner);
    ~TSelectFastReportEtat() override;

    session::IBaseComptable* Base() const { return FBase; }
    void SetBase(session::IBaseComptable* value) { FBase = value; }
    bool ModeSansPanneau() const { return fModeSansPanneau; }
    void SetModeSansPanneau(bool value) { fModeSansPanneau = value; }

    // The selected node's full name in its store; empty when nothing is selected.
    std::string ExpandFileName() const;
    // "P" (the user's store) or "L" (the server's) and the selection's name from the store's
    // top; empty when nothing is selected.
    std::string CodeFileName() const;

    // Builds the tree (done when the dialog is first shown).
    void FormShow();
    TCadreTreeReport* CadreTreeReport() const { return FCadreTreeReport; }

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCadreTreeReport* FCadreTreeReport = nullptr;
    std::unique_ptr<session::TDiskServeurEtatProvider> serveur_;
    std::unique_ptr<foundation::TDiskFileProvider> utilisateur_;
    session::IBaseComptable* FBase = nullptr;
    bool fModeSansPanneau = false;
};

// Shows the chooser without its description panel; on OK sets the full name and the code of
// the chosen report and answers true; after Cancel both stay as they were.
bool ChoisirEtatFastReport(session::IBaseComptable& Base, std::string& FullName, std::string& Code);

} // namespace ardela::ui
