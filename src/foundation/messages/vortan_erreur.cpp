/*
 * Builds errors whose text is formatted at construction, while the template, unit name and
 * arguments stay readable beside it. ExceptionGetLastError turns an errno into one of a few codes
 * with a French template, filled with the operation and the file name.
 */
#include "foundation/messages/vortan_erreur.h"

#include "foundation/format/format.h"

#include <cerrno>

namespace ardela::foundation {

// The base class is initialised before the members, so Format reads args before the move into
// args_ empties it.
TVortanErreur::TVortanErreur(const std::string& nomUnit, int errCode, const std::string& mess,
                             TArrayVarRec args)
    : Error(Format(mess, args), errCode), FMess(mess), FNomUnit(nomUnit), args_(std::move(args))
{}

// The codes and texts stand for the file errors they always meant: missing, refused, in use,
// locked, folder not empty.
TVortanErreur TVortanErreur::ExceptionGetLastError(int lastError, const std::string& nomUnit,
                                                   const std::string& proc, const std::string& info)
{
    TArrayVarRec args{proc, info};
    switch (lastError) {
    case ENOENT:
        return {nomUnit, 9, "%s : Impossible de trouver Fichier\\Directorie %s (Fichier non trouvé)", args};
    case EACCES:
    case EPERM:
        return {nomUnit, 3, "%s : Impossible d'accéder au fichier %s (Accés au fichier refusé)", args};
    case EBUSY:
    case ETXTBSY:
        return {nomUnit, 4, "%s : Impossible d'accéder au fichier %s (Fichier en cours d'utilisation)", args};
    case EWOULDBLOCK:
    case EDEADLK:
        return {nomUnit, 5, "%s : Impossible d'accéder au fichier %s (Fichier verouillé)", args};
    case ENOTEMPTY:
    case EEXIST:
        return {nomUnit, 8, "%s : Impossible d'effacer la directorie %s (Non vide)", args};
    default:
        // This template has a third placeholder, so the number goes in as third argument: 28 ends
        // the text with "(WIN32CODE = 28)".
        args.emplace_back(static_cast<std::int64_t>(lastError));
        return {nomUnit, 6, "%s : Impossible d'accéder au fichier %s (WIN32CODE = %d)", args};
    }
}

} // namespace ardela::foundation
