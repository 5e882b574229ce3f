#pragma once
// The frame that shows the report stores as one tree: the user's reports ("Mes états") and the
// reports of the reference base, the operations allowed on the selection, the description of
// a server report under the tree and the search over the server reports.
#include "session/reports/report_tree.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::data {
enum class TDroitAdmin;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
class TDiskServeurEtatProvider;
} // namespace ardela::session

namespace ardela::ui {

class TCadreTreeReport : public QWidget {
    Q_OBJECT
public:
    using TOnChange = std::function<void(TCadreTreeReport& Sender, const session::TReportNodedata* data)>;
    using TOnChanging = std::function<void(TCadreTreeReport& Sender, const session::TReportNodedata* data,
                                           bool& AllowChange)>;
    using TOnCanExport =
        std::function<void(TCadreTreeReport& Sender, const session::TReportNodedata* data, bool& CanExport)>;

    explicit TCadreTreeReport(QWidget* AOwner);
    ~TCadreTreeReport() override;

    session::IBaseComptable* Base() const { return FBase; }
    void SetBase(session::IBaseComptable* value) { FBase = value; }
    bool ModeDeveloppeur() const { return fModeDeveloppeur; }
    void SetModeDeveloppeur(bool value) { fModeDeveloppeur = value; }
    bool ModeSansPanneau() const { return fModeSansPanneau; }
    void SetModeSansPanneau(bool value);
    bool AutoPreview() const { return fAutoPreview; }
    void SetAutoPreview(bool value) { fAutoPreview = value; }
    bool ChargeEnCours() const { return fChargeEnCours; }
    void SetChargeEnCours(bool value) { fChargeEnCours = value; }
    // False while a preview loads: the tree is disabled and keeps its selection.
    bool CanChange() const { return FCanChange; }
    void SetCanChange(bool value);

    // The stores (not owned); each builds its root, none removes it.
    foundation::TFileProvider* RacineMesEtat() const { return FRacineMesEtat; }
    void SetRacineMesEtat(foundation::TFileProvider* value);
    // The entry "Exports" of the query tool, shown while a store is given.
    void SetRacineExport(foundation::TFileProvider* value);
    session::TDiskServeurEtatProvider* RacineEtatDefautServeur() const { return fFRacineEtatDefautServeur; }
    void SetRacineEtatDefautServeur(session::TDiskServeurEtatProvider* value);

    void SetOnChange(TOnChange value) { FOnChange = std::move(value); }
    void SetOnChanging(TOnChanging value) { FOnChanging = std::move(value); }
    void SetOnCanExport(TOnCanExport value) { FOnCanExport = std::move(value); }
    // The menu shown on a right click in the tree.
    void SetPopupMenu(QMenu* value) { popup_ = value; }

    session::TReportCanDos WhatCanDo() const { return FWhatCanDo; }
    bool isSelected() const { return SelectedNode() != nullptr; }
    const session::TReportNodedata* SelectedNode() const;
    // The root of the selection: its store's top; none when nothing is selected.
    const session::TReportNodedata* RacineSelection() const;
    const session::ReportTree& Arbre() const { return arbre_; }

    // Every level sorted by caption.
    void TrieArbre();
    // Selects by captions from a root ("\Mes états\Dossier\Etat.fr3"); nothing changes when
    // there is no such node.
    void TrouveNode(const std::string& ExpandedNodeName);
    // Selects by full name in the store.
    void SelectionNode(const std::string& ExpandedNodeName, bool isPath);
    void MetAJourWhatCanDo();
    // Fills the folder of the node again (the nearest folder or root) and selects the entry of
    // that full name, the folder itself when none is given.
    void RafraichitNoeud(const session::ReportNode* node, const std::string& name);

    // The operations of the actions (cadre_tree_report_actions.cpp). Those that need a right
    // check it first, under the name "TCadreTreeReport." + the handler's name; a refused right
    // or a cancelled question changes nothing.
    void ActionNewReportExecute();
    void ActionNewFolderExecute();
    void ActionRenameReportExecute();
    void ActionRenameFolderExecute();
    void ActionCutExecute();
    void ActionCopyExecute();
    void ActionPasteExecute();
    void ActionDelExecute();
    void ActionExporterExecute();
    void ActionImporterExecute();
    void ActionExportCSVExecute();
    void actOpenFolderExecute();
    void ActionGestionArdelaExecute();
    void ActionEffaceEtatByIDExecute();
    // The name of a new report or folder in the store's current folder, asked until the store
    // takes it and nothing holds it yet (Actuel, the entry's own name, is taken as it is); a
    // cancel ends the operation with a silent EAbort.
    std::string DemandeNomEtat(foundation::TFileProvider& Provider, const std::string& Proposition,
                               const std::string& Actuel = {});
    std::string DemandeNomDossier(foundation::TFileProvider& Provider, const std::string& Proposition,
                                  const std::string& Actuel = {});
    // "Editer": the report in the designer, after a dated copy in developer mode.
    void ActionEditReportExecute();

