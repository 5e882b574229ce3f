/*
 * Keeps a configuration object in a JSON file by walking the property descriptors of its class.
 * Loading settles the file name, sets the defaults, then overwrites them with the members the file
 * holds, or writes a first file if there is none. Saving leaves out values equal to their declared
 * default and passes along the allowed names of enumerations and sets as comments. Nested objects
 * are handled by recursion in both directions, and a value of the wrong kind ends the load with an
 * EConfig that names the source.
 */
#include "foundation/serialisation/config_custom_mini.h"

#include "foundation/platform/getopts.h"
#include "foundation/platform/program_folders.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace ardela::foundation {

// The strings become the JSON member names. Renaming one makes JsonVersObjet pass over the old
// member in existing files without an error.
ARDELA_DEFINE_PERSISTENT(TConfigService)
{
    c.Add("Name", &TConfigService::Name);
    c.Add("ExeName", &TConfigService::ExeName);
    c.Add("DisplayName", &TConfigService::DisplayName);
    c.Add("Description", &TConfigService::Description);
    c.Add("Depend", &TConfigService::Depend);
}

ARDELA_DEFINE_PERSISTENT(TConfigCustomMini) {}

namespace {

[[noreturn]] void Invalid(const std::string& origine, const std::string& member, const std::string& why)
{
    throw EConfig("Fichier de configuration " + origine + " invalide : " + member + " " + why);
}

nlohmann::ordered_json SetNames(const PropertyDescriptor& property, std::int64_t mask)
{
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (std::size_t bit = 0; bit < property.Enumeration()->Count(); ++bit) {
        // Bit n stands for the member with ordinal n: mask 5 is binary 101 and gives the names of
        // ordinals 0 and 2. Bits beyond the enumeration are dropped.
        if ((static_cast<std::uint64_t>(mask) >> bit) & 1u) {
            names.push_back(property.Enumeration()->NameOf(static_cast<std::int64_t>(bit)));
        }
    }
    return names;
}

nlohmann::ordered_json ValueToJson(const PropertyDescriptor& property, const Value& value)
{
    if (value.HoldsNoValue()) {
        return nullptr;
    }
    switch (property.Type()) {
    case PropertyType::Boolean:
        return value.ToBoolean();
    case PropertyType::Integer:
    case PropertyType::NullableInteger:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
        return value.ToInt64();
    case PropertyType::Float:
        return value.ToDouble();
    case PropertyType::Enumeration:
        return property.Enumeration()->NameOf(value.ToInt64());
    case PropertyType::Set:
        return SetNames(property, value.ToInt64());
    case PropertyType::Variant:
        // The variant holds a plain nlohmann::json while the result is an ordered_json; going
        // through text converts one type to the other.
        return nlohmann::ordered_json::parse(value.Get<nlohmann::json>()->dump());
    default:
        return value.ToText();
    }
}

std::int64_t OrdinalFromJson(const PropertyDescriptor& property, const nlohmann::json& json,
                             const std::string& origine)
{
    // Accepts the ordinal as well as the name. A number outside 0 to Count() - 1 runs on to the
    // Invalid at the end, like an unknown name.
    if (json.is_number_integer()) {
        const auto ordinal = json.get<std::int64_t>();
        if (ordinal >= 0 && static_cast<std::uint64_t>(ordinal) < property.Enumeration()->Count()) {
            return ordinal;
        }
    } else if (json.is_string()) {
        if (const auto ordinal = property.Enumeration()->OrdinalOf(json.get<std::string>())) {
            return *ordinal;
        }
    }
    Invalid(origine, property.Name(), "n'est pas un membre de " + property.Enumeration()->TypeName());
}

Value ValueFromJson(const PropertyDescriptor& property, const nlohmann::json& json,
                    const std::string& origine)
{
    // Null is accepted ahead of the type checks, matching what ValueToJson writes for a value that
    // holds nothing.
    if (json.is_null()) {
        return Value::Null();
    }
    switch (property.Type()) {
    case PropertyType::Boolean:
        if (!json.is_boolean()) {
            Invalid(origine, property.Name(), "n'est pas un booléen");
        }
        return json.get<bool>();
    case PropertyType::Integer:
    case PropertyType::NullableInteger:
        // A number written as 3.0 is a float to the JSON library and is refused here, while a
        // Float property takes 3 as well.
        if (!json.is_number_integer()) {
            Invalid(origine, property.Name(), "n'est pas un entier");
        }
        return json.get<std::int64_t>();
    case PropertyType::Float:
        if (!json.is_number()) {
            Invalid(origine, property.Name(), "n'est pas un nombre");
        }
        return json.get<double>();
    case PropertyType::Enumeration:
        return OrdinalFromJson(property, json, origine);
    case PropertyType::Set: {
        if (json.is_number_integer()) {
            return json.get<std::int64_t>();
        }
        if (!json.is_array()) {
            Invalid(origine, property.Name(), "n'est pas une liste de noms");
        }
        std::int64_t mask = 0;
        for (const nlohmann::json& name : json) {
            // Each entry may be a name or an ordinal; ordinals 0 and 2 give 1 | 4 = 5. Duplicates
            // change nothing, and an empty array gives 0, the empty set.
            mask |= std::int64_t{1} << OrdinalFromJson(property, name, origine);
        }
        return mask;
    }
    case PropertyType::Variant:
        return Value(nlohmann::json(json));
    default:
        if (!json.is_string()) {
            Invalid(origine, property.Name(), "n'est pas un texte");
        }
        return json.get<std::string>();
    }
}

// The possible names of every enumeration and set, below `path`, for the reader of the file.
void AddNameLists(const Persistent& object, const std::string& path, JsonComments& comments)
{
    for (const PropertyDescriptor* property :
         object.ClassType().Properties(ClassDescriptor::Order::RootFirst)) {
        // Paths grow by one "/Name" per level, so property B of a child object A is keyed "/A/B".
        const std::string memberPath = path + "/" + property->Name();
        if (property->Type() == PropertyType::Enumeration || property->Type() == PropertyType::Set) {
            std::string names;
            for (std::size_t ordinal = 0; ordinal < property->Enumeration()->Count(); ++ordinal) {
                names += (ordinal == 0 ? "" : ", ") +
                         property->Enumeration()->NameOf(static_cast<std::int64_t>(ordinal));
            }
            comments[memberPath] = names;
        } else if (property->Type() == PropertyType::Object) {
            if (const Persistent* child = property->GetObject(object)) {
                AddNameLists(*child, memberPath, comments);
            }
        }
    }
}

} // namespace

