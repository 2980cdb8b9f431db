#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korvix {

// Whether a mnemonic has a row in the instruction table or is rewritten into one.
enum class MnemonicKind { Native, Alternative };

// The operands a native instruction takes, as its instruction table row holds them.
struct OperandLimits {
  int32_t MinOperands = 0;
  int32_t MaxOperands = 0;
  int32_t Operand1Limit = 0;
  int32_t Operand2Limit = 0;
  int32_t Operand2Default = 0;
};

// One way of writing an alternative mnemonic, as the language guide lists it.
struct AlternativeForm {
  std::string_view Written;  // "MOV W,#k": x a register, b a bit, k a literal
  std::string_view Native;   // the native statement it becomes: "MOVLW k"
  std::string_view Note;     // what it means or when it applies; may be empty
};

// What a front end shows about one mnemonic. Operands, Word and Limits are
// those of a native instruction; an alternative one has them empty and zero
// and has Forms instead, those chosen by the operands in the order they are
// tried.
struct MnemonicDescription {
  std::string_view Name;      // upper case
  MnemonicKind Kind = MnemonicKind::Native;
  std::string_view Operands;  // "f[,d]", "f,b", "k", "f", or empty for none
  std::string_view Word;      // the word from bit 11 down: "0001 11df ffff"
  std::string_view Meaning;   // one line
  OperandLimits Limits;
  std::span<const AlternativeForm> Forms;
};

// Describes a native or alternative mnemonic written in any letter case; nothing for any other word.
std::optional<MnemonicDescription> DescribeMnemonic(std::string_view word);

// The native mnemonics in instruction table order, then the alternative ones.
std::vector<std::string_view> MnemonicNames();

// The directives, which are no mnemonics.
std::vector<std::string_view> DirectiveNames();

}  // namespace korvix
