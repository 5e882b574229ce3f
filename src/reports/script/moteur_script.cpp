/*
 * Runs report scripts in a Lua state bounded in time and memory, and lets them reach C++
 * functions, classes and objects by name, case ignored. A global that the script did not define
 * goes through IndexGlobal, a member of an object through IndexObjet or EcritObjet. The C++ side
 * of such a call runs under Protege and leaves its results in Etat::Sorties, which PousseSorties
 * then hands to Lua. Etat is shared by the engine and its callbacks. A class must be declared
 * before its methods and properties, and a source compiled before Lance runs it; globals set by
 * one run stay for the next.
 */
#include "reports/script/moteur_script.h"

#include "foundation/core/error_ardela.h"
#include "foundation/text/text_case.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace ardela::reports {

namespace {

using foundation::Value;
using foundation::ValueKind;

constexpr const char* kMetaObjet = "ardela.objet";
// Past this many objects alive or dead, a script is looping on creations.
constexpr std::size_t kObjetsMax = 100000;
// Lua instructions between two looks at the clock: a smaller count stops a late script sooner but
// reads the clock more often.
constexpr int kPasCrochet = 1000;
// The error value that stops a script without a message.
char kAbandon = 0;

struct Module {
    std::string Nom;
    TFabriqueModule Fabrique;
};

std::mutex& VerrouModules()
{
    // A static inside the function is built on first use, so a module can register itself while
    // another source file's statics are still being initialised.
    static std::mutex verrou;
    return verrou;
}

// The caller must hold VerrouModules for as long as it uses the reference.
std::vector<Module>& Modules()
{
    static std::vector<Module> modules;
    return modules;
}

// The key of the maps of functions, classes, members and program objects. A script may write valpo
// or VALPO for ValPO, while the variables it defines itself keep Lua's case-sensitive names.
std::string Cle(std::string_view nom)
{
    return foundation::Majuscule(nom);
}

// "function ValPO(Numero: string): Currency" gives "ValPO".
std::string NomDeSignature(const std::string& signature)
{
    std::size_t i = 0;
    const auto blancs = [&] {
        // The cast matters: std::isspace is undefined for a negative char, which an accented byte
        // can be.
        while (i < signature.size() && std::isspace(static_cast<unsigned char>(signature[i])) != 0) {
            ++i;
        }
    };
    const auto mot = [&] {
        const std::size_t debut = i;
        while (i < signature.size() &&
               (std::isalnum(static_cast<unsigned char>(signature[i])) != 0 || signature[i] == '_')) {
            ++i;
        }
        return signature.substr(debut, i - debut);
    };
    blancs();
    std::string premier = mot();
    // The keyword is optional: "ValPO(Numero: string)" also gives "ValPO", its first word being
    // the name already. With "function" in front, the second word is taken.
    if (foundation::SameText(premier, "function") || foundation::SameText(premier, "procedure")) {
        blancs();
        premier = mot();
    }
    if (premier.empty()) {
        throw EScript("Signature de fonction sans nom : " + signature, kErreurScriptSyntaxe);
    }
    return premier;
}

} // namespace

void AjouteModuleScript(const std::string& Nom, TFabriqueModule Fabrique)
{
    const std::lock_guard verrou(VerrouModules());
    // The first registration of a name wins and a repeated one is ignored, so registering twice
    // does not create the module twice. The comparison respects case, unlike the script's names.
    for (const Module& m : Modules()) {
        if (m.Nom == Nom) {
            return;
        }
    }
    Modules().push_back({Nom, std::move(Fabrique)});
}

struct TMoteurScript::Etat {
    struct Fonction {
        DescriptionFonction Description;
        TFonctionScript Appel;
    };
    struct Classe {
        std::string Nom;
        std::string Ancetre; // in capitals
        std::map<std::string, TFonctionScript> Methodes;
        // The first function of the pair reads and the second writes; an empty second one makes
        // the property read-only.
        std::map<std::string, std::pair<TFonctionScript, TFonctionScript>> Proprietes;
    };
    // A slot of the object table. Possede is set when the script owns the object and empty when
    // the program lends it; a null Objet marks a freed object; Programme keeps both Free and the
    // collector from releasing it.
    struct Entree {
        std::unique_ptr<ObjetScript> Possede;
        ObjetScript* Objet = nullptr;
        bool Programme = false;
    };
    // One value going back to the script, kept here so that a failing push loses nothing.
    struct Sortie {
        int Type = LUA_TNIL;
        bool Booleen = false;
        bool EstEntier = false;
        lua_Integer Entier = 0;
        lua_Number Reel = 0;
        std::string Texte;
        std::size_t Objet = 0;
    };

    TMoteurScript* Moteur = nullptr;
    lua_State* L = nullptr;
    LimitesScript Limites;
    // Bytes held by the Lua state, kept up to date by Alloue. Memory that the C++ objects take for
    // themselves is not counted here.
    std::size_t Utilise = 0;
    std::chrono::steady_clock::time_point Fin;
    bool DureeDepassee = false;
    bool MemoireDepassee = false;
    std::vector<Fonction> Fonctions;
    std::map<std::string, std::size_t> ParNom;
    std::map<std::string, Classe> Classes;
    std::vector<Entree> Objets;
    std::map<std::string, std::size_t> Globaux;
    std::vector<Sortie> Sorties;
    // The last error a function raised, so that the run keeps its code when it fails with it.
    std::string MessageFonction;
    int CodeFonction = 0;