nlohmann::ordered_json ObjetVersJson(const Persistent& object)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const PropertyDescriptor* property :
         object.ClassType().Properties(ClassDescriptor::Order::RootFirst)) {
        if (!property->IsStored(object)) {
            continue;
        }
        if (property->Type() == PropertyType::Object) {
            if (const Persistent* child = property->GetObject(object)) {
                document[property->Name()] = ObjetVersJson(*child);
            }
        } else if (property->Type() == PropertyType::StringList) {
            document[property->Name()] = property->GetStrings(object);
        } else if (property->IsValueType()) {
            const Value value = property->GetValue(object);
            // A value equal to the declared default is absent from the file, so on loading it
            // comes back only if the object already holds it, from its constructor or
            // DefaultValue. Without a declared default the value is written each time.
            if (!property->Default() || !(value == *property->Default())) {
                document[property->Name()] = ValueToJson(*property, value);
            }
        }
    }
    return document;
}

// Changes the object member by member, so those set before an error stay set. nlohmann::json keeps
// members sorted by name, hence properties are set in that order and not in the order of the file.
void JsonVersObjet(const nlohmann::json& document, Persistent& object, const std::string& origine)
{
    if (!document.is_object()) {
        throw EConfig("Fichier de configuration " + origine + " invalide : un objet JSON est attendu");
    }
    for (const auto& [name, json] : document.items()) {
        const PropertyDescriptor* property = object.ClassType().FindProperty(name);
        if (property == nullptr) {
            continue;
        }
        if (property->Type() == PropertyType::Object) {
            // Fills the child that already exists and creates none; without one, the member is
            // skipped.
            if (Persistent* child = property->GetObject(object)) {
                JsonVersObjet(json, *child, origine);
            }
        } else if (property->Type() == PropertyType::StringList) {
            if (!json.is_array()) {
                Invalid(origine, name, "n'est pas une liste de textes");
            }
            StringList lines;
            for (const nlohmann::json& line : json) {
                // An entry that is not text is kept in its JSON form: 12 becomes "12" and true
                // becomes "true".
                lines.push_back(line.is_string() ? line.get<std::string>() : line.dump());
            }
            property->SetStrings(object, std::move(lines));
        } else if (property->IsValueType() && property->IsWritable()) {
            try {
                property->SetValue(object, ValueFromJson(*property, json, origine));
            } catch (const EConfig&) {
                // The message already names the file and the member, so it passes on unchanged;
                // other errors, such as a refusal by the setter, get those names in the handler
                // below.
                throw;
            } catch (const Error& e) {
                Invalid(origine, name, std::string("refusé : ") + e.what());
            }
        }
    }
}

