#pragma once

#include <set>
#include <string>
#include <vector>

// Facts of the running installation: its folders, the server a host name stands for, the
// version texts of the program and the description of the program and its machine.
namespace ardela::foundation {

enum class TTypeServeur { ts_NonInitialise, ts_inconnu, ts_local, ts_alpha, ts_release };

// The host names the program knows, kept as settings.
struct TReglagesServeurs {
    std::vector<std::string> production; // the production server's two host names and its address
    std::string test;                    // the test server's host name
    std::string motFormation;            // the word in the training server's host name
    std::string adresseMiseAJour;        // the update server's base address, ending with "/"
    std::string dossierEditeur;          // the maker's folder name of GetPathData
};

// The version texts of a file version ("a.b.c.d") and an internal name.
struct TTextesVersion {
    std::string versionSoft;
    std::string versionCaption;
    std::string versionMajeur;
    std::string versionUpdate;
    std::string internalName;
    int majeur = 0; // a, plus one when b is 99 or more
};
TTextesVersion TextesVersion(const std::string& fileVersion, const std::string& internalName);

class TCommonArDeLa {
public:
    static std::string CheminBaseTestUnitaire();
    static std::string CheminFichierASupprimerATerme();
    static std::string CheminResourceTestUnitaire();
    static std::string CheminServerJson();
    static std::string GetPathData();
    static std::string UpdateURL();

    static TTypeServeur TypeServeurCourant(const std::string& hostName);
    static std::string NomServeurCourant(const std::string& hostName);
    static std::string NomTypeServeur(TTypeServeur type);

    static const std::string& VersionSoft();
    static const std::string& VersionCaption();
    static const std::string& VersionMajeur();
    static const std::string& VersionUpdate();
    static const std::string& InternalName();

    static TReglagesServeurs Reglages();
    static void SetReglages(TReglagesServeurs reglages);
};

struct TEnvironnementInfo {
    std::string LogicielNom;
    std::string LogicielVersion;
    std::string Executable;
    std::string OrdinateurNom;
    std::string OrdinateurIP;
    std::string CompagnieNom;
};

// The running program and its machine.
void GetEnvironnementInfo(TEnvironnementInfo& info);
// " depuis \"name\" (version) ", the origin of a technical journal event.
std::string EnvironnementInfoDepuis(const TEnvironnementInfo& info);
std::string DescriptionEnvironnementServeur();
// COMPUTERNAME, else HOSTNAME, else the system's host name.
std::string GetNomOrdinateur();

// Base types whose activity analytic code comes from the internal account of an entry.
const std::set<int>& TypesBaseAnalytiqueParCompteInterne();

} // namespace ardela::foundation