    // The search over the server reports: entering the box, the text typed, a row chosen,
    // and the button that brings the tree back.
    void EntreRecherche();
    void Recherche(const QString& texte);
    void ChoisitRecherche(int row);
    void FinRecherche();

    QTreeWidget* Tree = nullptr;
    QWidget* Panel2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* EDImageIndex = nullptr;
    QTableWidget* Grid = nullptr;
    QWidget* PanelDescriptif = nullptr;
    QLabel* LblNom = nullptr;
    QLabel* LblDate = nullptr;
    QPlainTextEdit* lblDescription = nullptr;

    QAction* ActionNewReport = nullptr;
    QAction* ActionNewFolder = nullptr;
    QAction* ActionEditReport = nullptr;
    QAction* ActionRenameReport = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionPaste = nullptr;
    QAction* ActionDel = nullptr;
    QAction* ActionPreviewReport = nullptr;
    QAction* ActionExporter = nullptr;
    QAction* ActionImporter = nullptr;
    QAction* ActionExportCSV = nullptr;
    QAction* ActionExportPDF = nullptr;
    QAction* ActionRenameFolder = nullptr;
    QAction* actOpenFolder = nullptr;
    QAction* ActionGestionArdela = nullptr;
    QAction* ActionEffaceEtatByID = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string DemandeNom(foundation::TFileProvider& Provider, const std::string& Prefixe,
                           const std::string& Proposition, const std::string& Actuel);
    // The right of the handler, asked of the central check; false when refused (it told why).
    bool Droit(const char* Handler, data::TDroitAdmin droit) const;
    // Keeps the selection for the next paste, as a copy or a cut.
    void Garde(const char* Handler, bool Copie);
    session::ReportNode* Selection() const;
    // The server's rows read again, for the IDs, images and descriptions of the nodes.
    void RelitServeur();
    // The whole root of the node filled again.
    void RechargeRacine(const session::ReportNode& node);
    // After a reload, the node cut or copied is found again by its name, or forgotten.
    void RetrouveStocke();
    void ConnecteActions();
    void ALCadreArbreEtatUpdate();
    void AfficheDescriptif(std::int64_t ID);
    void Reconstruit();
    void AjouteItems(QTreeWidgetItem* parent, const session::ReportNode& node);
    void Selectionne(const session::ReportNode* node);
    void Changement(QTreeWidgetItem* courant, QTreeWidgetItem* precedent);
    void Deploye(QTreeWidgetItem* item);
    void Replie(QTreeWidgetItem* item);
    void MenuContextuel(const QPoint& position);
    session::ReportNode* NodeDe(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemDe(const session::ReportNode* node) const;
    static void Images(QTreeWidgetItem& item, int image, int selection);

    session::ReportTree arbre_;
    std::unique_ptr<session::ListeEtatsServeur> liste_;
    foundation::TFileProvider* FRacineMesEtat = nullptr;
    const session::ReportNode* FRootMesEtat = nullptr;
    const session::ReportNode* FRootExport = nullptr;
    session::TDiskServeurEtatProvider* fFRacineEtatDefautServeur = nullptr;
    const session::ReportNode* FRootEtatBDDDefaut = nullptr;
    session::TReportCanDos FWhatCanDo;
    session::TReportStoredNode FStoredNode;
    // What identifies the stored node across reloads.
    session::TReportNodedata storedData_;
    TOnChange FOnChange;
    TOnChanging FOnChanging;
    TOnCanExport FOnCanExport;
    QMenu* popup_ = nullptr;
    bool FCanChange = true;
    bool FExpandEnCours = false;
    bool fCollapsEnCours = false;
    bool fAutoPreview = false;
    session::IBaseComptable* FBase = nullptr;
    bool fChargeEnCours = false;
    bool fModeSansPanneau = false;
    bool fModeDeveloppeur = false;
};

} // namespace ardela::ui