    // Finds the engine from a bare lua_State through the allocator's user pointer, which needs no
    // registry lookup and cannot raise a Lua error.
    static Etat& De(lua_State* l)
    {
        void* ud = nullptr;
        lua_getallocf(l, &ud);
        return *static_cast<Etat*>(ud);
    }

    const Classe* ClasseDe(const std::string& nom) const
    {
        const auto trouve = Classes.find(Cle(nom));
        return trouve == Classes.end() ? nullptr : &trouve->second;
    }

    std::size_t Nouvelle(std::unique_ptr<ObjetScript> objet, bool programme, ObjetScript* emprunte)
    {
        // Entries are never removed or reused, so a slot number held by an old handle cannot come
        // to mean a newer object. The limit therefore counts creations over the engine's life, not
        // over one run.
        if (Objets.size() >= kObjetsMax) {
            throw EScript("Le script crée trop d'objets : il est arrêté", kErreurScriptMemoire);
        }
        Entree e;
        // The raw pointer is taken before the move on the next line, which leaves `objet` empty.
        e.Objet = objet ? objet.get() : emprunte;
        e.Possede = std::move(objet);
        e.Programme = programme;
        Objets.push_back(std::move(e));
        return Objets.size() - 1;
    }

    ObjetScript& Vivant(std::size_t slot) const
    {
        // Every use of an object by a callback rests on this test or its equivalent, because a
        // handle can outlive its object after Free.
        if (slot >= Objets.size() || Objets[slot].Objet == nullptr) {
            throw EScript("Objet déjà libéré", kErreurScriptExecution);
        }
        return *Objets[slot].Objet;
    }

    // The method or property getter of the class or of its nearest ancestor.
    const TFonctionScript* Cherche(const std::string& classe, const std::string& nom, bool propriete,
                                   bool ecriture) const
    {
        // `nom` must already be in capitals, or be "*", since it is looked up as it stands; only
        // the class name is converted here.
        std::string c = Cle(classe);
        // The depth limit ends the walk if two classes name each other as ancestor.
        for (int profondeur = 0; profondeur < 32 && !c.empty(); ++profondeur) {
            const auto trouve = Classes.find(c);
            if (trouve == Classes.end()) {
                break;
            }
            if (propriete) {
                const auto p = trouve->second.Proprietes.find(nom);
                if (p != trouve->second.Proprietes.end()) {
                    // The nearest class that declares the property decides. If it has no setter
                    // the answer is null, even when an ancestor has one, so a descendant can make
                    // an inherited property read-only.
                    const TFonctionScript& f = ecriture ? p->second.second : p->second.first;
                    return f ? &f : nullptr;
                }
            } else {
                const auto m = trouve->second.Methodes.find(nom);
                if (m != trouve->second.Methodes.end()) {
                    return &m->second;
                }
            }
            c = trouve->second.Ancetre;
        }
        return nullptr;
    }

    void Prepare(const Value& v)
    {
        Sortie s;
        switch (v.Kind()) {
        case ValueKind::Unassigned:
        case ValueKind::Null:
            break;
        case ValueKind::Boolean:
            s.Type = LUA_TBOOLEAN;
            s.Booleen = v.ToBoolean();
            break;
        case ValueKind::Int64:
            s.Type = LUA_TNUMBER;
            // Integers stay integers on the Lua side, so a large one such as 9007199254740993 is
            // not rounded as it would be in a double.
            s.EstEntier = true;
            s.Entier = v.ToInt64();
            break;
        case ValueKind::Double:
        case ValueKind::Money:
        case ValueKind::DateTime:
            s.Type = LUA_TNUMBER;
            // Amounts and dates reach the script as plain numbers, so it can calculate with them;
            // passed back, they arrive as Double and no longer as Money or DateTime.
            s.Reel = v.ToDouble();
            break;
        default:
            s.Type = LUA_TSTRING;
            s.Texte = v.ToText();
            break;
        }
        Sorties.push_back(std::move(s));
    }

    void PrepareObjet(std::size_t slot)
    {
        Sortie s;
        s.Type = LUA_TUSERDATA;
        s.Objet = slot;
        Sorties.push_back(std::move(s));
    }
};

namespace {

using Etat = TMoteurScript::Etat;

void* Alloue(void* ud, void* ptr, std::size_t osize, std::size_t nsize)
{
    auto& e = *static_cast<Etat*>(ud);
    // When ptr is null, Lua puts a kind of object in osize and not a size, so it must not enter
    // the count.
    const std::size_t ancien = ptr != nullptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr); // NOLINT(cppcoreguidelines-no-malloc): Lua's allocator contract
        e.Utilise -= ancien;
        return nullptr;
    }
    // Only growth is checked. With 1000 bytes in use, growing a block from 200 to 500 compares
    // 1000 - 200 + 500 = 1300 with the limit. A shrink passes even at the ceiling.
    if (nsize > ancien && e.Utilise - ancien + nsize > e.Limites.Memoire) {
        e.MemoireDepassee = true;
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize); // NOLINT(cppcoreguidelines-no-malloc)
    // The count moves only after realloc succeeds; on failure the old block is still there and
    // still counted.
    if (p != nullptr) {
        e.Utilise = e.Utilise - ancien + nsize;
    }
    return p;
}

