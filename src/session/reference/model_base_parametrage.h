#pragma once

#include "data/orm/sql_model.h"

#include <memory>
#include <string>

namespace ardela::session {

// The 39 tables of the reference base ("BP"), published under the given root. ListIdSoldeManquante
// and ListeMotsClefs exist only where the server has them: the ORM never creates them.
std::unique_ptr<data::TSQLModel> CreateModelBaseParametrage(const std::string& root);

// Declares the indexes and checks of the reference tables; CreateModelBaseParametrage calls it,
// so that no base is opened on the model before. Later calls do nothing.
void RegisterReferenceTables();

} // namespace ardela::session
