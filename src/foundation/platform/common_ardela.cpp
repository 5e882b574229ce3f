/*
 * Answers questions about the installation from two main sources: version texts computed once from
 * the build's constants, and server settings that can be replaced while the program runs. The
 * settings live in one shared object behind a mutex; Reglages hands out a copy and SetReglages
 * swaps in a new value, so the other functions work on their own snapshot. Until SetReglages is
 * called the settings are empty: no host then counts as production or test, and the texts built
 * from them lack those parts.
 */
#include "foundation/platform/common_ardela.h"

#include "foundation/platform/build_version.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"
#include "foundation/text/version.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace ardela::foundation {

namespace {

struct Shared {
    std::mutex mutex;
    TReglagesServeurs reglages;
};

Shared& TheShared()
{
    // Made at the first use, so it is ready even for code that runs during static initialisation;
    // the language guarantees a single construction across threads.
    static Shared shared;
    return shared;
}

const TTextesVersion& ProgramVersion()
{
    // Kept until the program ends, which lets the version getters return references.
    static const TTextesVersion texts = TextesVersion(build::kFileVersion, build::kProductName);
    return texts;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // An unset setting must match nothing, or an empty host name would be taken for a configured
    // server.
    return !b.empty() && SameText(a, b);
}

} // namespace

TTextesVersion TextesVersion(const std::string& fileVersion, const std::string& internalName)
{
    TTextesVersion texts;
    if (fileVersion.empty()) {
        return texts;
    }
    const TVersion version = StrToVersion(fileVersion);
    texts.versionSoft = fileVersion;
    texts.majeur = version[0] + (version[1] >= 99 ? 1 : 0);
    texts.versionCaption = "ArDeLa WEB " + std::to_string(texts.majeur) + std::to_string(version[1]) +
                           std::to_string(version[2]) + std::to_string(version[3]);
    texts.versionMajeur = fileVersion.substr(0, fileVersion.find('.'));
    texts.internalName = internalName;
    texts.versionUpdate = internalName + std::to_string(texts.majeur);
    return texts;
}

std::string TCommonArDeLa::CheminBaseTestUnitaire()
{
    return DossierParentUserData() + "Bases temporaires/";
}

std::string TCommonArDeLa::CheminFichierASupprimerATerme()
{
    return DossierParentUserData() + "Fichiers/";
}

std::string TCommonArDeLa::CheminResourceTestUnitaire()
{
    return DossierProgramme() + "Ressources/";
}

std::string TCommonArDeLa::CheminServerJson()
{
    return DossierUserData() + "Serveurs.json";
}

std::string TCommonArDeLa::GetPathData()
{
    return "/" + Reglages().dossierEditeur + "/" + build::kProductName + " " +
           std::to_string(ProgramVersion().majeur) + "/";
}

std::string TCommonArDeLa::UpdateURL()
{
    return Reglages().adresseMiseAJour + "ardelaweb/";
}

TTypeServeur TCommonArDeLa::TypeServeurCourant(const std::string& hostName)
{
    // One copy serves all the comparisons, so a concurrent SetReglages cannot mix two sets of
    // names. Exact names are tried before the partial matches, so a configured production host
    // that contains "localhost" is still ts_release.
    const TReglagesServeurs reglages = Reglages();
    for (const std::string& production : reglages.production) {
        if (SameIgnoringCase(hostName, production)) {
            return TTypeServeur::ts_release;
        }
    }
    if (SameIgnoringCase(hostName, reglages.test)) {
        return TTypeServeur::ts_alpha;
    }
    // The emptiness test is needed because an empty word is found in every string and would make
    // every remaining host local.
    if (hostName.find("localhost") != std::string::npos ||
        (!reglages.motFormation.empty() && hostName.find(reglages.motFormation) != std::string::npos)) {
        return TTypeServeur::ts_local;
    }
    return TTypeServeur::ts_inconnu;
}

std::string TCommonArDeLa::NomTypeServeur(TTypeServeur type)
{
    switch (type) {
    case TTypeServeur::ts_inconnu:
        return "INCONNU";
    case TTypeServeur::ts_local:
        return "LOCAL";
    case TTypeServeur::ts_alpha:
        return "ALPHA";
    case TTypeServeur::ts_release:
        return "RELEASE";
    case TTypeServeur::ts_NonInitialise:
        // ts_NonInitialise has no name and gives an empty text.
        break;
    }
    return {};
}

std::string TCommonArDeLa::NomServeurCourant(const std::string& hostName)
{
    return NomTypeServeur(TypeServeurCourant(hostName));
}

const std::string& TCommonArDeLa::VersionSoft()
{
    return ProgramVersion().versionSoft;
}

const std::string& TCommonArDeLa::VersionCaption()
{
    return ProgramVersion().versionCaption;
}

const std::string& TCommonArDeLa::VersionMajeur()
{
    return ProgramVersion().versionMajeur;
}

const std::string& TCommonArDeLa::VersionUpdate()
{
    return ProgramVersion().versionUpdate;
}

const std::string& TCommonArDeLa::InternalName()
{
    return ProgramVersion().internalName;
}

TReglagesServeurs TCommonArDeLa::Reglages()
{
    std::lock_guard lock(TheShared().mutex);
    return TheShared().reglages;
}

void TCommonArDeLa::SetReglages(TReglagesServeurs reglages)
{
    std::lock_guard lock(TheShared().mutex);
    TheShared().reglages = std::move(reglages);
}

void GetEnvironnementInfo(TEnvironnementInfo& info)
{
    info.Executable = CheminProgramme();
    info.LogicielNom = std::filesystem::path(info.Executable).stem().string();
    info.LogicielVersion = TCommonArDeLa::VersionSoft();
    // Cleared rather than left alone, so a structure that is used again keeps no old value.
    info.CompagnieNom.clear();
    info.OrdinateurNom = GetNomOrdinateur();
    info.OrdinateurIP.clear();
}

std::string EnvironnementInfoDepuis(const TEnvironnementInfo& info)
{
    return " depuis \"" + info.LogicielNom + "\" (" + info.LogicielVersion + ") ";
}

std::string DescriptionEnvironnementServeur()
{
    TEnvironnementInfo info;
    GetEnvironnementInfo(info);
    return "\"" + info.LogicielNom + "\" (" + info.LogicielVersion + ") " + "sur le serveur \"" +
           info.OrdinateurNom + "\" " + info.Executable;
}

std::string GetNomOrdinateur()
{
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    // gethostname may leave a truncated name without its terminator; the zeroed buffer and the
    // byte held back keep the text terminated.
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? host : "";
}

const std::set<int>& TypesBaseAnalytiqueParCompteInterne()
{
    static const std::set<int> types = {13};
    return types;
}

} // namespace ardela::foundation