void Crochet(lua_State* l, lua_Debug* /*ar*/)
{
    Etat& e = Etat::De(l);
    // The deadline stays in the past, so a script that catches this error with pcall meets it
    // again at a later count. The flag lets Lance report the time limit whatever text the error
    // carries by then.
    if (std::chrono::steady_clock::now() > e.Fin) {
        e.DureeDepassee = true;
        luaL_error(l, "durée dépassée");
    }
}

void PousseObjet(lua_State* l, std::size_t slot)
{
    // The handle holds a slot number and no pointer, which is how a freed object is detected. The
    // number is written before the metatable is set, because from then on __gc may read it.
    auto* p = static_cast<std::size_t*>(lua_newuserdatauv(l, sizeof(std::size_t), 0));
    *p = slot;
    luaL_setmetatable(l, kMetaObjet);
}

std::size_t* Poignee(lua_State* l, int index)
{
    // Gives null for another kind of value instead of raising, so callers can test an argument
    // without leaving their C++ frame abruptly.
    return static_cast<std::size_t*>(luaL_testudata(l, index, kMetaObjet));
}

// Pushes what the C++ side prepared; only the engine's own state is read, so a push that
// fails for memory loses nothing of the C++ side.
int PousseSorties(lua_State* l)
{
    Etat& e = Etat::De(l);
    const int n = static_cast<int>(e.Sorties.size());
    // This call and the pushes below may raise a Lua error. Sorties then stays filled, and Protege
    // empties it at the start of the next call.
    luaL_checkstack(l, n, "résultats");
    for (const Etat::Sortie& s : e.Sorties) {
        switch (s.Type) {
        case LUA_TBOOLEAN:
            lua_pushboolean(l, s.Booleen ? 1 : 0);
            break;
        case LUA_TNUMBER:
            if (s.EstEntier) {
                lua_pushinteger(l, s.Entier);
            } else {
                lua_pushnumber(l, s.Reel);
            }
            break;
        case LUA_TSTRING:
            lua_pushlstring(l, s.Texte.data(), s.Texte.size());
            break;
        case LUA_TUSERDATA:
            PousseObjet(l, s.Objet);
            break;
        default:
            lua_pushnil(l);
            break;
        }
    }
    e.Sorties.clear();
    return n;
}

// Runs the C++ side of a call and turns its exceptions into Lua errors, raised only once no
// C++ object is alive on this frame.
template <class F>
int Protege(lua_State* l, F&& f)
{
    // A plain buffer needs no destructor, so lua_error can jump out of this frame without leaking.
    // A message longer than 1024 bytes is cut; the length is kept apart because no terminator is
    // copied.
    char message[1024];
    std::size_t longueur = 0;
    bool abandon = false;
    bool ok = false;
    try {
        Etat::De(l).Sorties.clear();
        f();
        ok = true;
    } catch (const foundation::EAbort&) {
        abandon = true;
    } catch (const EScript& ex) {
        longueur = std::min(std::strlen(ex.what()), sizeof(message));
        std::memcpy(message, ex.what(), longueur);
        Etat& e = Etat::De(l);
        // The text is stored exactly as it is pushed below, and lua_error adds no position to it,
        // so Lance can recognise it and give back the code of this exception.
        e.MessageFonction.assign(message, longueur);
        e.CodeFonction = ex.code();
    } catch (const std::exception& ex) {
        longueur = std::min(std::strlen(ex.what()), sizeof(message));
        std::memcpy(message, ex.what(), longueur);
    } catch (...) {
        constexpr std::string_view inconnue = "erreur inconnue";
        longueur = inconnue.size();
        std::memcpy(message, inconnue.data(), longueur);
    }
    if (ok) {
        return PousseSorties(l);
    }
    if (abandon) {
        // The address of kAbandon is the signal, compared by Lance. Being no string, it cannot be
        // confused with a script's message.
        lua_pushlightuserdata(l, &kAbandon);
    } else {
        lua_pushlstring(l, message, longueur);
    }
    return lua_error(l);
}

// The arguments from `premier` on; an object argument that was freed fails the call.
void LitArguments(lua_State* l, int premier, std::vector<Value>& valeurs, std::vector<ObjetScript*>& objets)
{
    Etat& e = Etat::De(l);
    const int n = lua_gettop(l);
    for (int i = premier; i <= n; ++i) {
        ObjetScript* objet = nullptr;
        Value v = Value::Null();
        switch (lua_type(l, i)) {
        case LUA_TBOOLEAN:
            v = Value(lua_toboolean(l, i) != 0);
            break;
        case LUA_TNUMBER:
            if (lua_isinteger(l, i) != 0) {
                v = Value(static_cast<std::int64_t>(lua_tointeger(l, i)));
            } else {
                v = Value(static_cast<double>(lua_tonumber(l, i)));
            }
            break;
        case LUA_TSTRING: {
            std::size_t taille = 0;
            // Called on real strings only, so Lua converts and allocates nothing while C++ objects
            // are alive here. The length keeps zero bytes inside the text.
            const char* texte = lua_tolstring(l, i, &taille);
            v = Value(std::string(texte, taille));
            break;
        }
        case LUA_TUSERDATA:
            if (const std::size_t* p = Poignee(l, i)) {
                objet = &e.Vivant(*p);
                break;
            }
            // A userdata that is not one of the engine's handles is passed on as Null, like nil.
            [[fallthrough]];
        case LUA_TNIL:
            break;
        default:
            // Tables and functions end here. The number counts from the first real argument: in
            // o:M(1, {}) `premier` is 2 and the table is at index 3, so the message says argument
            // 2.
            throw EScript("Argument " + std::to_string(i - premier + 1) + " : valeur non transmissible",
                          kErreurScriptExecution);
        }
        // Both vectors grow together, so one index serves for both; an object has a Null value
        // beside it and a plain value has a null pointer.
        valeurs.push_back(std::move(v));
        objets.push_back(objet);
    }
}

