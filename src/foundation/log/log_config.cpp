/*
 * Holds the log's settings between a JSON file and the manager: two folders and two level masks. A
 * caller sets the defaults, loads a file over them or fills the members itself, then calls
 * CheckCheminlog, which completes the paths and creates the folders. Bad content raises EConfig
 * with the file and member named.
 */
#include "foundation/log/log_config.h"

#include "foundation/platform/program_folders.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::foundation {

namespace {

// A level set is written as its mask; -1 (every bit) is read as well.
TSynLogInfos ReadMask(const nlohmann::json& value, const std::string& member, const std::string& fileName)
{
    // A number with a fraction part, even 3.0, is refused. Reading through 64 signed bits accepts
    // both -1 and a mask such as 2147483648, where only bit 31 is set.
    if (!value.is_number_integer()) {
        throw EConfig("Fichier de configuration " + fileName + " invalide : " + member +
                      " n'est pas un entier");
    }
    return static_cast<TSynLogInfos>(value.get<std::int64_t>());
}

std::string ReadText(const nlohmann::json& value, const std::string& member, const std::string& fileName)
{
    if (!value.is_string()) {
        throw EConfig("Fichier de configuration " + fileName + " invalide : " + member +
                      " n'est pas un texte");
    }
    return value.get<std::string>();
}

} // namespace

// Empty paths are a valid state here: CheckCheminlog replaces them later.
void TLogConfig::DefaultValue()
{
    LogPath.clear();
    LogArchivePath.clear();
    LogLevel = kServerDefaultLevels;
    EchoToConsole = kServerDefaultLevels;
}

// The folder names of the original were case-blind: "log" and "Log" are the one log folder.
void TLogConfig::CheckCheminlog(const std::string& cheminDefaut)
{
    const std::string base = AvecSeparateurFinal(cheminDefaut);
    if (LogPath.empty()) {
        LogPath = base + "ArDeLaUserData/Log/";
    }
    if (LogArchivePath.empty()) {
        LogArchivePath = base + "ArDeLaUserData/Log/archive/";
    }
    LogPath = AvecSeparateurFinal(CheminAbsolu(LogPath, base));
    LogArchivePath = AvecSeparateurFinal(CheminAbsolu(LogArchivePath, base));
    // Creates missing parents too and accepts a folder that already exists; a failure throws.
    std::filesystem::create_directories(LogPath);
    std::filesystem::create_directories(LogArchivePath);
}

// Members absent from the file keep their current values, so defaults must be set beforehand. A
// wrong type throws midway, with the earlier members already changed.
void TLogConfig::LoadFromFile(const std::string& fileName)
{
    const nlohmann::json document = LireFichierJson(fileName);
    if (!document.is_object()) {
        throw EConfig("Fichier de configuration " + fileName + " invalide : un objet JSON est attendu");
    }
    if (const auto it = document.find("LogPath"); it != document.end()) {
        LogPath = ReadText(*it, "LogPath", fileName);
    }
    if (const auto it = document.find("LogArchivePath"); it != document.end()) {
        LogArchivePath = ReadText(*it, "LogArchivePath", fileName);
    }
    if (const auto it = document.find("LogLevel"); it != document.end()) {
        LogLevel = ReadMask(*it, "LogLevel", fileName);
    }
    if (const auto it = document.find("EchoToConsole"); it != document.end()) {
        EchoToConsole = ReadMask(*it, "EchoToConsole", fileName);
    }
}

void TLogConfig::SaveToFile(const std::string& fileName) const
{
    // The ordered variant writes the members in the order they are added. Their names must match
    // those LoadFromFile looks for, including case.
    nlohmann::ordered_json document;
    document["LogPath"] = LogPath;
    document["LogArchivePath"] = LogArchivePath;
    document["LogLevel"] = LogLevel;
    document["EchoToConsole"] = EchoToConsole;
    EcrireFichierJson(fileName, document);
}

} // namespace ardela::foundation
