#pragma once

// The support staff's screen over the table formats: the reference base's rows and overrides
// and the open base's rows, each in a list on its tab, with the deletion of an override and the
// removal of duplicated reference rows.

#include "session/reference/table_format.h"
#include "ui/shell/frame_cadre_detail.h"

#include <memory>

class QPushButton;
class QTabWidget;

namespace ardela::data {
class TQDConnection;
class TQDCustomDataSet;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class TCadreBP_TableFormat : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 300;

    explicit TCadreBP_TableFormat(QWidget* owner = nullptr);
    ~TCadreBP_TableFormat() override;

    // Support members only: another user gets the refusal and an empty screen.
    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    // The lists over those two bases; `Base` (may be nullptr) gives the labels and the stores.
    // Raises EAdminBaseParametrage for a user who is not a support member.
    void ConnecteSur(data::TQDConnection& ConnectionBP, data::TQDConnection& ConnectionArDeLa,
                     session::IBaseComptable* Base, session::TTestMembre estMembre);

    // ActionEffacer: deletes the focused override, after confirmation, on the override tab only.
    void Effacer();
    // Button1: removes the duplicated reference rows, after confirmation, then reads again.
    void Dedoublonne();

    QTabWidget* PCTypeTableFormat = nullptr;
    QWidget* TSServeur = nullptr;
    QWidget* TSServeurOverride = nullptr;
    QWidget* TSArDeLa = nullptr;
    QWidget* TSSynthese = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QAction* ActionEffacer = nullptr;

    TCadreGrille_ArDeLaFC* GrilleTableFormatBP = nullptr;
    TCadreGrille_ArDeLaFC* GrilleTableFormatBPOverride = nullptr;
    TCadreGrille_ArDeLaFC* GrilleTableFormatArDeLa = nullptr;
    TCadreGrille_ArDeLaFC* GrilleTableFormatSynthese = nullptr;

private:
    void LibereListes();

    std::shared_ptr<data::TQDCustomDataSet> fTableFormatBP;
    std::shared_ptr<data::TQDCustomDataSet> fTableFormatBPOverride;
    std::shared_ptr<data::TQDCustomDataSet> fTableFormatArDeLa;
    std::unique_ptr<data::TQDMemoryTable> fTableFormatSynthese;
    session::IBaseComptable* fBase = nullptr;
    data::TQDConnection* fConnectionBP = nullptr;
    data::TQDConnection* FConnectionArDeLa = nullptr;
    session::TTestMembre estMembre_;
};

} // namespace ardela::ui