void Rend(Etat& e, ResultatScript&& r)
{
    // A new object takes precedence over Valeur. It enters the table as the script's own, to be
    // released by Free, by the collector or when the engine closes.
    if (r.Nouveau) {
        e.PrepareObjet(e.Nouvelle(std::move(r.Nouveau), false, nullptr));
    } else {
        e.Prepare(r.Valeur);
    }
}

// A global function: upvalue 1 is its index.
int AppelleFonction(lua_State* l)
{
    return Protege(l, [l] {
        Etat& e = Etat::De(l);
        const auto index = static_cast<std::size_t>(lua_tointeger(l, lua_upvalueindex(1)));
        const Etat::Fonction& f = e.Fonctions.at(index);
        std::vector<Value> valeurs;
        std::vector<ObjetScript*> objets;
        LitArguments(l, 1, valeurs, objets);
        AppelScript appel(*e.Moteur, f.Description.Nom, std::move(valeurs), std::move(objets), nullptr);
        Rend(e, f.Appel(appel));
    });
}

// A method bound to its object: upvalue 1 the object, upvalue 2 the method's name.
// A first argument that is the object itself (a call with ":") is dropped.
int AppelleMethode(lua_State* l)
{
    return Protege(l, [l] {
        Etat& e = Etat::De(l);
        const std::size_t slot = *Poignee(l, lua_upvalueindex(1));
        const std::string nom = Cle(lua_tostring(l, lua_upvalueindex(2)));
        int premier = 1;
        // o:Total(5) puts o itself at index 1 and starts reading at 2, while o.Total(5) starts at
        // 1.
        if (const std::size_t* p = Poignee(l, 1); p != nullptr && *p == slot) {
            premier = 2;
        }
        ObjetScript& objet = e.Vivant(slot);
        // Tested before the class's methods, so a registered method named Free is never reached.
        if (nom == "FREE") {
            Etat::Entree& entree = e.Objets[slot];
            if (entree.Programme) {
                throw EScript("Cet objet appartient au programme : le script ne peut pas le libérer",
                              kErreurScriptExecution);
            }
            // The slot is marked dead before the destructor runs, so code called from that
            // destructor already sees the object as freed. The later __gc of the handle finds
            // nothing left to release.
            entree.Objet = nullptr;
            entree.Possede.reset();
            return;
        }
        const TFonctionScript* m = e.Cherche(objet.Classe(), nom, false, false);
        if (m == nullptr) {
            throw EScript("Méthode inconnue " + objet.Classe() + "." + nom, kErreurScriptExecution);
        }
        std::vector<Value> valeurs;
        std::vector<ObjetScript*> objets;
        LitArguments(l, premier, valeurs, objets);
        AppelScript appel(*e.Moteur, objet.Classe() + "." + nom, std::move(valeurs), std::move(objets),
                          &objet);
        Rend(e, (*m)(appel));
    });
}

// What a name of an object stands for.
enum class Acces { Libre, Methode, Propriete, ParDefaut, Inconnu };

// Decided with the C++ strings gone before any Lua error: an error jumps over destructors.
Acces QuelAcces(Etat& e, std::size_t slot, const char* cle)
{
    if (slot >= e.Objets.size() || e.Objets[slot].Objet == nullptr) {
        return Acces::Libre;
    }
    const std::string nom = Cle(cle);
    const std::string& classe = e.Objets[slot].Objet->Classe();
    // Methods are looked for before properties, so a method hides a property of the same name.
    if (nom == "FREE" || e.Cherche(classe, nom, false, false) != nullptr) {
        return Acces::Methode;
    }
    if (e.Cherche(classe, nom, true, false) != nullptr) {
        return Acces::Propriete;
    }
    // a class may answer any other name itself, as a dataset answers its fields
    return e.Cherche(classe, "*", true, false) != nullptr ? Acces::ParDefaut : Acces::Inconnu;
}

