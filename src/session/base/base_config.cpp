// What the open base reads from its configuration: the base type, the identity that a backup
// carries and that the server mails a backup under, and the legal names of a Kelvra base.
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"

namespace ardela::session {

namespace {

constexpr int kTypeBaseKelvra = 13;
constexpr const char* kNomInconnu = "Erreur nom inconnu";

foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBase." + operation};
}

} // namespace

// Builds the configuration reader on first use and keeps it. The reader is tied to the user,
// sector and year current at that moment; later calls return the same object without looking at
// the user again.
TInfoConfig& TBase::InfoConfig()
{
    if (!d_->FInfoConfig) {
        const auto* user = Utilisateur();
        if (user == nullptr) {
            throw EBase("Aucun utilisateur n'est connecté à la base " + d_->FNomBase);
        }
        d_->FInfoConfig = std::make_unique<TInfoConfig>(RestClient(), *d_->signer_, SecteurCourant(),
                                                        AnneeExercice(), user->SUID, user->LogonName);
    }
    return *d_->FInfoConfig;
}

void TBase::LoadTypeBase()
{
    const auto trace = Trace("LoadTypeBase");
    // -1 is both the default for a missing value and the fallback of the conversion. A base left
    // at -1 differs from kTypeBaseKelvra (13), so GetInfoLegal refuses it.
    d_->FTypeBase = static_cast<int>(
        InfoConfig().GetValue("Base.TypeBase", ConfigScope::None, foundation::Value(-1)).ToInt64Or(-1));
}

void TBase::SendSauvegarde()
{
    const auto* user = Utilisateur();
    if (user == nullptr) {
        throw EBase("Aucun utilisateur n'est connecté à la base " + d_->FNomBase);
    }
    // The audit entry comes after the service call, so a send that throws is not recorded as a
    // backup.
    Services().SendSauvegarde(InfoConfig().Base_SUID(), user->SUID, user->LogonName);
    PisteAuditDataset().Sauvegarde("a", "");
}

std::vector<std::pair<std::string, std::string>> TBase::InformationSauvegarde(const std::string& NomBase)
{
    // An empty NomBase means the name of the open base. The argument changes this one entry: the
    // SUID and IdParoisse still come from the open base.
    return {{"Base", NomBase.empty() ? d_->FNomBase : NomBase},
            {"SUID", d_->FConnexion->DBName()},
            {"IdParoisse", NumeroParoisse()},
            {"Date", foundation::FormatDateTime("dd/mm/yyyy hh:mm:ss.zzz", Maintenant(),
                                                foundation::FrenchFormatSettings())},
            {"VersionSauvegarde", "9"},
            {"Type", "Sauvegarde"}};
}

void TBase::GetInfoLegal(std::string& Paroisse, std::string& Consistoire, std::string& Region,
                         std::string& NumeroParoisse)
{
    // Tested before the first assignment, so the caller's four strings stay untouched when this
    // throws. FTypeBase is not loaded here: LoadTypeBase has to run first.
    if (d_->FTypeBase != kTypeBaseKelvra) {
        throw EBase(
            "\"GetInfoLegal\" : La fonction \"NomsLegaux\" n'est utilisable que sur les bases de type "
            "\"Kelvra\"");
    }
    // The parameter hides the method of the same name, hence the explicit this.
    NumeroParoisse = this->NumeroParoisse();
    Paroisse = NomParoisse();
    Consistoire = InfoConfig().Texte("Structure_Kelvra_Consistoire");
    Region = InfoConfig().Texte("Structure_Kelvra_Region");
}

std::string TBase::NomParoisse()
{
    return InfoConfig().GetValue("Structure.Nom", ConfigScope::None, foundation::Value(kNomInconnu)).ToText();
}

std::string TBase::NumeroParoisse()
{
    // A missing number comes back as "ERR" rather than as an exception, and InformationSauvegarde
    // then carries that text as IdParoisse.
    return InfoConfig()
        .GetValue("Base.Kelvra_IdNavBase", ConfigScope::YearUser, foundation::Value("ERR"))
        .ToText();
}

bool TBase::EnvoieBatchAvecPisteAudit(data::TSQLBatch& Batch, const std::string& What)
{
    // The arguments are evaluated before the send. ContexteErreur needs the configuration, so with
    // no user and no reader built yet it throws and the batch does not leave.
    return data::BatchSendAvecPisteAudit(RestClient(), *d_->signer_, ContexteErreur(), Batch, What, {},
                                         nullptr, d_->FClock, EnvoiAssistance());
}

data::TContexteErreurSystem TBase::ContexteErreur()
{
    auto& config = InfoConfig();
    data::TContexteErreurSystem contexte;
    contexte.StructureNom = config.GetDirect("Structure.Titre");
    contexte.StructureSUID = config.GetDirect("Structure.SUID");
    contexte.BaseTitre = config.GetDirect("Base.Titre");
    contexte.BaseSUID = config.GetDirect("Base.SUID");
    contexte.BaseVersion = config.GetDirect("Base.Version");
    return contexte;
}

} // namespace ardela::session