TConfigCustomMini::TConfigCustomMini() : FService(std::make_unique<TConfigService>()) {}

TConfigCustomMini::~TConfigCustomMini() = default;

std::string TConfigCustomMini::NomFichierOption(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return {};
    }
    TGetOpts scanner;
    std::string line;
    for (const std::string& argument : arguments) {
        // The scanner takes a single line, so the quotes mark where each argument begins and ends,
        // even one that holds spaces.
        line += "\"" + argument + "\" ";
    }
    scanner.SetCommandLine(line);
    scanner.opterr = false;
    const std::vector<TLongOption> options = {
        {"config", TLongOption::ArgumentKind::RequiredArgument, nullptr, 'c'}, {}};
    std::string optString;
    int index = 0;
    std::string fileName;
    for (int option;
         (option = scanner.GetOptInternal(optString, &options, &index, true)) != TGetOpts::kEndOfOptions;) {
        if (option == 'c') {
            // When the option is given more than once, the last one wins.
            fileName = scanner.optarg;
        }
    }
    return fileName.empty() ? fileName : CheminAbsolu(fileName, DossierParentUserData());
}

// A name without a folder is looked for beside the program, where an installation may ship it,
// and otherwise kept in the writable folder that stands for "beside the program".
void TConfigCustomMini::LoadFromFile(const std::string& aFileName)
{
    FFileName = aFileName;
    if (!aFileName.empty() && aFileName[0] != '/') {
        const std::string shipped = DossierProgramme() + aFileName;
        // The path chosen here is remembered, so a later SaveToFile() without a name writes to the
        // file that was read.
        FFileName = std::filesystem::exists(shipped) ? shipped : DossierParentUserData() + aFileName;
    }
    // Has to come before the read: members absent from the file keep what is set here, and a
    // missing file is written from these values.
    DefaultValue();
    if (std::filesystem::exists(FFileName)) {
        JsonVersObjet(LireFichierJson(FFileName), *this, FFileName);
    } else {
        SaveToFile(FFileName);
    }
}

void TConfigCustomMini::SaveToFile(const std::string& aFileName) const
{
    JsonComments nameLists;
    AddNameLists(*this, "", nameLists);
    EcrireFichierJson(aFileName, ObjetVersJson(*this), nameLists);
}

// Has to run while the subclass is still whole, because saving reads its properties through their
// descriptors.
void TConfigCustomMini::SauveSiAutoSave() noexcept
{
    if (!FAutoSave) {
        return;
    }
    try {
        SaveToFile();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n'; // a destructor must not raise: the file stays as it was
    }
}

} // namespace ardela::foundation