int IndexObjet(lua_State* l)
{
    Etat& e = Etat::De(l);
    const std::size_t* p = Poignee(l, 1);
    const char* cle = lua_tostring(l, 2);
    if (p == nullptr || cle == nullptr) {
        return luaL_error(l, "accès invalide à un objet");
    }
    switch (QuelAcces(e, *p, cle)) {
    case Acces::Libre:
        return luaL_error(l, "Objet déjà libéré");
    case Acces::Inconnu:
        return luaL_error(l, "Propriété ou méthode inconnue \"%s\"", cle);
    case Acces::Methode:
        // The object and the name are bound into a closure, so the method runs only when the
        // script calls the result. The closure also keeps the handle alive, and with it an object
        // that the script owns.
        lua_pushvalue(l, 1);
        lua_pushvalue(l, 2);
        lua_pushcclosure(l, AppelleMethode, 2);
        return 1;
    case Acces::ParDefaut:
        // The name goes to the "*" getter as argument 0, spelled as the script wrote it and not in
        // capitals. The lambda captures only references and pointers, leaving nothing to destroy
        // if Lua raises.
        return Protege(l, [&e, p, cle] {
            ObjetScript& objet = e.Vivant(*p);
            AppelScript appel(*e.Moteur, objet.Classe() + "." + cle, {Value(std::string(cle))}, {nullptr},
                              &objet);
            Rend(e, (*e.Cherche(objet.Classe(), "*", true, false))(appel));
        });
    case Acces::Propriete:
        break;
    }
    return Protege(l, [&e, p, cle] {
        ObjetScript& objet = e.Vivant(*p);
        const std::string nom = Cle(cle);
        AppelScript appel(*e.Moteur, objet.Classe() + "." + nom, {}, {}, &objet);
        Rend(e, (*e.Cherche(objet.Classe(), nom, true, false))(appel));
    });
}

int EcritObjet(lua_State* l)
{
    return Protege(l, [l] {
        Etat& e = Etat::De(l);
        const std::size_t* p = Poignee(l, 1);
        const char* cle = lua_tostring(l, 2);
        if (p == nullptr || cle == nullptr) {
            throw EScript("accès invalide à un objet", kErreurScriptExecution);
        }
        ObjetScript& objet = e.Vivant(*p);
        const std::string nom = Cle(cle);
        // There is no "*" fallback for writing: a name answered only by the default getter can be
        // read but not assigned.
        const TFonctionScript* f = e.Cherche(objet.Classe(), nom, true, true);
        if (f == nullptr) {
            throw EScript("Propriété non modifiable \"" + std::string(cle) + "\"", kErreurScriptExecution);
        }
        std::vector<Value> valeurs;
        std::vector<ObjetScript*> objets;
        // __newindex receives the object, the key and the value, so reading from index 3 makes the
        // assigned value argument 0.
        LitArguments(l, 3, valeurs, objets);
        AppelScript appel(*e.Moteur, objet.Classe() + "." + nom, std::move(valeurs), std::move(objets),
                          &objet);
        (*f)(appel);
    });
}

int RamasseObjet(lua_State* l)
{
    Etat& e = Etat::De(l);
    if (const std::size_t* p = Poignee(l, 1); p != nullptr && *p < e.Objets.size()) {
        Etat::Entree& entree = e.Objets[*p];
        // A created object gets a single handle, so its collection means that the script can no
        // longer reach the object. An object of the program may have several handles, one for each
        // reading of its name, and outlives them.
        if (!entree.Programme) {
            entree.Objet = nullptr;
            entree.Possede.reset();
        }
    }
    return 0;
}

int TexteObjet(lua_State* l)
{
    Etat& e = Etat::De(l);
    const std::size_t* p = Poignee(l, 1);
    // A freed object gives a text instead of an error, so a script can still print the handle with
    // tostring.
    if (p == nullptr || *p >= e.Objets.size() || e.Objets[*p].Objet == nullptr) {
        lua_pushstring(l, "(objet libéré)");
    } else {
        lua_pushstring(l, e.Objets[*p].Objet->Classe().c_str());
    }
    return 1;
}

int EgalObjet(lua_State* l)
{
    const std::size_t* a = Poignee(l, 1);
    const std::size_t* b = Poignee(l, 2);
    // Slots are compared because two readings of the same program object give two different
    // userdata.
    lua_pushboolean(l, a != nullptr && b != nullptr && *a == *b ? 1 : 0);
    return 1;
}

// A registered function's index, or -1.
lua_Integer IndexFonction(const Etat& e, const char* cle)
{
    // The capitalised copy is destroyed on return, before the caller makes pushes that may raise.
    const auto f = e.ParNom.find(Cle(cle));
    return f == e.ParNom.end() ? -1 : static_cast<lua_Integer>(f->second);
}

// A name the script did not define: a registered function (case ignored), an object of the
// program, or nil.
int IndexGlobal(lua_State* l)
{
    Etat& e = Etat::De(l);
    const char* cle = lua_tostring(l, 2);
    if (cle == nullptr) {
        lua_pushnil(l);
        return 1;
    }
    if (const lua_Integer f = IndexFonction(e, cle); f >= 0) {
        // The closure holds the index and not the function. It is not stored in the globals, so a
        // script's own definition of the same name takes over without conflict.
        lua_pushinteger(l, f);
        lua_pushcclosure(l, AppelleFonction, 1);
        return 1;
    }
    return Protege(l, [&e, cle] {
        // an object the program keeps, or names on demand (a dataset of the report)
        if (e.Moteur->ObjetGlobal(cle) != nullptr) {
            // ObjetGlobal has just recorded the slot if it was new, so at() finds it.
            e.PrepareObjet(e.Globaux.at(Cle(cle)));
        } else {
            // An empty Sortie is pushed as nil: reading an unknown name is no error in itself, but
            // calling it is.
            e.Sorties.emplace_back();
        }
    });
}

