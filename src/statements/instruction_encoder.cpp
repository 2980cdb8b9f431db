#include "statements/instruction_encoder.h"

namespace korvix {

void EncodeInstruction(AssemblerState& state, int32_t code) {
  (void)state;
  (void)code;
}

}  // namespace korvix
