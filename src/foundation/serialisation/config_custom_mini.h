#pragma once

#include "foundation/descriptors/descriptor.h"
#include "foundation/files/json_file.h"
#include "foundation/log/log_config.h"

#include <memory>
#include <string>
#include <vector>

// Configuration objects stored as JSON: a subclass declares its properties (descriptor.h) and
// the file holds them.
namespace ardela::foundation {

// The description of a service the program can run as.
class TConfigService : public Persistent {
    ARDELA_PERSISTENT(TConfigService, Persistent)
public:
    std::string Name;
    std::string ExeName;
    std::string DisplayName;
    std::string Description;
    std::string Depend;
    std::unique_ptr<TLogConfig> LogConfig; // not stored; set by a user when needed
};

class TConfigCustomMini : public Persistent {
    ARDELA_PERSISTENT(TConfigCustomMini, Persistent)
public:
    TConfigCustomMini();
    ~TConfigCustomMini() override;

    // Makes a configuration object of class T and loads it from the file named by the
    // command-line option "config" ("-config file", "--config=file", "/config file"), by default
    // "config.json" beside the program. When its AutoSave is on, the object saves itself when
    // it is destroyed.
    template <typename T>
    static std::unique_ptr<T> Cree(const std::vector<std::string>& arguments);

    // The file named by the option "config", made absolute; empty when the option is absent.
    static std::string NomFichierOption(const std::vector<std::string>& arguments);

    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool value) { FAutoSave = value; }
    const std::string& FileName() const { return FFileName; }
    TConfigService& Service() { return *FService; }

    // Sets the default values of the subclass's properties (nothing in the base).
    virtual void DefaultValue() {}
    // Reads the file when it exists (comments allowed, unknown members ignored), else writes
    // the defaults to it.
    void LoadFromFile(const std::string& aFileName);
    void SaveToFile() const { SaveToFile(FFileName); }
    // Indented JSON; enumerations and sets as names; properties at their default left out.
    void SaveToFile(const std::string& aFileName) const;

    // The saving of AutoSave, for the last destructor of the chain.
    void SauveSiAutoSave() noexcept;

private:
    std::unique_ptr<TConfigService> FService;
    bool FAutoSave = false;
    std::string FFileName;
};

namespace config_detail {

// The most derived class, so that AutoSave saves while every property still exists.
template <typename T>
class AutoSaved final : public T {
public:
    ~AutoSaved() override { this->SauveSiAutoSave(); }
};

} // namespace config_detail

template <typename T>
std::unique_ptr<T> TConfigCustomMini::Cree(const std::vector<std::string>& arguments)
{
    std::unique_ptr<T> config = std::make_unique<config_detail::AutoSaved<T>>();
    const std::string option = NomFichierOption(arguments);
    config->LoadFromFile(option.empty() ? "config.json" : option);
    return config;
}

// A described object to JSON and back, by its properties.
nlohmann::ordered_json ObjetVersJson(const Persistent& object);
// Sets the properties named in the document; `origine` names the source in errors.
void JsonVersObjet(const nlohmann::json& document, Persistent& object, const std::string& origine);

} // namespace ardela::foundation