void Retire(lua_State* l, const char* table, const char* nom)
{
    if (table == nullptr) {
        lua_pushnil(l);
        lua_setglobal(l, nom);
        return;
    }
    lua_getglobal(l, table);
    lua_pushnil(l);
    lua_setfield(l, -2, nom);
    lua_pop(l, 1);
}

int Ouvre(lua_State* l)
{
    // Each library is opened by name, so io, os, debug and package are absent unless a line is
    // added here.
    luaL_requiref(l, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(l, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(l, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(l, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(l, LUA_UTF8LIBNAME, luaopen_utf8, 1);
    lua_settop(l, 0);
    // nothing that reaches files, loads code or steers the collector
    for (const char* nom : {"dofile", "loadfile", "load", "require", "collectgarbage", "print"}) {
        Retire(l, nullptr, nom);
    }
    Retire(l, LUA_STRLIBNAME, "dump");
    luaL_newmetatable(l, kMetaObjet);
    const luaL_Reg meta[] = {{"__index", IndexObjet},    {"__newindex", EcritObjet}, {"__gc", RamasseObjet},
                             {"__tostring", TexteObjet}, {"__eq", EgalObjet},        {nullptr, nullptr}};
    luaL_setfuncs(l, meta, 0);
    // With __metatable set, getmetatable gives this text, so a script cannot get hold of __gc or
    // __index and call them itself.
    lua_pushliteral(l, "objet");
    lua_setfield(l, -2, "__metatable");
    lua_pop(l, 1);
    // The metatable sits on the globals table and Lua consults it only for absent names, so
    // variables set by the script cost no C++ call.
    lua_pushglobaltable(l);
    lua_newtable(l);
    lua_pushcfunction(l, IndexGlobal);
    lua_setfield(l, -2, "__index");
    lua_setmetatable(l, -2);
    lua_pop(l, 1);
    return 0;
}

} // namespace

// Objets must be at least as long as Valeurs, since Present and Brut read both at the same index.
AppelScript::AppelScript(TMoteurScript& Moteur, std::string Fonction, std::vector<Value> Valeurs,
                         std::vector<ObjetScript*> Objets, ObjetScript* Instance)
    : moteur_(Moteur), fonction_(std::move(Fonction)), valeurs_(std::move(Valeurs)),
      objets_(std::move(Objets)), instance_(Instance)
{}

bool AppelScript::Present(std::size_t i) const
{
    // An explicit nil counts as absent, so the overloads with a default treat F(nil) like F().
    return i < valeurs_.size() && (objets_[i] != nullptr || !valeurs_[i].IsNull());
}

void AppelScript::Mauvais(std::size_t i, const char* attendu) const
{
    throw EScript(fonction_ + " : l'argument " + std::to_string(i + 1) + " doit être " + attendu,
                  kErreurScriptExecution);
}

const Value& AppelScript::Brut(std::size_t i) const
{
    // A missing argument is refused here, but a nil passes as Null: without a default, Entier
    // gives 0 for F(nil) and raises for F().
    if (i >= valeurs_.size() || objets_[i] != nullptr) {
        Mauvais(i, "une valeur");
    }
    return valeurs_[i];
}

std::string AppelScript::Texte(std::size_t i) const
{
    const Value& v = Brut(i);
    return v.IsNull() ? std::string() : v.ToText();
}

std::string AppelScript::Texte(std::size_t i, const std::string& defaut) const
{
    return Present(i) ? Texte(i) : defaut;
}

std::int64_t AppelScript::Entier(std::size_t i) const
{
    const Value& v = Brut(i);
    // A double above 9e15 either way is refused before conversion: the bound is just under 2^53,
    // up to which a double holds whole numbers exactly. The finite test also stops NaN, which no
    // comparison would catch.
    if (v.Kind() == ValueKind::Double && (!std::isfinite(v.ToDouble()) || std::abs(v.ToDouble()) > 9e15)) {
        Mauvais(i, "un nombre entier");
    }
    try {
        return v.IsNull() ? 0 : v.ToInt64();
    } catch (const foundation::EConvertError&) {
        Mauvais(i, "un nombre entier");
    }
}

double AppelScript::Reel(std::size_t i) const
{
    const Value& v = Brut(i);
    try {
        const double d = v.IsNull() ? 0 : v.ToDouble();
        if (!std::isfinite(d)) {
            Mauvais(i, "un nombre");
        }
        return d;
    } catch (const foundation::EConvertError&) {
        Mauvais(i, "un nombre");
    }
}

foundation::Money AppelScript::Monnaie(std::size_t i) const
{
    const double d = Reel(i);
    // beyond the fixed point's range the amount has no meaning
    if (std::abs(d) > 9e14) {
        Mauvais(i, "un montant");
    }
    return foundation::Money::FromDouble(d);
}

bool AppelScript::Booleen(std::size_t i) const
{
    const Value& v = Brut(i);
    try {
        return !v.IsNull() && v.ToBoolean();
    } catch (const foundation::EConvertError&) {
        Mauvais(i, "un booléen");
    }
}

bool AppelScript::Booleen(std::size_t i, bool defaut) const
{
    return Present(i) ? Booleen(i) : defaut;
}

ObjetScript* AppelScript::Objet(std::size_t i, std::string_view classe) const
{
    // An absent argument, a plain value and an object of another class all give null without
    // raising, so the calling function must test the result.
    if (i >= objets_.size() || objets_[i] == nullptr) {
        return nullptr;
    }
    return moteur_.DeriveDe(objets_[i]->Classe(), classe) ? objets_[i] : nullptr;
}

TMoteurScript::TMoteurScript(LimitesScript Limites) : etat_(std::make_unique<Etat>())
{
    etat_->Moteur = this;
    // Must come before lua_newstate, which already allocates through Alloue and so reads the
    // limit.
    etat_->Limites = Limites;
    etat_->L = lua_newstate(Alloue, etat_.get());
    if (etat_->L == nullptr) {
        throw EScript("Le moteur de script n'a pas pu démarrer", kErreurScriptMemoire);
    }
    lua_pushcfunction(etat_->L, Ouvre);
    // Ouvre runs in protected mode so that running out of memory gives an error code here instead
    // of Lua's panic. The state is closed by hand because the destructor does not run when a
    // constructor throws.
    if (lua_pcall(etat_->L, 0, 0, 0) != LUA_OK) {
        lua_close(etat_->L);
        throw EScript("Le moteur de script n'a pas pu démarrer", kErreurScriptMemoire);
    }
}

TMoteurScript::~TMoteurScript()
{
    // Closing first lets the __gc of the remaining handles destroy their objects while the modules
    // still exist. Alloue uses etat_ throughout, so that must outlive this call too.
    lua_close(etat_->L);
    modules_.clear();
}

void TMoteurScript::ChargeModulesStandard()
{
    std::vector<Module> modules;
    {
        const std::lock_guard verrou(VerrouModules());
        // The list is copied and the lock released before the factories run: one that registers a
        // module would otherwise block on the mutex already held by its own thread.
        modules = Modules();
    }
    for (const Module& m : modules) {
        modules_.push_back(m.Fabrique(*this));
    }
}

void TMoteurScript::AjouteFonction(const std::string& Signature, const std::string& Categorie,
                                   const std::string& Aide, TFonctionScript Fonction)
{
    Etat::Fonction f{{NomDeSignature(Signature), Signature, Categorie, Aide}, std::move(Fonction)};
    const std::string cle = Cle(f.Description.Nom);
    if (const auto trouve = etat_->ParNom.find(cle); trouve != etat_->ParNom.end()) {
        // A replacement keeps the index, so a closure the script stored earlier calls the new
        // function.
        etat_->Fonctions[trouve->second] = std::move(f);
        return;
    }
    etat_->ParNom[cle] = etat_->Fonctions.size();
    etat_->Fonctions.push_back(std::move(f));
}

void TMoteurScript::AjouteClasse(const std::string& Classe, const std::string& Ancetre)
{
    // Declaring a class again changes its name and ancestor but keeps its members. The ancestor
    // may be declared later, as it is looked up only when needed.
    Etat::Classe& c = etat_->Classes[Cle(Classe)];
    c.Nom = Classe;
    c.Ancetre = Cle(Ancetre);
}

void TMoteurScript::AjouteMethode(const std::string& Classe, const std::string& Signature,
                                  TFonctionScript Methode)
{
    const auto trouve = etat_->Classes.find(Cle(Classe));
    if (trouve == etat_->Classes.end()) {
        throw EScript("Classe de script inconnue " + Classe, kErreurScriptSyntaxe);
    }
    trouve->second.Methodes[Cle(NomDeSignature(Signature))] = std::move(Methode);
}

void TMoteurScript::AjoutePropriete(const std::string& Classe, const std::string& Nom, TFonctionScript Lire,
                                    TFonctionScript Ecrire)
{
    const auto trouve = etat_->Classes.find(Cle(Classe));
    if (trouve == etat_->Classes.end()) {
        throw EScript("Classe de script inconnue " + Classe, kErreurScriptSyntaxe);
    }
    trouve->second.Proprietes[Cle(Nom)] = {std::move(Lire), std::move(Ecrire)};
}

bool TMoteurScript::DeriveDe(const std::string& Classe, std::string_view Ancetre) const
{
    const std::string cible = Cle(Ancetre);
    std::string c = Cle(Classe);
    for (int profondeur = 0; profondeur < 32 && !c.empty(); ++profondeur) {
        // Compared before the lookup, so a class derives from itself, and from a named ancestor
        // even if that one was never declared.
        if (c == cible) {
            return true;
        }
        const Etat::Classe* classe = etat_->ClasseDe(c);
        if (classe == nullptr) {
            return false;
        }
        c = classe->Ancetre;
    }
    return false;
}

std::vector<DescriptionFonction> TMoteurScript::Fonctions() const
{
    std::vector<DescriptionFonction> liste;
    for (const Etat::Fonction& f : etat_->Fonctions) {
        liste.push_back(f.Description);
    }
    // This sorts a copy, so positions in the result are not the indexes used by the closures. The
    // comparison respects case.
    std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Categorie, a.Nom) < std::tie(b.Categorie, b.Nom);
    });
    return liste;
}

