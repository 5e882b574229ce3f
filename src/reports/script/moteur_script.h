#pragma once

// The engine of the report scripts: Lua in a sandbox. A script comes from a user's store or an
// imported file, so it is untrusted: it sees only the functions and classes that the modules
// register (no file, no process, no SQL of its own, no code loaded at run time), and each run
// is stopped past a time and a memory budget. Objects cross into the script as handles: a
// handle freed twice, or one the program owns, fails the call instead of the program.

#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/errors/error.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::reports {

// A script that does not compile or fails while it runs, in French for the person.
class EScript : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Codes of EScript.
inline constexpr int kErreurScriptSyntaxe = 1;
inline constexpr int kErreurScriptExecution = 2;
inline constexpr int kErreurScriptDuree = 3;
inline constexpr int kErreurScriptMemoire = 4;

// An object that a script may hold.
class ObjetScript {
public:
    virtual ~ObjetScript() = default;
    // The script class it belongs to, as registered.
    virtual const std::string& Classe() const = 0;
};

class TMoteurScript;

// The arguments of one call, 0-based. A missing or wrong argument raises EScript naming the
// function and the argument.
class AppelScript {
public:
    AppelScript(TMoteurScript& Moteur, std::string Fonction, std::vector<foundation::Value> Valeurs,
                std::vector<ObjetScript*> Objets, ObjetScript* Instance);

    TMoteurScript& Moteur() const { return moteur_; }
    const std::string& Fonction() const { return fonction_; }
    // The object of a method call; nullptr for a global function.
    ObjetScript* Instance() const { return instance_; }
    std::size_t Nombre() const { return valeurs_.size(); }
    bool Present(std::size_t i) const;

    const foundation::Value& Brut(std::size_t i) const;
    std::string Texte(std::size_t i) const;
    std::string Texte(std::size_t i, const std::string& defaut) const;
    std::int64_t Entier(std::size_t i) const;
    double Reel(std::size_t i) const;
    foundation::Money Monnaie(std::size_t i) const;
    bool Booleen(std::size_t i) const;
    bool Booleen(std::size_t i, bool defaut) const;
    // The object argument, of the class named or one derived from it; nullptr otherwise.
    ObjetScript* Objet(std::size_t i, std::string_view classe) const;

private:
    [[noreturn]] void Mauvais(std::size_t i, const char* attendu) const;

    TMoteurScript& moteur_;
    std::string fonction_;
    std::vector<foundation::Value> valeurs_;
    std::vector<ObjetScript*> objets_;
    ObjetScript* instance_;
};

// What a call answers: a value, or a new object that the script then owns.
struct ResultatScript {
    ResultatScript() = default;
    ResultatScript(foundation::Value v) : Valeur(std::move(v)) {}
    ResultatScript(std::unique_ptr<ObjetScript> o) : Nouveau(std::move(o)) {}
    foundation::Value Valeur;
    std::unique_ptr<ObjetScript> Nouveau;
};

using TFonctionScript = std::function<ResultatScript(AppelScript& Appel)>;

// A global function as the lists of functions show it.
struct DescriptionFonction {
    std::string Nom;
    std::string Signature;
    std::string Categorie;
    std::string Aide;
};

// A set of functions and classes that every engine loads.
class ModuleScript {
public:
    virtual ~ModuleScript() = default;
};
using TFabriqueModule = std::function<std::unique_ptr<ModuleScript>(TMoteurScript& Moteur)>;
// Adds a module to the process-wide list, once per name; later engines load it.
void AjouteModuleScript(const std::string& Nom, TFabriqueModule Fabrique);

struct LimitesScript {
    std::chrono::milliseconds Duree{10000};
    std::size_t Memoire = std::size_t{64} << 20;
};

class TMoteurScript {
public:
    explicit TMoteurScript(LimitesScript Limites = {});
    ~TMoteurScript();
    TMoteurScript(const TMoteurScript&) = delete;
    TMoteurScript& operator=(const TMoteurScript&) = delete;

    // Creates one instance of every module of the process-wide list.
    void ChargeModulesStandard();

    // The name is the word after "function" or "procedure" in the signature. A later
    // registration of the same name (case ignored) replaces the earlier one.
    void AjouteFonction(const std::string& Signature, const std::string& Categorie, const std::string& Aide,
                        TFonctionScript Fonction);
    void AjouteClasse(const std::string& Classe, const std::string& Ancetre);
    // A method of the class.
    void AjouteMethode(const std::string& Classe, const std::string& Signature, TFonctionScript Methode);
    // A property, read by Lire and written by Ecrire (read-only when empty). The name "*" answers
    // every name the class does not know, given as the call's first argument.
    void AjoutePropriete(const std::string& Classe, const std::string& Nom, TFonctionScript Lire,
                         TFonctionScript Ecrire);
    // The class or one of its ancestors is Ancetre.
    bool DeriveDe(const std::string& Classe, std::string_view Ancetre) const;

    // The global functions, sorted by category then name.
    std::vector<DescriptionFonction> Fonctions() const;

    // A global variable of the script holding an object the program keeps (the script cannot
    // free it); it must outlive the engine's runs.
    void DefinitObjet(const std::string& Nom, ObjetScript& Objet);
    // The object of that global variable, nullptr when none.
    ObjetScript* ObjetGlobal(const std::string& Nom) const;
    // What a name that the script does not define answers (the report's datasets, variables).
    using TNomInconnu = std::function<ObjetScript*(const std::string& Nom)>;
    void SetNomInconnu(TNomInconnu value) { nomInconnu_ = std::move(value); }
    // Where a table that a function builds for the report goes; without it such a function fails.
    using TAjouteTable =
        std::function<void(const std::string& Nom, std::unique_ptr<data::TQDMemoryTable> Table)>;
    void SetAjouteTable(TAjouteTable value) { ajouteTable_ = std::move(value); }
    const TAjouteTable& AjouteTable() const { return ajouteTable_; }
    // The report's variables, which some functions read ("EtatGlobal").
    using TVariableEtat = std::function<foundation::Value(const std::string& Nom)>;
    void SetVariableEtat(TVariableEtat value) { variableEtat_ = std::move(value); }
    foundation::Value VariableEtat(const std::string& Nom) const
    {
        return variableEtat_ ? variableEtat_(Nom) : foundation::Value();
    }

    // Compiles and runs a chunk; its globals stay for the runs that follow.
    void Execute(std::string_view Source, const std::string& Nom);
    // The value of one expression.
    foundation::Value Evalue(std::string_view Expression);
    // Raises EScript when the text does not compile; runs nothing.
    void Verifie(std::string_view Source, const std::string& Nom);

    // A run without a person in front of the screen: functions that would ask or show write to
    // the log instead.
    bool Silencieux() const { return silencieux_; }
    void SetSilencieux(bool value) { silencieux_ = value; }

    // Reserved for the engine's own glue.
    struct Etat;
    Etat& Interne() { return *etat_; }

private:
    std::unique_ptr<Etat> etat_;
    std::vector<std::unique_ptr<ModuleScript>> modules_;
    TNomInconnu nomInconnu_;
    TVariableEtat variableEtat_;
    TAjouteTable ajouteTable_;
    bool silencieux_ = false;
};

} // namespace ardela::reports
