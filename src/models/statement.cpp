#include "models/statement.hpp"

namespace venra {

void finalize_statement(Statement&, const ParseInput&) {}

}  // namespace venra