void TMoteurScript::DefinitObjet(const std::string& Nom, ObjetScript& Objet)
{
    // The object is lent and must outlive its use by scripts. Defining the name again takes a new
    // slot, while handles read earlier still lead to the previous object.
    etat_->Globaux[Cle(Nom)] = etat_->Nouvelle(nullptr, true, &Objet);
}

ObjetScript* TMoteurScript::ObjetGlobal(const std::string& Nom) const
{
    const std::string cle = Cle(Nom);
    if (const auto g = etat_->Globaux.find(cle); g != etat_->Globaux.end()) {
        return etat_->Objets[g->second].Objet;
    }
    if (nomInconnu_) {
        if (ObjetScript* objet = nomInconnu_(Nom)) {
            // The answer is kept, so nomInconnu_ is not asked again for this name and the object
            // must stay alive. A null answer is not kept, and the next reading asks again.
            etat_->Globaux[cle] = etat_->Nouvelle(nullptr, true, objet);
            return objet;
        }
    }
    return nullptr;
}

namespace {

void Compile(Etat& e, std::string_view source, const std::string& nom)
{
    e.MemoireDepassee = false;
    // The mode "t" accepts source text only and refuses precompiled chunks. The "=" makes Lua show
    // the name as it is in its messages.
    const int r = luaL_loadbufferx(e.L, source.data(), source.size(), ("=" + nom).c_str(), "t");
    if (r == LUA_OK) {
        return;
    }
    std::string message = lua_isstring(e.L, -1) != 0 ? lua_tostring(e.L, -1) : "";
    lua_pop(e.L, 1);
    if (r == LUA_ERRMEM || e.MemoireDepassee) {
        throw EScript("Le script dépasse la mémoire permise : il est arrêté", kErreurScriptMemoire);
    }
    throw EScript("Erreur de syntaxe dans le script : " + message, kErreurScriptSyntaxe);
}

// Runs the compiled chunk on the top of the stack; leaves its results.
void Lance(Etat& e, int resultats)
{
    e.DureeDepassee = false;
    e.MemoireDepassee = false;
    e.MessageFonction.clear();
    e.CodeFonction = 0;
    e.Fin = std::chrono::steady_clock::now() + e.Limites.Duree;
    lua_sethook(e.L, Crochet, LUA_MASKCOUNT, kPasCrochet);
    const int r = lua_pcall(e.L, 0, resultats, 0);
    lua_sethook(e.L, nullptr, 0, 0);
    if (r == LUA_OK) {
        return;
    }
    const bool abandon = lua_touserdata(e.L, -1) == &kAbandon;
    // The text is copied before the pop, after which Lua may free the string. An error value that
    // is neither text nor number gives an empty message.
    std::string message = lua_isstring(e.L, -1) != 0 ? lua_tostring(e.L, -1) : "";
    lua_pop(e.L, 1);
    // what the run left unreachable goes now, not at the next run's cost
    lua_gc(e.L, LUA_GCCOLLECT);
    if (abandon) {
        throw foundation::EAbort();
    }
    if (e.DureeDepassee) {
        throw EScript(
            "Le script dépasse sa durée maximale (" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(e.Limites.Duree).count()) +
                " s) : il est arrêté",
            kErreurScriptDuree);
    }
    if (r == LUA_ERRMEM || e.MemoireDepassee) {
        throw EScript("Le script dépasse la mémoire permise : il est arrêté", kErreurScriptMemoire);
    }
    // The function's code is kept only if its message arrives unchanged. A script that catches the
    // error and raises another text gets kErreurScriptExecution, as does a code of 0.
    const int code = message == e.MessageFonction ? e.CodeFonction : kErreurScriptExecution;
    throw EScript("Erreur dans le script : " + message, code == 0 ? kErreurScriptExecution : code);
}

} // namespace

