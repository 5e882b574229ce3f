#include "foundation/platform/raccourci.h"

#include "foundation/files/file_util.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"

#include <cstdlib>
#include <filesystem>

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

} // namespace

std::string DossierBureau()
{
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && desktop[0] == '/') {
        return AvecSeparateurFinal(desktop);
    }
    const char* home = std::getenv("HOME");
    return AvecSeparateurFinal(home != nullptr ? home : "") + "Desktop/";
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

void CreerRaccourciBureau(const std::string& cible, const std::string& nom)
{
    CreerRaccourci(cible, DossierBureau() + nom + ".desktop", "");
}

} // namespace ardela::foundation
