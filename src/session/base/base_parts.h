#pragma once

// The parts of the open base, for the units that implement it: base.h names them only, so that
// what includes the base does not compile them all.
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "session/base/comptes_lucratif_list.h"
#include "session/base/moteur_comptable.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/requette_sql.h"
#include "session/reports/formats_impression.h"
#include "session/rights/verif_droit.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/envoi_mail_assistance.h"
#include "session/services/signature_service_ardela.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {

struct TBase::Impl {
    int FTypeBase = -1;
    std::string FNomBase;
    bool FAutoriserCompteNonOfficiel = false;
    std::string FVersionExe;
    bool FValide = false;
    std::string FNomUtilisateur;
    SetOfRecopieCompta FTypeRecopieRecette;
    SetOfRecopieCompta FTypeRecopieDepense;
    SetOfRecopieCompta FTypeRecopieVirement;
    SetOfRecopieCompta FTypeRecopieMultiLigneEdit;
    SetOfRecopieCompta FTypeRecopieMultiLigne;
    bool FGardeConnection = false;
    std::string FGuid;
    data::TQDSession* fSession = nullptr;
    bool fForceDroit = false;
    bool fModeDeveloppeurEcranEtat = false;
    TParametresImpression fParametresImpression;
    bool fDoubleIndentification = false;
    // Five wrong codes lock the second identification for as long as the base stays open.
    bool doubleIdentificationBloquee_ = false;
    TID fIDDerniereGeneration = 0;
    TID fIdConnectee = 0; // the session's row in the server's registry, 0 before the first sign
    TClock FClock;
    IEnvoiMailAssistance* envoiMail_ = nullptr;
    std::shared_ptr<const data::TSQLArDeLaModel> model_;

    // Declared in the order they depend on each other, so that each goes before what it uses.
    std::shared_ptr<data::TQDConnection> FConnexion;
    std::unique_ptr<TClient_RestServiceArDeLa> FServices;
    std::unique_ptr<TSignatureServiceArDeLa> signer_;
    std::unique_ptr<TContexteUtilisateur> FContexteUtilisateur;
    std::unique_ptr<TContexteComptable> FContexteComptable;
    std::unique_ptr<data::TPisteAuditDataset> FPisteAudit;

    // Accounts, piece numbering and balances.
    std::optional<std::vector<std::string>> FListeCompteCotisation;
    std::optional<std::vector<std::string>> FListeCompteNominatif;
    std::shared_ptr<data::TQDMemoryTable> FTableBalancePO;
    std::shared_ptr<data::TQDMemoryTable> FTableBalancePI;
    std::shared_ptr<data::TQDMemoryTable> FTableLienOfficielInterne;
    std::unique_ptr<TComptesLucratifList> FListeComptesLucratifs;
    // The configuration, the files and the reference base of the open base.
    std::unique_ptr<TInfoConfig> FInfoConfig;
    std::shared_ptr<data::TQDFileProvider> FUserFile;
    // Keyed by folder and file name, without case, and by whether the user's copy is laid over.
    std::map<std::string, std::unique_ptr<foundation::TBloqueFile>> FBloqueFiles;
    std::string fichierMachine_ = "/etc/machine-id";
    std::unique_ptr<data::TQDConnection> connexionBP_;
    std::unique_ptr<TSettingBase> FBaseParametrageServeur;
    // Owned by the base alone, so never freed behind its back; last: they use the base and go
    // before anything of it.
    std::unique_ptr<TReportBase> FReport;
    std::unique_ptr<TScriptBase> FScript;
};

} // namespace ardela::session
