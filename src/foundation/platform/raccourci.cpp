#include "foundation/platform/raccourci.h"

#include "foundation/files/file_util.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ardela::foundation {

namespace {

// A value of a desktop entry: line breaks and backslashes escaped, so that no text can add a
// key of its own (an "Exec=" line above all).
std::string EntryValue(const std::string& text)
{
    std::string value;
    for (char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\r':
            value += "\\r";
            break;
        case '\t':
            value += "\\t";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The file URL of a path, with the characters that are not plain in a URL percent-encoded.
std::string FileUrl(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// A program's path as one argument of an "Exec=" line: quoted, with the characters the
// quotes keep special escaped, and "%" doubled so that it is no field code.
std::string ExecArgument(const std::string& path)
{
    std::string argument = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            argument += '\\';
        } else if (c == '%') {
            argument += '%';
        }
        argument += c;
    }
    return argument + "\"";
}

// The desktop folder the user's "user-dirs.dirs" names, as `xdg-user-dir DESKTOP` reads it:
// an absolute path or one from "$HOME/", quoted.
std::string DossierBureauDesReglages(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path dossier = config != nullptr && config[0] == '/'
                                              ? std::filesystem::path(config)
                                              : std::filesystem::path(home) / ".config";
    std::ifstream fichier(dossier / "user-dirs.dirs");
    std::string ligne;
    std::string trouve;
    while (std::getline(fichier, ligne)) {
        const std::string cle = "XDG_DESKTOP_DIR=\"";
        if (ligne.rfind(cle, 0) != 0 || ligne.size() < cle.size() + 1 || ligne.back() != '"') {
            continue;
        }
        std::string valeur = ligne.substr(cle.size(), ligne.size() - cle.size() - 1);
        if (valeur.rfind("$HOME/", 0) == 0) {
            valeur = home + valeur.substr(5);
        }
        if (!valeur.empty() && valeur[0] == '/') {
            trouve = valeur; // the last line wins, as when the file is sourced
        }
    }
    return trouve;
}

} // namespace

std::string DossierBureau()
{
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && desktop[0] == '/') {
        return AvecSeparateurFinal(desktop);
    }
    const char* env = std::getenv("HOME");
    const std::string home = env != nullptr ? env : "";
    if (const std::string reglage = DossierBureauDesReglages(home); !reglage.empty()) {
        return AvecSeparateurFinal(reglage);
    }
    return AvecSeparateurFinal(home) + "Desktop/";
}

std::string CreerLanceurBureau(const std::string& programme, const std::string& nom, const std::string& icone)
{
    const std::string fichier = DossierBureau() + nom + ".desktop";
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + EntryValue(nom) +
                              "\nExec=" + EntryValue(ExecArgument(programme)) +
                              "\nIcon=" + EntryValue(icone) + "\nTerminal=false\n";
    std::filesystem::create_directories(std::filesystem::path(fichier).parent_path());
    // desktops start only the launchers their owner may run
    EcritFichierSur(fichier, entry, 0755);
    return fichier;
}

void CreerRaccourci(const std::string& cible, const std::string& nomLien, const std::string& description)
{
    std::string fileName = nomLien;
    if (MajusculeSansAccent(std::filesystem::path(fileName).extension().string()) != ".DESKTOP") {
        fileName += ".desktop";
    }
    const std::filesystem::path target(cible);
    const std::string entry = "[Desktop Entry]\nType=Link\nName=" + EntryValue(target.filename().string()) +
                              "\nComment=" + EntryValue(description) + "\nURL=" + FileUrl(cible) + "\n";
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
    EcritFichierSur(fileName, entry);
}

} // namespace ardela::foundation