void TMoteurScript::Verifie(std::string_view Source, const std::string& Nom)
{
    Compile(*etat_, Source, Nom);
    // The compiled chunk is dropped without being run, so this finds syntax errors only.
    lua_pop(etat_->L, 1);
}

void TMoteurScript::Execute(std::string_view Source, const std::string& Nom)
{
    Compile(*etat_, Source, Nom);
    Lance(*etat_, 0);
}

Value TMoteurScript::Evalue(std::string_view Expression)
{
    Compile(*etat_, "return " + std::string(Expression), "expression");
    // Exactly one result is kept: "1, 2" gives 1, and an expression that returns nothing gives
    // nil, hence Null.
    Lance(*etat_, 1);
    lua_State* l = etat_->L;
    Value v = Value::Null();
    switch (lua_type(l, -1)) {
    case LUA_TBOOLEAN:
        v = Value(lua_toboolean(l, -1) != 0);
        break;
    case LUA_TNUMBER:
        // The Lua subtype decides the kind: 10 // 3 gives the integer 3, while 10 / 2 gives the
        // double 5.0.
        v = lua_isinteger(l, -1) != 0 ? Value(static_cast<std::int64_t>(lua_tointeger(l, -1)))
                                      : Value(static_cast<double>(lua_tonumber(l, -1)));
        break;
    case LUA_TSTRING: {
        std::size_t taille = 0;
        const char* texte = lua_tolstring(l, -1, &taille);
        v = Value(std::string(texte, taille));
        break;
    }
    case LUA_TNIL:
        break;
    default:
        // The result is removed before the throw, or every refused expression would leave a value
        // on the engine's stack.
        lua_pop(l, 1);
        throw EScript("L'expression \"" + std::string(Expression) + "\" ne donne pas une valeur imprimable",
                      kErreurScriptExecution);
    }
    lua_pop(l, 1);
    return v;
}

} // namespace ardela::reports
