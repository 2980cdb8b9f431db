#include "statements/mnemonic_translation.h"

namespace korvix {

int32_t TranslateMnemonic(AssemblerState& state) {
  (void)state;
  return AlternativeMnemonicCode;
}

}  // namespace korvix
