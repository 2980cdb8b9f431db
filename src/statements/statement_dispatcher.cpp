#include "statements/statement_dispatcher.h"

namespace korvix {

void ProcessStatement(AssemblerState& state) { (void)state; }

void DefineSymbol(AssemblerState& state, std::string_view name, int32_t value) {
  (void)state;
  (void)name;
  (void)value;
}

}  // namespace korvix
